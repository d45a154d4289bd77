// The session clock: what each tick of the session timer means, and the
// saving of the session's minutes and logon date at its end.
#include <time.h>
#include "session/session.h"
#include "config/config.h"
#include "config/account_store.h"
#include "config/local_date.h"

#define SECONDS_PER_MINUTE 60

// Measured on the calendar clock, so late or merged ticks cannot stretch
// the session.
static TickVerdict EvaluateSession(GuardState* pState, GuardConfig* pConfig) {
  time_t tNow = (time_t)(int32_t)time(NULL);
  pState->dElapsed = difftime(tNow, (time_t)pState->tLogon);
  double dAllowed = pConfig->pUsers[pState->nUser]->dTimeAllowed;
  double dWarning = (double)pConfig->nTimeWarning;
  double dMinute = (double)SECONDS_PER_MINUTE;
  // Strict: the last second of the allowance still belongs to the user.
  if (dAllowed * dMinute - pState->dElapsed < 0.0) return TICK_TIME_UP;
  if ((dAllowed - dWarning) * dMinute - pState->dElapsed < 0.0)
    return TICK_WARN;
  return TICK_IDLE;
}

// Counted in ticks: the wait is for a person, not for the clock.
static TickVerdict EvaluateLogonWait(GuardConfig* pConfig) {
  uint32_t nPrevious = nLogonTicks;
  nLogonTicks = nPrevious + 1;
  if (nPrevious >= (uint32_t)pConfig->nTimeForLog) return TICK_LOGON_EXPIRED;
  return TICK_BLINK;
}

TickVerdict EvaluateTick(GuardState* pState, GuardConfig* pConfig) {
  if (pState->bLoggedOn) return EvaluateSession(pState, pConfig);
  return EvaluateLogonWait(pConfig);
}

int SaveSessionTime(GuardState* pState, GuardConfig* pConfig) {
  if (!pState->bLoggedOn) return 1;
  char szPath[CFG_PATH_SIZE];
  BuildConfigPath(szPath);
  int nMinutes = (int)pState->dElapsed / SECONDS_PER_MINUTE;
  // The logon's date, also for a session that ran past midnight.
  char szDate[SESSION_SAVE_DATE_SIZE];
  FormatLocalDate(pConfig->tLoaded, szDate, sizeof szDate);
  const char* szSection = pConfig->pUsers[pState->nUser]->szName;
  StoreAccountDay(szPath, szSection, nMinutes, szDate);
  return 1;
}
