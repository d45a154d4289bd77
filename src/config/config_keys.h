// The keys of "tolvek.ini" in one table: where each stands, how its value
// is read and kept, its default and bounds, and what a missing value
// means. The loaders read through it and the checker checks against it, so
// that a new key is one row here and its use. Portable.
#ifndef TOLVEK_CONFIG_KEYS_H
#define TOLVEK_CONFIG_KEYS_H

#include <stddef.h>

#define SECTION_COMMENT "Comment"
#define SECTION_SECURITY "Security"

#define KEY_AUTHOR "Author"
#define KEY_DATE "Date"
#define KEY_VERSION "Version"
#define KEY_TESTS "Tests"
#define KEY_TIME_WARNING "TimeWarning"
#define KEY_TIME_FOR_LOG "TimeForLog"
#define KEY_END_TIME "EndTime"
#define KEY_FORCE_TIME "ForceTime"
#define KEY_UNIVERSAL "Universal"
#define KEY_PASSWORD "Password"
#define KEY_TIME_ALLOWED "TimeAllowed"
#define KEY_TIME_USED "TimeUsed"
#define KEY_LOG_DATE "LogDate"
// The day's time.
#define KEY_PER_DAY "PerDay"
#define KEY_HOURS "Hours"
#define KEY_TIME_SUNDAY "TimeSunday"
#define KEY_TIME_MONDAY "TimeMonday"
#define KEY_TIME_TUESDAY "TimeTuesday"
#define KEY_TIME_WEDNESDAY "TimeWednesday"
#define KEY_TIME_THURSDAY "TimeThursday"
#define KEY_TIME_FRIDAY "TimeFriday"
#define KEY_TIME_SATURDAY "TimeSaturday"
#define KEY_HOURS_SUNDAY "HoursSunday"
#define KEY_HOURS_MONDAY "HoursMonday"
#define KEY_HOURS_TUESDAY "HoursTuesday"
#define KEY_HOURS_WEDNESDAY "HoursWednesday"
#define KEY_HOURS_THURSDAY "HoursThursday"
#define KEY_HOURS_FRIDAY "HoursFriday"
#define KEY_HOURS_SATURDAY "HoursSaturday"

// How a value is read and kept in its field.
enum CfgKind {
  CFG_KIND_FIRST_WORD,  // text up to its first word (ReadFirstWord); missing
                        // when it holds none
  CFG_KIND_INT16,       // integer, its low 16 bits in an int16_t
  CFG_KIND_UINT16,      // integer, its low 16 bits in a uint16_t
  CFG_KIND_MS16,        // seconds: the product by 1000, in 32-bit unsigned
                        // arithmetic, kept to its low 16 bits in a uint16_t
  CFG_KIND_CAPPED,      // integer held to nMin..nMax in a uint16_t: below
                        // nMin is nMin, above nMax is nMax, never a wrap
  CFG_KIND_TEXT,        // the whole value, cut to its field; missing only
                        // when the key is absent
  CFG_KIND_MINUTES,     // integer, as a double
  CFG_KIND_FLAG,        // integer: 1 sets the int field, anything else
                        // (absent included) clears it
  CFG_KIND_DAY_MINUTES, // integer: the minutes of the weekday slot nMin of
                        // the account's days, noted as set when present
  CFG_KIND_DAY_HOURS    // text, the allowed hours of the weekday slot nMin
                        // of the account's days; absent is empty
};

// What the guard and the checker make of a key, besides its kind.
#define CFG_KEY_OPTIONAL 1u  // absent is the ordinary case, not worth a word
#define CFG_KEY_TYPED 2u     // typed at the logon: a changed byte locks out
#define CFG_KEY_DAY 4u       // the account's day, written back by the guard:
                             // read and written by the account store alone
#define CFG_KEY_PER_DAY 8u   // read always, used only in the day's time

// One key. The integer kinds take nDefault when the key is absent or not
// a whole number; a default that is another key's value names that key in
// szDefaultKey instead, a key of the same section read before it, whose
// value as kept in the record is then the default (so the minutes of a
// weekday would name KEY_TIME_ALLOWED). The text kinds have no default:
// a missing value fails the load with nMissingCode.
typedef struct CfgKey {
  const char* szSection;     // SECTION_...; null: each account's own section
  const char* szKey;
  int nKind;                 // CFG_KIND_...
  int nDefault;
  const char* szDefaultKey;  // null, or the key whose value is the default
  int nMin, nMax;            // CFG_KIND_CAPPED: the range kept; the day
                             // kinds: nMin is the weekday slot
  int nMissingCode;          // MessageCode of a missing text, else 0
  unsigned nFlags;           // CFG_KEY_...
  size_t nOffset;            // its field in GuardConfig (settings) or
  size_t nSize;              // UserAccount (accounts), and the field's size
} CfgKey;

// The rows in the order the loaders read them, which decides the code of a
// file with several faults: "Comment", then "Security", then an account's
// keys. The account store reads the day's rows after the account's others,
// so they stand last.
extern const CfgKey aCfgKeys[];
extern const int nCfgKeys;

// The row of szKey in szSection (null: an account's), or null.
const CfgKey* FindCfgKey(const char* szSection, const char* szKey);

// The default of an integer row for the record being filled.
int CfgKeyDefault(const CfgKey* pKey, const void* pRecord);

// The value that an integer row's field holds in pRecord.
long CfgKeyStored(const CfgKey* pKey, const void* pRecord);

// Reads one row's value from the file into its field of pRecord, from the
// section of szAccount for an account's row: 0, or the row's code.
int ReadCfgKey(const CfgKey* pKey, const char* szAccount, void* pRecord,
               const char* szPath);

// Reads, in the table's order, the rows of the settings (szAccount null)
// or of the account szAccount whose flags masked with nMask equal nWanted,
// and stops at the first that fails: 0, or its code.
int ReadCfgKeys(const char* szAccount, unsigned nMask, unsigned nWanted,
                void* pRecord, const char* szPath);

// Copies szSrc into szDst (nSize bytes), cut to fit and always terminated.
void CfgCopyText(char* szDst, const char* szSrc, size_t nSize);

#endif
