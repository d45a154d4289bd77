// The guard's decisions: the logon verdict, the tick verdicts, the minutes
// recorded and left, and how the end goes.
#include "core/rules.h"

#include <string.h>
#include "common/message_codes.h"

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

void JudgeLogon(const GuardConfig* pConfig, const char* szName,
                const char* szPassword, const char* szToday,
                int32_t nAttempts, LogonVerdict* pVerdict) {
  memset(pVerdict, 0, sizeof *pVerdict);
  pVerdict->nUser = -1;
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
  int nDay = AccountDayState(pConfig->pUsers[nIndex], szToday);
  if (nDay == ACCOUNT_SPENT) {
    pVerdict->nCode = MSG_TIME_SPENT;
    return;
  }
  // First logon of the day: yesterday's minutes no longer count.
  pVerdict->bNewDay = nDay == ACCOUNT_NEW_DAY;
  pVerdict->nCode = MSG_OK;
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
