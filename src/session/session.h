// Session accounting on Windows: the logon check, the session clock and
// the end of the session, each asking the rules with the moment of the
// guard's clock. Every routine takes the guard state and the configuration.
#ifndef TOLVEK_SESSION_H
#define TOLVEK_SESSION_H

#include <windows.h>
#include <stdint.h>
#include "common/guard_state.h"
#include "config/config.h"
#include "core/rules.h"

#define SESSION_SAVE_DATE_SIZE 260  // the date written at the end

// The guard's clock: calendar seconds. The system's unless a test has set
// another.
typedef int32_t (*GuardClock)(void);
extern GuardClock pfnGuardClock;
int32_t GuardNow(void);

// Logon check: 0 accepted, 15 refused, or MessageCode 1, 7, 8, 9, 12, 13.
int CheckLogon(GuardState* pState, GuardConfig* pConfig);
// Index of the account matching the typed name and password, or -1.
int FindAccount(GuardState* pState, GuardConfig* pConfig);
// Writes the used minutes 0 for the account nUser; returns 1.
int ResetTimeUsed(GuardState* pState, GuardConfig* pConfig);

// Refreshes dElapsed, the seconds since the logon, from the guard's clock.
void MeasureSession(GuardState* pState);
// Judges one tick of the session timer.
TickVerdict EvaluateTick(GuardState* pState, GuardConfig* pConfig);
// How long the logged-on session may last, in seconds.
double SessionLimitSeconds(const GuardState* pState,
                           const GuardConfig* pConfig);
// Writes the session's minutes and the logon date; returns 1. In the day's
// time the minutes are the day's.
int SaveSessionTime(GuardState* pState, GuardConfig* pConfig);
// The day's time: writes nMinutes and the logon's date for the logged-on
// account; the store's result (PROFILE_WRITE_DONE when written).
int RecordDay(GuardState* pState, GuardConfig* pConfig, int nMinutes);
// The day's time: records the day's minutes when the figure changed since
// the last try; nothing in the default mode.
void RecordMinute(GuardState* pState, GuardConfig* pConfig);

// The start of the end, decided once: the outcome, and on the shutdown
// path the session saved and its timer stopped. Either record may be
// absent. The logon window shows the countdown and acts on the outcome.
void EndSession(GuardState* pState, GuardConfig* pConfig,
                EndOutcome* pOutcome);
// Enables the shutdown privilege and asks Windows to shut down with nFlags
// (EWX_SHUTDOWN, with EWX_FORCE for the forced request).
void RequestShutdown(UINT nFlags);

#endif
