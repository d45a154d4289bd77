// The logon window: credentials, tray icon, session timer and the end.
#ifndef TOLVEK_LOGON_WINDOW_H
#define TOLVEK_LOGON_WINDOW_H

#include <windows.h>
#include "client/pipe_link.h"
#include "ui/state.h"
#include "ui/tray_icon.h"

// The creation parameter: a LogonStart, or 0 (the rules of this process
// decide and nobody wants the end's outcome).
struct LogonStart {
  EndOutcome* pHandOver;           // where the program wants the outcome, or null
  PipeLink* pLink;                 // protected mode: the connected link, else null
  const PipeMessage* pFirstState;  // with pLink: the state its HELLO answered
};

INT_PTR CALLBACK LogonDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam);

#endif
