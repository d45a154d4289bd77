// The logon check: one attempt at the logon window, judged by the rules
// against the accounts as the configuration file lists them at that moment.
#include <string.h>
#include "session/session.h"
#include "config/config.h"
#include "config/account_store.h"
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
  if (pVerdict->nUser < 0) return;
  pState->nUser = (int16_t)pVerdict->nUser;
  pState->tLogon = tNow;
  pConfig->tLoaded = tNow;
}

int CheckLogon(GuardState* pState, GuardConfig* pConfig) {
  int nCode = LoadUserAccounts(pState, pConfig);
  if (nCode != MSG_OK) return nCode;  // a broken file costs no attempt
  int32_t tNow = GuardNow();
  char szToday[SESSION_DATE_SIZE];
  FormatLocalDate(tNow, szToday, sizeof szToday);
  LogonVerdict verdict;
  JudgeLogon(pConfig, pState->szUserName, pState->szPassword, szToday,
             pState->nAttempts, &verdict);
  ApplyVerdict(pState, pConfig, &verdict, tNow);
  if (verdict.nCode != MSG_OK) return verdict.nCode;
  if (verdict.bNewDay) {
    ResetTimeUsed(pState, pConfig);
    pConfig->pUsers[verdict.nUser]->dTimeUsed = 0;
  }
  pState->bLoggedOn = 1;
  return MSG_OK;
}
