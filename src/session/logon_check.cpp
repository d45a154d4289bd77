// The logon check: one attempt at the logon window, judged against the
// accounts as the configuration file lists them at that moment.
#include <string.h>
#include <time.h>
#include "session/session.h"
#include "config/config.h"
#include "config/account_store.h"
#include "config/local_date.h"
#include "common/message_codes.h"

int FindAccount(GuardState* pState, GuardConfig* pConfig) {
  // The supervisor's password releases the guard whatever name was typed,
  // and must still read as a failed attempt to whoever is watching.
  if (strcmp(pState->szPassword, pConfig->szUniversal) == 0) {
    pState->bReleased = 1;
    return -1;
  }
  for (int nIndex = 0; nIndex < pConfig->nUsers; nIndex++) {
    UserAccount* pAccount = pConfig->pUsers[nIndex];
    if (strcmp(pAccount->szName, pState->szUserName) != 0) continue;
    // Only the first account of a name counts.
    if (strcmp(pAccount->szPassword, pState->szPassword) != 0) return -1;
    return nIndex;
  }
  return -1;
}

int ResetTimeUsed(GuardState* pState, GuardConfig* pConfig) {
  char szPath[CFG_PATH_SIZE];
  BuildConfigPath(szPath);
  // A file that cannot be written must not keep the user out.
  StoreTimeUsed(szPath, pConfig->pUsers[pState->nUser]->szName, 0);
  return 1;
}

int CheckLogon(GuardState* pState, GuardConfig* pConfig) {
  int nCode = LoadUserAccounts(pState, pConfig);
  if (nCode != MSG_OK) return nCode;  // a broken file costs no attempt
  if (pState->nAttempts > pConfig->nTests) return MSG_TOO_MANY_TESTS;
  pState->nAttempts++;

  int nIndex = FindAccount(pState, pConfig);
  if (nIndex < 0) return MSG_REFUSED;
  pState->nUser = (int16_t)nIndex;
  pState->tLogon = (int32_t)time(NULL);
  pConfig->tLoaded = (int32_t)time(NULL);

  char szToday[SESSION_DATE_SIZE];
  FormatLocalDate(pConfig->tLoaded, szToday, sizeof szToday);
  UserAccount* pAccount = pConfig->pUsers[nIndex];
  int nDay = AccountDayState(pAccount, szToday);
  if (nDay == ACCOUNT_SPENT) return MSG_TIME_SPENT;
  if (nDay == ACCOUNT_NEW_DAY) {
    // First logon of the day: yesterday's minutes no longer count.
    ResetTimeUsed(pState, pConfig);
    pAccount->dTimeUsed = 0;
  }
  pState->bLoggedOn = 1;
  return MSG_OK;
}
