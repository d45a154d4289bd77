// The logon check: one attempt at the logon window, judged by the rules
// against the accounts as the configuration file lists them at that moment.
#include <string.h>
#include "config/account_store.h"
#include "session/session.h"
#include "config/config.h"
#include "config/local_date.h"
#include "common/message_codes.h"

int FindAccount(GuardState* pState, GuardConfig* pConfig) {
  int bUniversal = 0;
  int nIndex = MatchAccount(pConfig, pState->szUserName, pState->szPassword,
                            &bUniversal);
  if (bUniversal) pState->bReleased = 1;
  return nIndex;
}

int ResetTimeUsed(GuardState* pState, GuardConfig* pConfig) {
  char szPath[CFG_PATH_SIZE];
  BuildConfigPath(szPath);
  // A file that cannot be written must not keep the user out.
  StoreTimeUsed(szPath, pConfig->pUsers[pState->nUser]->szName, 0);
  return 1;
}

// What the verdict changes in the state, whatever it is.
static void ApplyVerdict(GuardState* pState, GuardConfig* pConfig,
                         const LogonVerdict* pVerdict, int32_t tNow) {
  if (pVerdict->bCounted) pState->nAttempts++;
  if (pVerdict->bReleased) pState->bReleased = 1;
  pState->nNextStart = pVerdict->nNextStart;
  if (pVerdict->nUser < 0) return;
  pState->nUser = (int16_t)pVerdict->nUser;
  pState->tLogon = tNow;
  pConfig->tLoaded = tNow;
}

// The day's time is recorded from the logon on: a logon whose minutes
// cannot be written is refused, or a kill would leave the day unrecorded.
static int StartDay(GuardState* pState, GuardConfig* pConfig) {
  pState->nRecordedMinutes = pState->nUsedAtLogon;
  if (RecordDay(pState, pConfig, pState->nUsedAtLogon) != PROFILE_WRITE_DONE)
    return MSG_NOT_RECORDED;
  pConfig->pUsers[pState->nUser]->dTimeUsed = pState->nUsedAtLogon;
  return MSG_OK;
}

int CheckLogon(GuardState* pState, GuardConfig* pConfig) {
  int nCode = LoadUserAccounts(pState, pConfig);
  if (nCode != MSG_OK) return nCode;  // a broken file costs no attempt
  int32_t tNow = GuardNow();
  LocalMoment now;
  if (!LocalMomentOf(tNow, &now)) memset(&now, 0, sizeof now);
  LogonVerdict verdict;
  JudgeLogon(pConfig, pState->szUserName, pState->szPassword, &now,
             pState->nAttempts, &verdict);
  ApplyVerdict(pState, pConfig, &verdict, tNow);
  if (verdict.nCode != MSG_OK) return verdict.nCode;
  pState->dLimitSeconds = verdict.dLimitSeconds;
  pState->nUsedAtLogon = verdict.nUsedToday;
  FormatMomentDate(&now, pState->szLogonDate, sizeof pState->szLogonDate);
  if (pConfig->bPerDay) {
    nCode = StartDay(pState, pConfig);
    if (nCode != MSG_OK) return nCode;
  } else if (verdict.bNewDay) {
    ResetTimeUsed(pState, pConfig);
    pConfig->pUsers[verdict.nUser]->dTimeUsed = 0;
  }
  pState->bLoggedOn = 1;
  return MSG_OK;
}
