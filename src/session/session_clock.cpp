// The session clock: what each tick of the session timer means, and the
// saving of the session's minutes and logon date at its end.
#include <time.h>
#include "session/session.h"
#include "config/config.h"
#include "config/account_store.h"
#include "config/local_date.h"

static int32_t SystemClock(void) { return (int32_t)time(NULL); }

GuardClock pfnGuardClock = SystemClock;

// Measured on the calendar clock, so late or merged ticks cannot stretch
// the session.
int32_t GuardNow(void) { return pfnGuardClock(); }

double SessionLimitSeconds(const GuardState* pState,
                           const GuardConfig* pConfig) {
  return pConfig->pUsers[pState->nUser]->dTimeAllowed * SECONDS_PER_MINUTE;
}

TickVerdict EvaluateTick(GuardState* pState, GuardConfig* pConfig) {
  if (!pState->bLoggedOn)
    return JudgeLogonWait(pState->nLogonTicks++, pConfig->nTimeForLog);
  pState->dElapsed = ElapsedSeconds(pState->tLogon, GuardNow());
  return JudgeSessionTick(SessionLimitSeconds(pState, pConfig),
                          pConfig->nTimeWarning, pState->dElapsed);
}

int SaveSessionTime(GuardState* pState, GuardConfig* pConfig) {
  if (!pState->bLoggedOn) return 1;
  char szPath[CFG_PATH_SIZE];
  BuildConfigPath(szPath);
  int nMinutes = MinutesToRecord(pState->dElapsed);
  // The logon's date, also for a session that ran past midnight.
  char szDate[SESSION_SAVE_DATE_SIZE];
  FormatLocalDate(pConfig->tLoaded, szDate, sizeof szDate);
  const char* szSection = pConfig->pUsers[pState->nUser]->szName;
  StoreAccountDay(szPath, szSection, nMinutes, szDate);
  return 1;
}
