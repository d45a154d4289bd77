// The guard's configuration file "tolvek.ini": its records and its two
// loaders. Portable: no Windows header here.
#ifndef TOLVEK_CONFIG_H
#define TOLVEK_CONFIG_H

#include <stdint.h>
#include "profile/profile.h"

struct GuardState;  // the loaders take it by convention and never use it

#define CFG_TEXT_SIZE 255      // every text field of the records
#define CFG_LOGDATE_SIZE 16    // UserAccount.szLogDate
#define CFG_WORK_SIZE 260      // value and section-list buffers of the loaders
#define CFG_PATH_SIZE 260      // the configuration file's path
#define CFG_MAX_USERS 16       // slots of the account table
#define CFG_FILE_NAME "tolvek.ini"
// The account load splits the list of section names at these, and the
// words after the marker are the accounts.
#define CFG_LIST_DELIMS "\t, ,\n"
#define CFG_USERS_MARKER "Users"
// The shutdown countdown never runs longer, whatever "EndTime" says.
#define COUNTDOWN_MAX_MS 30000

// The slots of an account's days, counted as SYSTEMTIME counts them: 0 is
// Sunday, 6 Saturday, and DAY_EVERY the every-day keys.
#define DAY_WEEKDAYS 7
#define DAY_EVERY 7
#define DAY_SLOTS 8
#define DAY_HOURS_TEXT_SIZE PROFILE_LINE_SIZE  // a value never outgrows its line

// What an account's section sets for its days, as its loader read them;
// used by the day's-time mode only.
struct AccountDays {
  int anMinutes[DAY_SLOTS];   // "TimeAllowed" in DAY_EVERY, the weekday keys
  int abMinutesSet[DAY_SLOTS]; // the weekday's key is in the section
                               // (DAY_EVERY is taken whatever it says)
  char aszHours[DAY_SLOTS][DAY_HOURS_TEXT_SIZE];  // empty: no such key
};

struct UserAccount {
  char szName[CFG_TEXT_SIZE];
  char szPassword[CFG_TEXT_SIZE];
  double dTimeAllowed;  // minutes
  double dTimeUsed;     // minutes
  char szLogDate[CFG_LOGDATE_SIZE];
  AccountDays days;     // the day's-time keys
};

struct GuardConfig {
  char szAuthor[CFG_TEXT_SIZE];
  char szDate[CFG_TEXT_SIZE];
  char szVersion[CFG_TEXT_SIZE];
  int16_t nTests;
  int16_t nTimeWarning;   // minutes
  uint16_t nTimeForLog;   // ticks of the one-second timer
  uint16_t wEndTimeMs;    // milliseconds, kept to 16 bits
  uint16_t nForceTime;    // seconds from the shutdown request to the
                          // forced one; 0 never
  char szUniversal[CFG_TEXT_SIZE];
  UserAccount* pUsers[CFG_MAX_USERS];
  int16_t nUsers;
  int32_t tLoaded;        // calendar time of the last load or logon
  int bPerDay;            // [Security] PerDay=1: the day's time
};

// A zero-filled record with an empty account table, or null.
GuardConfig* NewGuardConfig(void);
// Frees the accounts and the record; null is ignored.
void FreeGuardConfig(GuardConfig* pConfig);
// Frees every account of the table and leaves it empty.
void FreeUserAccounts(GuardConfig* pConfig);

// Both loads read the keys as the table of config_keys.h says.
// Reads "Comment" and "Security": 0, or MessageCode 3, 4, 5 or 6.
int LoadGuardConfig(GuardState* pState, GuardConfig* pConfig);
// Rebuilds the account table from the sections after "Users": 0, or
// MessageCode 1, 8, 9 or 12 with the table left empty.
int LoadUserAccounts(GuardState* pState, GuardConfig* pConfig);

// The same two loads of the file at szPath, for a program that looks at a
// file the guard would read (the configuration checker).
int LoadGuardConfigAt(GuardConfig* pConfig, const char* szPath);
int LoadUserAccountsAt(GuardConfig* pConfig, const char* szPath);

// Reads the first word of a key's value into szField (CFG_TEXT_SIZE
// bytes), as "Author", "Date", "Version" and "Universal" are read:
// 1, or 0 when the key counts as missing.
int ReadFirstWord(const char* szSection, const char* szKey, char* szField,
                  const char* szPath);

// Fills one account from the section szName: 0, or MessageCode 9 or 12
// for the missing key.
int ReadAccount(UserAccount* pUser, const char* szName, const char* szPath);

// Where the next logon of an account stands today (szToday as
// FormatLocalDate gives it).
#define ACCOUNT_NEW_DAY 0   // LogDate is not today: TimeUsed starts again at 0
#define ACCOUNT_ADMITTED 1  // today, and TimeUsed is below TimeAllowed
#define ACCOUNT_SPENT 2     // today, and TimeUsed has reached TimeAllowed
int AccountDayState(const UserAccount* pUser, const char* szToday);

// Builds "<current directory><sep>tolvek.ini" into szPath (CFG_PATH_SIZE
// bytes). When the directory cannot be read or the path does not fit, the
// path is left empty so that every use reads as a missing file.
void BuildConfigPath(char* szPath);

#endif
