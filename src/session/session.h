// Session accounting: the logon check, the session clock and the end of
// the session. Every routine takes the guard state and the configuration.
#ifndef TOLVEK_SESSION_H
#define TOLVEK_SESSION_H

#include <windows.h>
#include <stdint.h>
#include "common/guard_state.h"
#include "config/config.h"

#define SESSION_DATE_SIZE 255       // today's date in the logon check
#define SESSION_SAVE_DATE_SIZE 260  // the date written at the end
#define COUNTDOWN_TIMER_ID 0

typedef uint16_t TickVerdict;
enum {
  TICK_IDLE = 0,
  TICK_LOGON_EXPIRED = 1,
  TICK_BLINK = 2,
  TICK_WARN = 3,
  TICK_TIME_UP = 4
};

// Logon check: 0 accepted, 15 refused, or MessageCode 1, 7, 8, 9, 12, 13.
int CheckLogon(GuardState* pState, GuardConfig* pConfig);
// Index of the account matching the typed name and password, or -1.
int FindAccount(GuardState* pState, GuardConfig* pConfig);
// Writes the used minutes 0 for the account nUser; returns 1.
int ResetTimeUsed(GuardState* pState, GuardConfig* pConfig);

// Judges one tick of the session timer.
TickVerdict EvaluateTick(GuardState* pState, GuardConfig* pConfig);
// Writes the session's minutes and the logon date; returns 1.
int SaveSessionTime(GuardState* pState, GuardConfig* pConfig);

// Ends the guard: save, countdown, records freed, shutdown request.
int EndSession(GuardState* pState, GuardConfig* pConfig);
// Makes the end possible again; called where the logon window is created.
void ResetEndSession(void);
INT_PTR CALLBACK CountdownDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                  LPARAM lParam);
// Enables the shutdown privilege and asks Windows to shut down with nFlags
// (EWX_SHUTDOWN, with EWX_FORCE for the forced request).
void RequestShutdown(UINT nFlags);
// After the message loop: when the session ended with a shutdown request
// and "ForceTime" is set, waits that long and asks again, forced.
void ForceShutdownWhenDue(void);

#endif
