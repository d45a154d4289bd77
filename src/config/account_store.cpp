// The store of the accounts' day: the two keys that the guard writes back,
// read through the key table and written in one rewrite of the file.
#include "config/account_store.h"

#include <stdio.h>

#include "config/config_keys.h"

int ReadAccountDay(UserAccount* pUser, const char* szName,
                   const char* szPath) {
  return ReadCfgKeys(szName, CFG_KEY_DAY, CFG_KEY_DAY, pUser, szPath);
}

int StoreAccountDay(const char* szPath, const char* szName, int nMinutes,
                    const char* szDate) {
  char szMinutes[PROFILE_WNUMBER_SIZE];
  snprintf(szMinutes, sizeof szMinutes, "%d", nMinutes);
  const ProfileKeyValue aKeys[] = {{KEY_TIME_USED, szMinutes},
                                   {KEY_LOG_DATE, szDate}};
  return ProfileWriteKeys(szName, aKeys, 2, szPath);
}

int StoreTimeUsed(const char* szPath, const char* szName, int nMinutes) {
  return ProfileWriteInt(szName, KEY_TIME_USED, nMinutes, szPath);
}
