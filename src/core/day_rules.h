// The rules of the day's-time mode ([Security] PerDay=1): an account's
// budget and allowed hours for a weekday, the logon plan, the tick verdict,
// the minutes to record. Pure functions: the moment is always passed in.
#ifndef TOLVEK_CORE_DAY_RULES_H
#define TOLVEK_CORE_DAY_RULES_H

#include <stddef.h>
#include <stdint.h>

#include "config/config.h"
#include "config/local_date.h"
#include "profile/profile.h"

// Days are counted as SYSTEMTIME counts them: 0 is Sunday, 6 Saturday
// (the slots and AccountDays are the configuration's, config/config.h).
#define DAY_MINUTES 1440     // the day's last moment, written "24:00"
#define DAY_MAX_PERIODS 8    // periods one value may hold; more is a fault
#define DAY_MAX_FAULTS 16    // faults one reading keeps
#define DAY_CLOCK_TEXT_SIZE 6                  // "HH:MM" and the NUL
#define DAY_NO_PERIOD (-1)   // no further allowed period today

// The second of the day of the moment: 0 at midnight, 86399 at 23:59:59.
int MomentSecondOfDay(const LocalMoment* pMoment);

// The keys of a slot: "TimeSunday" to "TimeSaturday" and "HoursSunday" to
// "HoursSaturday" for 0 to 6, "TimeAllowed" and "Hours" for DAY_EVERY;
// null for any other number (spelt once, in the key table's header).
const char* DayTimeKey(int nSlot);
const char* DayHoursKey(int nSlot);

// One allowed period: minutes of the day, from nStart up to but not
// including nEnd (an end written "19:30" lets 19:29:59 in, not 19:30:00).
struct DayPeriod {
  int nStart;
  int nEnd;
};

// The allowed hours of one day as the guard holds them. Decisions: a blank
// value counts as absent; the periods that read are the allowed hours and
// a value with none readable allows no hour; overlapping or touching
// periods count as their union; periods beyond the eighth are left out.
struct DayHours {
  int bLimited;   // 0: no value, every hour of the day is allowed
  int nPeriods;   // the union's periods, earliest first, never touching
  DayPeriod aPeriods[DAY_MAX_PERIODS];
};

// What a value of allowed hours holds that the guard does not read as
// written; the guard leaves such a period out, but for an overlap.
enum HoursFaultKind {
  HOURS_UNREADABLE = 0,  // not "HH:MM-HH:MM" (an empty part between commas too)
  HOURS_OUTSIDE_DAY = 1, // a time past 24:00, or a minute past 59
  HOURS_REVERSED = 2,    // the end is not after the start: reversed or empty
  HOURS_OVERLAP = 3,     // shares minutes with an earlier period (still counted)
  HOURS_TOO_MANY = 4     // a good period beyond DAY_MAX_PERIODS
};

struct HoursFault {
  int nKind;     // HoursFaultKind
  int nPart;     // which comma-separated part, 1 for the first
  int nOffset;   // where the part starts in the text, blanks left out
  int nLength;   // the part's length, blanks around it left out
};

struct HoursFaults {
  int nFaults;     // kept in aFaults, in the order of the text
  int nLost;       // found beyond DAY_MAX_FAULTS, not kept
  unsigned nKinds; // bit (1 << kind) set for every kind found
  HoursFault aFaults[DAY_MAX_FAULTS];
};

// Reads a value such as "16:00-19:30" or " 08:00-12:00 , 14:00-20:00".
// A time is H:MM or HH:MM; blanks may stand around a period and around its
// "-". pFaults may be null.
void ParseDayHours(const char* szText, DayHours* pHours, HoursFaults* pFaults);

// The slot whose key decides a weekday: the weekday's own when set (for the
// hours, a value not blank), else DAY_EVERY; DAY_EVERY for a weekday out of
// 0 to 6.
int DayTimeSlot(const AccountDays* pDays, int nWeekday);
int DayHoursSlot(const AccountDays* pDays, int nWeekday);
// The day's budget in minutes, and its allowed hours (pFaults may be null).
int DayBudget(const AccountDays* pDays, int nWeekday);
void DayHoursOf(const AccountDays* pDays, int nWeekday, DayHours* pHours,
                HoursFaults* pFaults);

// Results of a logon plan.
enum LogonPlanResult {
  PLAN_ADMITTED = 0,
  PLAN_SPENT = 1,         // less than a minute would be left: the day is spent
  PLAN_OUTSIDE_HOURS = 2  // the moment lies in no allowed period
};
// Which limit ends an admitted session; on a tie, the budget.
enum LogonPlanEnd {
  PLAN_END_BUDGET = 0,
  PLAN_END_PERIOD = 1
};

struct LogonPlan {
  int nResult;             // LogonPlanResult
  int nEndsBy;             // admitted: LogonPlanEnd
  int64_t nLengthSeconds;  // admitted: the session's length, at least 60
  int nNextStart;          // outside: the next period's start minute today,
                           // or DAY_NO_PERIOD
};

// A logon at nSecondOfDay with nBudget minutes for the day of which nUsed
// are spent (0 on a new day; below 0 counts as 0), within pHours (null: all
// day). A spent budget is found before the hours are looked at.
void PlanDayLogon(int nBudget, int nUsed, const DayHours* pHours,
                  int nSecondOfDay, LogonPlan* pPlan);
// The same for an account at a moment: its weekday's budget and hours.
void PlanAccountLogon(const AccountDays* pDays, int nUsedToday,
                      const LocalMoment* pMoment, LogonPlan* pPlan);

// A tick of a planned session is judged by JudgeSessionTick (core/rules.h)
// with the plan's length: the day's date is not looked at, so a session
// keeps its length past midnight.

// The used minutes to write during or at the end of a session: those
// at its logon (below 0 counts as 0) and the whole minutes elapsed; a clock
// moved back before the logon adds none and takes none back.
int DayMinutesToRecord(int nUsedAtLogon, int64_t nElapsedSeconds);

// Writes a minute of the day as "HH:MM" (1440 as "24:00") into szText
// (nSize bytes); empty for a minute out of 0 to 1440 or a buffer too small.
void FormatDayClock(int nMinute, char* szText, size_t nSize);

#endif
