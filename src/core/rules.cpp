// The guard's decisions: the logon verdict, the tick verdicts, the minutes
// recorded and left, and how the end goes.
#include "core/rules.h"

#include <string.h>
#include "common/message_codes.h"
#include "core/day_rules.h"

int MatchAccount(const GuardConfig* pConfig, const char* szName,
                 const char* szPassword, int* pbUniversal) {
  // The supervisor's password releases the guard whatever name was typed,
  // and must still read as a failed attempt to whoever is watching.
  *pbUniversal = strcmp(szPassword, pConfig->szUniversal) == 0;
  if (*pbUniversal) return -1;
  for (int nIndex = 0; nIndex < pConfig->nUsers; nIndex++) {
    const UserAccount* pAccount = pConfig->pUsers[nIndex];
    if (strcmp(pAccount->szName, szName) != 0) continue;
    // Only the first account of a name counts.
    if (strcmp(pAccount->szPassword, szPassword) != 0) return -1;
    return nIndex;
  }
  return -1;
}

// The day's time: what is left of the weekday's budget, within its hours.
static void JudgeDay(const UserAccount* pUser, const LocalMoment* pNow,
                     LogonVerdict* pVerdict) {
  LogonPlan plan;
  PlanAccountLogon(&pUser->days, pVerdict->nUsedToday, pNow, &plan);
  if (plan.nResult == PLAN_SPENT) {
    pVerdict->nCode = MSG_TIME_SPENT;
  } else if (plan.nResult == PLAN_OUTSIDE_HOURS) {
    pVerdict->nNextStart = plan.nNextStart;
    pVerdict->nCode =
        plan.nNextStart == DAY_NO_PERIOD ? MSG_NO_MORE_HOURS : MSG_NEXT_HOURS;
  } else {
    pVerdict->dLimitSeconds = (double)plan.nLengthSeconds;
    pVerdict->nCode = MSG_OK;
  }
}

// By default the stored minutes only decide whether a same-day logon is
// let in, and each session may last the whole allowance.
static void JudgeSession(const UserAccount* pUser, const char* szToday,
                         LogonVerdict* pVerdict) {
  if (AccountDayState(pUser, szToday) == ACCOUNT_SPENT) {
    pVerdict->nCode = MSG_TIME_SPENT;
    return;
  }
  pVerdict->dLimitSeconds = pUser->dTimeAllowed * SECONDS_PER_MINUTE;
  pVerdict->nCode = MSG_OK;
}

void JudgeLogon(const GuardConfig* pConfig, const char* szName,
                const char* szPassword, const LocalMoment* pNow,
                int32_t nAttempts, LogonVerdict* pVerdict) {
  memset(pVerdict, 0, sizeof *pVerdict);
  pVerdict->nUser = -1;
  pVerdict->nNextStart = DAY_NO_PERIOD;
  // Tested before the count goes up: "Tests" + 1 attempts are examined.
  if (nAttempts > pConfig->nTests) {
    pVerdict->nCode = MSG_TOO_MANY_TESTS;
    return;
  }
  pVerdict->bCounted = 1;
  pVerdict->nCode = MSG_REFUSED;
  int nIndex = MatchAccount(pConfig, szName, szPassword,
                            &pVerdict->bReleased);
  if (nIndex < 0) return;
  pVerdict->nUser = nIndex;
  const UserAccount* pUser = pConfig->pUsers[nIndex];
  char szToday[CFG_LOGDATE_SIZE];
  FormatMomentDate(pNow, szToday, sizeof szToday);
  // First logon of the day: yesterday's minutes no longer count.
  pVerdict->bNewDay = AccountDayState(pUser, szToday) == ACCOUNT_NEW_DAY;
  pVerdict->nUsedToday = pVerdict->bNewDay ? 0 : (int)pUser->dTimeUsed;
  if (pConfig->bPerDay)
    JudgeDay(pUser, pNow, pVerdict);
  else
    JudgeSession(pUser, szToday, pVerdict);
}

double ElapsedSeconds(int32_t tLogon, int32_t tNow) {
  // Wraps like the 32-bit calendar times it is made of.
  return (double)(int32_t)((uint32_t)tNow - (uint32_t)tLogon);
}

TickVerdict JudgeSessionTick(double dLimitSeconds, int16_t nWarning,
                             double dElapsed) {
  double dMargin = (double)nWarning * (double)SECONDS_PER_MINUTE;
  if (dLimitSeconds - dElapsed < 0.0) return TICK_TIME_UP;
  if (dLimitSeconds - dMargin - dElapsed < 0.0) return TICK_WARN;
  return TICK_IDLE;
}

// Counted in ticks: the wait is for a person, not for the clock.
TickVerdict JudgeLogonWait(uint32_t nTicksBefore, uint16_t nTimeForLog) {
  if (nTicksBefore >= (uint32_t)nTimeForLog) return TICK_LOGON_EXPIRED;
  return TICK_BLINK;
}

int MinutesToRecord(double dElapsed) {
  return (int)dElapsed / SECONDS_PER_MINUTE;
}

int MinutesLeft(double dLimitSeconds, double dElapsed) {
  int nSeconds = (int)(dLimitSeconds - dElapsed);
  return nSeconds / SECONDS_PER_MINUTE;
}

void DecideEnd(int bHaveState, int bHaveConfig, int bReleased,
               uint16_t nForceTime, EndOutcome* pOutcome) {
  pOutcome->bShutdown = bHaveState && bHaveConfig && !bReleased;
  pOutcome->nForceSeconds = pOutcome->bShutdown ? nForceTime : 0;
}

void ReleaseDuringEnd(EndOutcome* pOutcome) { pOutcome->nForceSeconds = 0; }
