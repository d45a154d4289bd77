// Loading "tolvek.ini": the settings of "Comment" and "Security" once at
// start, and the account table from the sections after "Users".
#include "config/config.h"
#include "config/account_store.h"
#include "config/config_keys.h"
#include "config/current_dir.h"
#include "profile/profile.h"
#include "common/message_codes.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#define CFG_WORD_DELIMS "\t, "

void BuildConfigPath(char* szPath) {
  // The path is appended without looking at the directory's last
  // character, so a drive's root gives two separators in a row. Kept on
  // purpose: Windows reads the doubled separator as one, and the path keeps
  // the length that the writer's limit of 127 characters is counted on.
  // A directory that cannot be read, or a path that would not fit, leaves
  // the empty path: every reader then sees a missing file.
  char szDir[CFG_PATH_SIZE];
  szPath[0] = '\0';
  if (GetCurrentDir(szDir, CFG_PATH_SIZE) != 0) return;
  size_t nNeeded = strlen(szDir) + strlen(CFG_PATH_SEP) +
                   strlen(CFG_FILE_NAME) + 1;
  if (nNeeded > CFG_PATH_SIZE) return;
  strcpy(szPath, szDir);
  strcat(szPath, CFG_PATH_SEP);
  strcat(szPath, CFG_FILE_NAME);
}

// Delimiters before the first word stay with it; a value made only of
// delimiters (or empty, or absent) counts as missing.
int ReadFirstWord(const char* szSection, const char* szKey, char* szField,
                  const char* szPath) {
  char szValue[CFG_WORK_SIZE];
  ProfileGetString(szSection, szKey, "", szValue, CFG_WORK_SIZE, szPath);
  size_t nStart = strspn(szValue, CFG_WORD_DELIMS);
  if (szValue[nStart] == '\0') return 0;
  size_t nCut = nStart + strcspn(szValue + nStart, CFG_WORD_DELIMS);
  szValue[nCut] = '\0';
  CfgCopyText(szField, szValue, CFG_TEXT_SIZE);
  return 1;
}

int LoadGuardConfig(GuardState* pState, GuardConfig* pConfig) {
  (void)pState;
  char szPath[CFG_PATH_SIZE];
  BuildConfigPath(szPath);
  return LoadGuardConfigAt(pConfig, szPath);
}

// The table's order of the rows decides which code a file with several
// faults gives; the fields read before a failure keep their values.
int LoadGuardConfigAt(GuardConfig* pConfig, const char* szPath) {
  return ReadCfgKeys(NULL, 0, 0, pConfig, szPath);
}

GuardConfig* NewGuardConfig(void) {
  return (GuardConfig*)calloc(1, sizeof(GuardConfig));
}

void FreeUserAccounts(GuardConfig* pConfig) {
  for (int nIndex = 0; nIndex < pConfig->nUsers; nIndex++) {
    free(pConfig->pUsers[nIndex]);
    pConfig->pUsers[nIndex] = NULL;
  }
  pConfig->nUsers = 0;
}

void FreeGuardConfig(GuardConfig* pConfig) {
  if (pConfig == NULL) return;
  FreeUserAccounts(pConfig);
  free(pConfig);
}

// The account's own rows, then its day as the account store reads it.
int ReadAccount(UserAccount* pUser, const char* szName, const char* szPath) {
  CfgCopyText(pUser->szName, szName, CFG_TEXT_SIZE);
  int nCode = ReadCfgKeys(szName, CFG_KEY_DAY, 0, pUser, szPath);
  if (nCode != MSG_OK) return nCode;
  // The every-day slot of the day's time is "TimeAllowed" itself.
  pUser->days.anMinutes[DAY_EVERY] = (int)pUser->dTimeAllowed;
  return ReadAccountDay(pUser, szName, szPath);
}

// Passes over the words of the section list up to and including "Users";
// returns the first word after it, or null when there is none.
static char* FirstAccountWord(char* szList, char** ppCursor) {
  char* pWord = ProfileToken(szList, CFG_LIST_DELIMS, ppCursor);
  while (pWord != NULL && strcmp(pWord, CFG_USERS_MARKER) != 0)
    pWord = ProfileToken(NULL, CFG_LIST_DELIMS, ppCursor);
  if (pWord == NULL) return NULL;
  return ProfileToken(NULL, CFG_LIST_DELIMS, ppCursor);
}

int LoadUserAccounts(GuardState* pState, GuardConfig* pConfig) {
  (void)pState;
  char szPath[CFG_PATH_SIZE];
  BuildConfigPath(szPath);
  return LoadUserAccountsAt(pConfig, szPath);
}

int LoadUserAccountsAt(GuardConfig* pConfig, const char* szPath) {
  char szList[CFG_WORK_SIZE] = "";
  char* pCursor = NULL;
  FreeUserAccounts(pConfig);
  // Names that do not fit the list are left out without an error.
  ProfileGetNames(NULL, szList, CFG_WORK_SIZE, szPath);
  char* pWord = FirstAccountWord(szList, &pCursor);
  if (pWord == NULL) return MSG_NO_USERS;
  // The table has 16 slots: accounts beyond the 16th are not loaded, as
  // with sections that do not fit the list, and are no error.
  for (; pWord != NULL && pConfig->nUsers < CFG_MAX_USERS;
       pWord = ProfileToken(NULL, CFG_LIST_DELIMS, &pCursor)) {
    UserAccount* pUser = (UserAccount*)calloc(1, sizeof(UserAccount));
    if (pUser == NULL) {
      FreeUserAccounts(pConfig);
      return MSG_NO_MEMORY;
    }
    int nCode = ReadAccount(pUser, pWord, szPath);
    if (nCode != MSG_OK) {
      free(pUser);
      FreeUserAccounts(pConfig);
      return nCode;
    }
    pConfig->pUsers[pConfig->nUsers++] = pUser;
  }
  pConfig->tLoaded = (int32_t)time(NULL);
  return MSG_OK;
}

int AccountDayState(const UserAccount* pUser, const char* szToday) {
  // Byte for byte: a date written any other way than the guard writes it
  // is another day.
  if (strcmp(szToday, pUser->szLogDate) != 0) return ACCOUNT_NEW_DAY;
  if (pUser->dTimeUsed >= pUser->dTimeAllowed) return ACCOUNT_SPENT;
  return ACCOUNT_ADMITTED;
}
