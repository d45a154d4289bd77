// The table of the keys of "tolvek.ini" and the reading of one row into
// the record that holds its value.
#include "config/config_keys.h"

#include <stdint.h>
#include <string.h>

#include "common/message_codes.h"
#include "config/config.h"
#include "profile/profile.h"

// Loads configuration by walking one table: ReadCfgKeys picks the rows, ReadCfgKey fetches each
// value from the file, and KeepInteger or CfgCopyText stores it at the row's byte offset in the
// caller's record. That record arrives untyped, so settings rows need a GuardConfig and account
// rows a UserAccount. Defaults may come from a field filled earlier in the same pass, so
// "TimeAllowed" must stand before the weekday rows.
#define SETTING(field) offsetof(GuardConfig, field), sizeof(GuardConfig::field)
#define ACCOUNT(field) offsetof(UserAccount, field), sizeof(UserAccount::field)
// A weekday's minutes and hours, slot 0 Sunday to 6 Saturday, and the
// every-day hours; the minutes default to "TimeAllowed".
#define DAY_MINUTES(key, slot)                                              \
  {NULL, key, CFG_KIND_DAY_MINUTES, 30, KEY_TIME_ALLOWED, slot, 0, MSG_OK,  \
   CFG_KEY_OPTIONAL | CFG_KEY_PER_DAY, ACCOUNT(days)}
// The slot travels in the nMin column and the field is the whole AccountDays, so nSize here is not
// the room for one text; ReadDayKey takes that from the array element.
#define DAY_HOURS(key, slot)                                                \
  {NULL, key, CFG_KIND_DAY_HOURS, 0, NULL, slot, 0, MSG_OK,                 \
   CFG_KEY_OPTIONAL | CFG_KEY_PER_DAY, ACCOUNT(days)}

// section, key, kind, default, default key, min, max, missing code, flags,
// field
const CfgKey aCfgKeys[] = {
    {SECTION_COMMENT, KEY_AUTHOR, CFG_KIND_FIRST_WORD, 0, NULL, 0, 0,
     MSG_NO_AUTHOR, 0, SETTING(szAuthor)},
    {SECTION_COMMENT, KEY_DATE, CFG_KIND_FIRST_WORD, 0, NULL, 0, 0,
     MSG_NO_DATE, 0, SETTING(szDate)},
    {SECTION_COMMENT, KEY_VERSION, CFG_KIND_FIRST_WORD, 0, NULL, 0, 0,
     MSG_NO_VERSION, 0, SETTING(szVersion)},
    {SECTION_SECURITY, KEY_TESTS, CFG_KIND_INT16, 3, NULL, 0, 0, MSG_OK, 0,
     SETTING(nTests)},
    {SECTION_SECURITY, KEY_TIME_WARNING, CFG_KIND_INT16, 3, NULL, 0, 0, MSG_OK,
     0, SETTING(nTimeWarning)},
    {SECTION_SECURITY, KEY_TIME_FOR_LOG, CFG_KIND_UINT16, 30, NULL, 0, 0,
     MSG_OK, 0, SETTING(nTimeForLog)},
    {SECTION_SECURITY, KEY_END_TIME, CFG_KIND_MS16, 30, NULL, 0, 0, MSG_OK, 0,
     SETTING(wEndTimeMs)},
    // Off unless asked for, and held to ten minutes: 65560 would force
    // after 24 s if it were cut to 16 bits like the settings above.
    {SECTION_SECURITY, KEY_FORCE_TIME, CFG_KIND_CAPPED, 0, NULL, 0, 600,
     MSG_OK, CFG_KEY_OPTIONAL, SETTING(nForceTime)},
    {SECTION_SECURITY, KEY_UNIVERSAL, CFG_KIND_FIRST_WORD, 0, NULL, 0, 0,
     MSG_NO_UNIVERSAL, CFG_KEY_TYPED, SETTING(szUniversal)},
    // Only 1 turns the day's time on: files written before it keep their
    // meaning.
    {SECTION_SECURITY, KEY_PER_DAY, CFG_KIND_FLAG, 0, NULL, 0, 0, MSG_OK,
     CFG_KEY_OPTIONAL, SETTING(bPerDay)},
    {NULL, KEY_PASSWORD, CFG_KIND_TEXT, 0, NULL, 0, 0, MSG_NO_PASSWORD,
     CFG_KEY_TYPED, ACCOUNT(szPassword)},
    {NULL, KEY_TIME_ALLOWED, CFG_KIND_MINUTES, 30, NULL, 0, 0, MSG_OK, 0,
     ACCOUNT(dTimeAllowed)},
    DAY_MINUTES(KEY_TIME_SUNDAY, 0),
    DAY_MINUTES(KEY_TIME_MONDAY, 1),
    DAY_MINUTES(KEY_TIME_TUESDAY, 2),
    DAY_MINUTES(KEY_TIME_WEDNESDAY, 3),
    DAY_MINUTES(KEY_TIME_THURSDAY, 4),
    DAY_MINUTES(KEY_TIME_FRIDAY, 5),
    DAY_MINUTES(KEY_TIME_SATURDAY, 6),
    DAY_HOURS(KEY_HOURS, DAY_EVERY),
    DAY_HOURS(KEY_HOURS_SUNDAY, 0),
    DAY_HOURS(KEY_HOURS_MONDAY, 1),
    DAY_HOURS(KEY_HOURS_TUESDAY, 2),
    DAY_HOURS(KEY_HOURS_WEDNESDAY, 3),
    DAY_HOURS(KEY_HOURS_THURSDAY, 4),
    DAY_HOURS(KEY_HOURS_FRIDAY, 5),
    DAY_HOURS(KEY_HOURS_SATURDAY, 6),
    {NULL, KEY_TIME_USED, CFG_KIND_MINUTES, 0, NULL, 0, 0, MSG_OK, CFG_KEY_DAY,
     ACCOUNT(dTimeUsed)},
    // The guard writes 8-character dates, so a longer one cut to the field
    // only ever reads as another day.
    {NULL, KEY_LOG_DATE, CFG_KIND_TEXT, 0, NULL, 0, 0, MSG_NO_LOGDATE,
     CFG_KEY_DAY, ACCOUNT(szLogDate)},
};

const int nCfgKeys = (int)(sizeof aCfgKeys / sizeof aCfgKeys[0]);

// A null section marks an account's row and equals only another null, which also keeps null away
// from strcmp.
static int SameSection(const char* szA, const char* szB) {
  if (szA == NULL || szB == NULL) return szA == szB;
  return strcmp(szA, szB) == 0;
}

const CfgKey* FindCfgKey(const char* szSection, const char* szKey) {
  for (int i = 0; i < nCfgKeys; i++)
    if (SameSection(aCfgKeys[i].szSection, szSection) &&
        strcmp(aCfgKeys[i].szKey, szKey) == 0)
      return &aCfgKeys[i];
  return NULL;
}

// nSize must be at least 1, since nSize - 1 would wrap at 0. A 20-character date going into the 16
// bytes of szLogDate keeps 15 characters and the NUL.
void CfgCopyText(char* szDst, const char* szSrc, size_t nSize) {
  size_t nLen = strlen(szSrc);
  if (nLen > nSize - 1) nLen = nSize - 1;
  memcpy(szDst, szSrc, nLen);
  szDst[nLen] = '\0';
}

static void* FieldOf(const CfgKey* pKey, void* pRecord) {
  return (char*)pRecord + pKey->nOffset;
}

// Each cast must name the type that KeepInteger writes for the same kind, because the offset alone
// carries no type. Text kinds have no number and give 0.
long CfgKeyStored(const CfgKey* pKey, const void* pRecord) {
  const void* pField = (const char*)pRecord + pKey->nOffset;
  switch (pKey->nKind) {
    case CFG_KIND_INT16:
      return *(const int16_t*)pField;
    case CFG_KIND_UINT16:
    case CFG_KIND_MS16:
    case CFG_KIND_CAPPED:
      return *(const uint16_t*)pField;
    case CFG_KIND_MINUTES:
      return (long)*(const double*)pField;
    case CFG_KIND_FLAG:
      return *(const int*)pField;
    case CFG_KIND_DAY_MINUTES:
      return ((const AccountDays*)pField)->anMinutes[pKey->nMin];
    default:
      return 0;
  }
}

// With "TimeAllowed" at 45 already in the record, an absent "TimeMonday" defaults to 45; the 30 in
// its row serves only if the named key has no row.
int CfgKeyDefault(const CfgKey* pKey, const void* pRecord) {
  if (pKey->szDefaultKey == NULL) return pKey->nDefault;
  const CfgKey* pFrom = FindCfgKey(pKey->szSection, pKey->szDefaultKey);
  return pFrom ? (int)CfgKeyStored(pFrom, pRecord) : pKey->nDefault;
}

// Keeps an integer as its kind says. The products are taken unsigned so
// that overflow wraps instead of being undefined.
static void KeepInteger(const CfgKey* pKey, int nValue, void* pField) {
  switch (pKey->nKind) {
    // Only the low 16 bits stay, so 40000 is kept as -25536.
    case CFG_KIND_INT16:
      *(int16_t*)pField = (int16_t)(uint16_t)(unsigned)nValue;
      break;
    case CFG_KIND_UINT16:
      *(uint16_t*)pField = (uint16_t)(unsigned)nValue;
      break;
    // 30 seconds give 30000, but 70 give 70000, which is kept as 70000 - 65536 = 4464.
    case CFG_KIND_MS16:
      *(uint16_t*)pField = (uint16_t)((uint32_t)nValue * 1000u);
      break;
    // The bounds are applied while the value is still an int, so the cast cannot wrap: with 0 to
    // 600, -5 becomes 0 and 900 becomes 600.
    case CFG_KIND_CAPPED:
      if (nValue < pKey->nMin) nValue = pKey->nMin;
      if (nValue > pKey->nMax) nValue = pKey->nMax;
      *(uint16_t*)pField = (uint16_t)nValue;
      break;
    case CFG_KIND_MINUTES:
      *(double*)pField = nValue;
      break;
    case CFG_KIND_FLAG:
      *(int*)pField = nValue == 1;
      break;
    case CFG_KIND_DAY_MINUTES:
      ((AccountDays*)pField)->anMinutes[pKey->nMin] = nValue;
      break;
  }
}

// A weekday's minutes count only where the section sets them; elsewhere
// the every-day "TimeAllowed" decides.
static int ReadDayKey(const CfgKey* pKey, const char* szSection,
                      AccountDays* pDays, const char* szPath) {
  char szValue[CFG_WORK_SIZE];
  // The null default lets a zero result stand for an absent key.
  int bPresent = ProfileGetString(szSection, pKey->szKey, NULL, szValue,
                                  CFG_WORK_SIZE, szPath) != 0;
  if (pKey->nKind == CFG_KIND_DAY_HOURS) {
    // An absent key still writes the empty text, so hours left in a reused record do not survive.
    CfgCopyText(pDays->aszHours[pKey->nMin], bPresent ? szValue : "",
                sizeof pDays->aszHours[pKey->nMin]);
    return MSG_OK;
  }
  // Only presence is noted here; the number itself is stored by ReadCfgKey through KeepInteger.
  pDays->abMinutesSet[pKey->nMin] = bPresent;
  return MSG_OK;
}

int ReadCfgKey(const CfgKey* pKey, const char* szAccount, void* pRecord,
               const char* szPath) {
  // A settings row names its own section, and szAccount counts only for rows without one.
  const char* szSection = pKey->szSection ? pKey->szSection : szAccount;
  void* pField = FieldOf(pKey, pRecord);
  char szValue[CFG_WORK_SIZE];
  switch (pKey->nKind) {
    // ReadFirstWord may fill CFG_TEXT_SIZE bytes whatever the final field holds, so the word lands
    // in the larger local buffer first and is then cut to nSize. A missing word leaves the field
    // untouched.
    case CFG_KIND_FIRST_WORD:
      if (!ReadFirstWord(szSection, pKey->szKey, szValue, szPath))
        return pKey->nMissingCode;
      CfgCopyText((char*)pField, szValue, pKey->nSize);
      return MSG_OK;
    case CFG_KIND_TEXT:
      if (!ProfileGetString(szSection, pKey->szKey, NULL, szValue,
                            CFG_WORK_SIZE, szPath))
        return pKey->nMissingCode;
      CfgCopyText((char*)pField, szValue, pKey->nSize);
      return MSG_OK;
    case CFG_KIND_DAY_HOURS:
      return ReadDayKey(pKey, szSection, (AccountDays*)pField, szPath);
    // Presence and number are read separately: "TimeMonday=abc" is marked as set, yet its minutes
    // are the default from "TimeAllowed". The result of ReadDayKey can be dropped because it is
    // always MSG_OK.
    case CFG_KIND_DAY_MINUTES:
      ReadDayKey(pKey, szSection, (AccountDays*)pField, szPath);
      KeepInteger(pKey,
                  ProfileGetInt(szSection, pKey->szKey,
                                CfgKeyDefault(pKey, pRecord), szPath),
                  pField);
      return MSG_OK;
    // The remaining integer kinds cannot fail: an absent key yields its default, which passes
    // through KeepInteger like a read value and so is capped or cut the same way.
    default:
      KeepInteger(pKey,
                  ProfileGetInt(szSection, pKey->szKey,
                                CfgKeyDefault(pKey, pRecord), szPath),
                  pField);
      return MSG_OK;
  }
}

int ReadCfgKeys(const char* szAccount, unsigned nMask, unsigned nWanted,
                void* pRecord, const char* szPath) {
  for (int i = 0; i < nCfgKeys; i++) {
    const CfgKey* pKey = &aCfgKeys[i];
    // Keeps settings rows when szAccount is null and account rows when it is given; a row of the
    // other sort would have its offset applied to the wrong record type.
    if ((pKey->szSection == NULL) != (szAccount != NULL)) continue;
    // ReadAccount passes CFG_KEY_DAY with 0 and so skips "TimeUsed" and "LogDate"; ReadAccountDay
    // passes it twice and gets just those two. A mask of 0 with 0 wanted lets every row through.
    if ((pKey->nFlags & nMask) != nWanted) continue;
    int nCode = ReadCfgKey(pKey, szAccount, pRecord, szPath);
    if (nCode != MSG_OK) return nCode;
  }
  return MSG_OK;
}
