// The session clock: what each tick of the session timer means, and the
// saving of the session's minutes and logon date at its end.
#include <time.h>
#include "session/session.h"
#include "config/config.h"
#include "config/account_store.h"
#include "config/local_date.h"
#include "core/day_rules.h"

static int32_t SystemClock(void) { return (int32_t)time(NULL); }

GuardClock pfnGuardClock = SystemClock;

// Measured on the calendar clock, so late or merged ticks cannot stretch
// the session.
int32_t GuardNow(void) { return pfnGuardClock(); }

double SessionLimitSeconds(const GuardState* pState,
                           const GuardConfig* pConfig) {
  if (pConfig->bPerDay) return pState->dLimitSeconds;
  return pConfig->pUsers[pState->nUser]->dTimeAllowed * SECONDS_PER_MINUTE;
}

// The day's minutes so far: those before the logon and the session's.
static int DayMinutes(const GuardState* pState) {
  return DayMinutesToRecord(pState->nUsedAtLogon, (int64_t)pState->dElapsed);
}

int RecordDay(GuardState* pState, GuardConfig* pConfig, int nMinutes) {
  char szPath[CFG_PATH_SIZE];
  BuildConfigPath(szPath);
  return StoreAccountDay(szPath, pConfig->pUsers[pState->nUser]->szName,
                         nMinutes, pState->szLogonDate);
}

// A failed record is tried again at the next minute, not at every tick.
void RecordMinute(GuardState* pState, GuardConfig* pConfig) {
  if (!pConfig->bPerDay || !pState->bLoggedOn) return;
  int nMinutes = DayMinutes(pState);
  if (nMinutes == pState->nRecordedMinutes) return;
  pState->nRecordedMinutes = nMinutes;
  RecordDay(pState, pConfig, nMinutes);
}

void MeasureSession(GuardState* pState) {
  pState->dElapsed = ElapsedSeconds(pState->tLogon, GuardNow());
}

TickVerdict EvaluateTick(GuardState* pState, GuardConfig* pConfig) {
  if (!pState->bLoggedOn)
    return JudgeLogonWait(pState->nLogonTicks++, pConfig->nTimeForLog);
  MeasureSession(pState);
  return JudgeSessionTick(SessionLimitSeconds(pState, pConfig),
                          pConfig->nTimeWarning, pState->dElapsed);
}

int SaveSessionTime(GuardState* pState, GuardConfig* pConfig) {
  if (!pState->bLoggedOn) return 1;
  if (pConfig->bPerDay) {
    RecordDay(pState, pConfig, DayMinutes(pState));
    return 1;
  }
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
