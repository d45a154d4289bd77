// An account's day in "tolvek.ini": the minutes of its last session and
// the date of its last logon, read and written here and nowhere else.
// Portable.
#ifndef TOLVEK_ACCOUNT_STORE_H
#define TOLVEK_ACCOUNT_STORE_H

#include "config/config.h"
#include "profile/profile.h"

// Reads the day of the account szName into pUser, as the account load
// reads it: 0, or MessageCode 12 without a date of last logon.
int ReadAccountDay(UserAccount* pUser, const char* szName,
                   const char* szPath);

// Writes the minutes and the date into the account's section in one
// rewrite of the file, pushed to the disk once. Returns PROFILE_WRITE_DONE,
// PROFILE_WRITE_FAILED with the file as it was (worth another try), or
// PROFILE_WRITE_NO_NAME for a null name or date.
int StoreAccountDay(const char* szPath, const char* szName, int nMinutes,
                    const char* szDate);

// Writes the minutes alone: the reset to 0 at the first logon of a day.
// Returns PROFILE_WRITE_..., as StoreAccountDay.
int StoreTimeUsed(const char* szPath, const char* szName, int nMinutes);

#endif
