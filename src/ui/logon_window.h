// The logon window: credentials, tray icon, session timer and the end.
#ifndef TOLVEK_LOGON_WINDOW_H
#define TOLVEK_LOGON_WINDOW_H

#include <windows.h>
#include "ui/state.h"
#include "ui/tray_icon.h"

// The creation parameter is where the program wants the end's outcome
// (an EndOutcome), or 0.
INT_PTR CALLBACK LogonDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam);

#endif
