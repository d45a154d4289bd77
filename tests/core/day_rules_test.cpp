// The day's-time rules: the weekday keys, reading allowed hours, choosing a
// weekday's values, the logon plan, the tick verdicts, a session across
// midnight, the minutes to record and left, and the "HH:MM" of a minute.
#include "core/day_rules.h"
#include "core/rules.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Start and end as minutes of the day, so 16:00-19:30 is {960, 1170}. As a vector of pairs it has
// == and a readable printout in a failed EXPECT_EQ.
typedef std::vector<std::pair<int, int>> Periods;

// Seconds since midnight, the unit the logon plan takes, while periods and next starts are in
// minutes. At(19, 29, 0) is 68400 + 1740 = 70140. Nothing is range-checked.
constexpr int At(int nHour, int nMinute, int nSecond) {
  return nHour * 3600 + nMinute * 60 + nSecond;
}

// Copies just the first nPeriods entries, so whatever the array holds behind them, such as the
// 0xAB filling used below, plays no part in a comparison.
Periods PeriodsOf(const DayHours& hours) {
  Periods list;
  for (int i = 0; i < hours.nPeriods; i++)
    list.push_back({hours.aPeriods[i].nStart, hours.aPeriods[i].nEnd});
  return list;
}

// Slots 0 to 6 follow the weekday number with Sunday as 0, and DAY_EVERY is the slot of the keys
// without a weekday.
TEST(DayKeys, EachSlotHasItsTwoKeys) {
  const struct {
    int nSlot;
    const char* szTime;
    const char* szHours;
  } aCases[] = {
      {0, "TimeSunday", "HoursSunday"},
      {1, "TimeMonday", "HoursMonday"},
      {2, "TimeTuesday", "HoursTuesday"},
      {3, "TimeWednesday", "HoursWednesday"},
      {4, "TimeThursday", "HoursThursday"},
      {5, "TimeFriday", "HoursFriday"},
      {6, "TimeSaturday", "HoursSaturday"},
      {DAY_EVERY, "TimeAllowed", "Hours"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nSlot);
    EXPECT_STREQ(DayTimeKey(c.nSlot), c.szTime);
    EXPECT_STREQ(DayHoursKey(c.nSlot), c.szHours);
  }
  // DAY_SLOTS is one past the last slot. Both ends must give null, not a read outside a key table.
  EXPECT_EQ(DayTimeKey(-1), nullptr);
  EXPECT_EQ(DayTimeKey(DAY_SLOTS), nullptr);
  EXPECT_EQ(DayHoursKey(-1), nullptr);
  EXPECT_EQ(DayHoursKey(DAY_SLOTS), nullptr);
}

// The initialisers run year, month, day, weekday, hour, minute, second. 19:29:00 gives 19 * 3600 +
// 29 * 60 = 70140, and the last second of a day is 86399, not 86400.
TEST(DayMoment, SecondOfTheDay) {
  LocalMoment moment = {2026, 12, 28, 1, 0, 0, 0};
  EXPECT_EQ(MomentSecondOfDay(&moment), 0);
  moment = {2026, 12, 28, 1, 19, 29, 0};
  EXPECT_EQ(MomentSecondOfDay(&moment), 70140);
  moment = {2026, 12, 31, 4, 23, 59, 59};
  EXPECT_EQ(MomentSecondOfDay(&moment), 86399);
}

// A comparable copy of HoursFault. nPart counts from 1, while nOffset counts characters from 0 in
// the whole text and points past leading blanks. In "25:00-26:00, x ,10:00-09:00" the x is part 2
// at offset 13 with length 1.
struct Fault {
  int nKind;
  int nPart;
  int nOffset;
  int nLength;
  bool operator==(const Fault& o) const {
    return nKind == o.nKind && nPart == o.nPart && nOffset == o.nOffset &&
           nLength == o.nLength;
  }
};

// GoogleTest picks this up to print a fault in a failure message; without it the message would
// show raw bytes.
std::ostream& operator<<(std::ostream& out, const Fault& f) {
  return out << "{kind " << f.nKind << ", part " << f.nPart << ", at "
             << f.nOffset << ", length " << f.nLength << "}";
}

// bLimited tells two empty lists apart: 0 with no periods allows every hour, 1 with no periods
// allows none. A text that is present but unreadable must therefore give 1, or a typing error
// would open the whole day.
struct HoursCase {
  std::string sText;
  int bLimited;
  Periods periods;            // as the guard holds them
  std::vector<Fault> faults;  // as the checker gets them
};

// Nine good periods of an hour, every other hour from midnight; each part
// with its comma takes 12 characters.
std::string NineHours() {
  std::string sText;
  // Hours 0, 2, ... 16 make nine parts. The first has no comma, so it takes 11 characters, and the
  // ninth part starts at 8 * 12 = 96, the offset expected in its HOURS_TOO_MANY fault.
  for (int nHour = 0; nHour <= 16; nHour += 2) {
    char szPart[16];
    snprintf(szPart, sizeof szPart, "%s%02d:00-%02d:00",
             sText.empty() ? "" : ",", nHour, nHour + 1);
    sText += szPart;
  }
  return sText;
}

// The first eight periods of NineHours() in minutes. The ninth, 16:00-17:00, is missing because it
// finds no place left.
const Periods kEightHours = {{0, 60},    {120, 180}, {240, 300}, {360, 420},
                             {480, 540}, {600, 660}, {720, 780}, {840, 900}};

// A bad part is dropped and the good ones around it still count, except in the overlap rows, where
// the part at fault is merged. The overlap is charged to the part written later, even when it
// starts earlier: in "10:00-11:00,08:00-20:00" that is part 2. In the row that begins with "x,",
// substr(0, 95) keeps eight parts, as 8 * 12 - 1 = 95, and the unreadable x must not push the
// eighth one out.
TEST(DayHoursReading, PeriodsAndFaults) {
  const HoursCase aCases[] = {
      {"16:00-19:30", 1, {{960, 1170}}, {}},
      {"08:00-12:00,14:00-20:00", 1, {{480, 720}, {840, 1200}}, {}},
      {" 08:00 - 12:00 ,\t14:00-20:00 ", 1, {{480, 720}, {840, 1200}}, {}},
      {"8:05-9:30", 1, {{485, 570}}, {}},
      {"20:00-24:00", 1, {{1200, 1440}}, {}},
      {"00:00-24:00", 1, {{0, 1440}}, {}},
      // Written out of order: held earliest first.
      {"14:00-16:00,08:00-09:00", 1, {{480, 540}, {840, 960}}, {}},
      // Touching periods are one, and no fault.
      {"08:00-12:00,12:00-14:00", 1, {{480, 840}}, {}},
      // Nothing, or only blanks: no limit.
      {"", 0, {}, {}},
      {" \t ", 0, {}, {}},
      {"19:30-18:00", 1, {}, {{HOURS_REVERSED, 1, 0, 11}}},
      {"12:00-12:00", 1, {}, {{HOURS_REVERSED, 1, 0, 11}}},
      {"24:00-24:00", 1, {}, {{HOURS_REVERSED, 1, 0, 11}}},
      {"08:00-12:00,25:00-26:00", 1, {{480, 720}},
       {{HOURS_OUTSIDE_DAY, 2, 12, 11}}},
      {"20:00-24:30", 1, {}, {{HOURS_OUTSIDE_DAY, 1, 0, 11}}},
      {"12:60-13:00", 1, {}, {{HOURS_OUTSIDE_DAY, 1, 0, 11}}},
      {"garbage", 1, {}, {{HOURS_UNREADABLE, 1, 0, 7}}},
      {"8h-12h", 1, {}, {{HOURS_UNREADABLE, 1, 0, 6}}},
      {"123:00-13:00", 1, {}, {{HOURS_UNREADABLE, 1, 0, 12}}},
      {"8:5-9:00", 1, {}, {{HOURS_UNREADABLE, 1, 0, 8}}},
      {"-08:00-12:00", 1, {}, {{HOURS_UNREADABLE, 1, 0, 12}}},
      {"08:00-12:00 ; matin", 1, {}, {{HOURS_UNREADABLE, 1, 0, 19}}},
      {"08:00-12:00;14:00-16:00", 1, {}, {{HOURS_UNREADABLE, 1, 0, 23}}},
      {"08:00-12:00 14:00-16:00", 1, {}, {{HOURS_UNREADABLE, 1, 0, 23}}},
      // An empty part between commas.
      {"08:00-12:00,", 1, {{480, 720}}, {{HOURS_UNREADABLE, 2, 12, 0}}},
      // Overlapping periods count as their union.
      {"08:00-12:00,11:00-13:00", 1, {{480, 780}},
       {{HOURS_OVERLAP, 2, 12, 11}}},
      {"10:00-11:00,08:00-20:00", 1, {{480, 1200}},
       {{HOURS_OVERLAP, 2, 12, 11}}},
      {NineHours(), 1, kEightHours, {{HOURS_TOO_MANY, 9, 96, 11}}},
      // A part that does not read takes no place among the eight.
      {"x," + NineHours().substr(0, 95), 1, kEightHours,
       {{HOURS_UNREADABLE, 1, 0, 1}}},
      {"25:00-26:00, x ,10:00-09:00", 1, {},
       {{HOURS_OUTSIDE_DAY, 1, 0, 11},
        {HOURS_UNREADABLE, 2, 13, 1},
        {HOURS_REVERSED, 3, 16, 11}}},
  };
  for (const HoursCase& c : aCases) {
    SCOPED_TRACE("\"" + c.sText + "\"");
    DayHours hours;
    HoursFaults faults;
    // Filled with a non-zero pattern so that a field the parser forgets to set does not pass by
    // happening to be 0.
    memset(&hours, 0xAB, sizeof hours);
    memset(&faults, 0xAB, sizeof faults);
    ParseDayHours(c.sText.c_str(), &hours, &faults);
    EXPECT_EQ(hours.bLimited, c.bLimited);
    EXPECT_EQ(PeriodsOf(hours), c.periods);
    std::vector<Fault> found;
    unsigned nKinds = 0;
    for (int i = 0; i < faults.nFaults; i++) {
      const HoursFault& f = faults.aFaults[i];
      found.push_back({f.nKind, f.nPart, f.nOffset, f.nLength});
    }
    // nKinds has one bit per kind of fault, so the expected mask is built from the expected list;
    // two faults of one kind would set the same bit once.
    for (const Fault& f : c.faults) nKinds |= 1u << f.nKind;
    EXPECT_EQ(found, c.faults);
    EXPECT_EQ(faults.nKinds, nKinds);
    EXPECT_EQ(faults.nLost, 0);
    // The guard reads without the faults and holds the same hours.
    DayHours guard;
    // Null for the faults must be accepted, and asking for them must not change the hours that are
    // read.
    ParseDayHours(c.sText.c_str(), &guard, nullptr);
    EXPECT_EQ(guard.bLimited, c.bLimited);
    EXPECT_EQ(PeriodsOf(guard), c.periods);
  }
}

TEST(DayHoursReading, FaultsBeyondTheRecordAreCounted) {
  std::string sText = "x";
  // One "x" is there already and the loop adds DAY_MAX_FAULTS + 1 more, which makes two unreadable
  // parts more than the record can hold.
  for (int i = 1; i < DAY_MAX_FAULTS + 2; i++) sText += ",x";
  DayHours hours;
  HoursFaults faults;
  ParseDayHours(sText.c_str(), &hours, &faults);
  EXPECT_EQ(faults.nFaults, DAY_MAX_FAULTS);
  EXPECT_EQ(faults.nLost, 2);
  // The record keeps the earliest faults: its last entry is part DAY_MAX_FAULTS, and the two parts
  // after it are just counted in nLost.
  EXPECT_EQ(faults.aFaults[DAY_MAX_FAULTS - 1].nPart, DAY_MAX_FAULTS);
  EXPECT_EQ(faults.nKinds, 1u << HOURS_UNREADABLE);
  EXPECT_EQ(hours.bLimited, 1);
  EXPECT_EQ(hours.nPeriods, 0);
}

// Replaces the slot's text, so "" clears it. snprintf cuts a text that is too long for the slot
// and still ends it with a null.
void SetHours(AccountDays* pDays, int nSlot, const char* szText) {
  snprintf(pDays->aszHours[nSlot], DAY_HOURS_TEXT_SIZE, "%s", szText);
}

// TimeAllowed 60 and Hours 16:00-19:30; Monday has its own minutes and
// hours, Saturday 0 minutes; Sunday's minutes are not set (whatever the
// slot holds), Tuesday's hours are blank, Wednesday's do not read.
AccountDays Week() {
  AccountDays days;
  // Zeroing leaves the flags off and the hours empty, so a slot counts as set only through the
  // lines below. It also supplies Saturday's 0 minutes.
  memset(&days, 0, sizeof days);
  days.anMinutes[DAY_EVERY] = 60;
  // Stored without its abMinutesSet flag. If the 45 turned up as Sunday's budget, the flag would
  // have been ignored.
  days.anMinutes[0] = 45;
  days.anMinutes[1] = 90;
  days.abMinutesSet[1] = 1;
  // The flag with 0 minutes makes 0 a real budget for Saturday; testing the minutes for non-zero
  // instead would wrongly give the 60 of DAY_EVERY.
  days.abMinutesSet[6] = 1;
  SetHours(&days, DAY_EVERY, "16:00-19:30");
  SetHours(&days, 1, "08:00-12:00");
  SetHours(&days, 2, "  \t");
  SetHours(&days, 3, "x");
  return days;
}

// Minutes and hours are chosen apart from each other: minutes by their flag, hours by whether the
// text holds more than blanks. Wednesday thus takes the 60 minutes of DAY_EVERY but stays with its
// own unreadable hours, which allow nothing. Weekdays outside 0 to 6, here 7 and -1, fall back to
// DAY_EVERY and must not index the arrays.
TEST(DayChoice, TheWeekdaysKeyWhenSetElseTheEveryDayOne) {
  const struct {
    int nWeekday;
    int nTimeSlot;
    int nBudget;
    int nHoursSlot;
    int bLimited;
    Periods periods;
  } aCases[] = {
      {0, DAY_EVERY, 60, DAY_EVERY, 1, {{960, 1170}}},
      {1, 1, 90, 1, 1, {{480, 720}}},
      {2, DAY_EVERY, 60, DAY_EVERY, 1, {{960, 1170}}},
      {3, DAY_EVERY, 60, 3, 1, {}},
      {6, 6, 0, DAY_EVERY, 1, {{960, 1170}}},
      {7, DAY_EVERY, 60, DAY_EVERY, 1, {{960, 1170}}},
      {-1, DAY_EVERY, 60, DAY_EVERY, 1, {{960, 1170}}},
  };
  AccountDays days = Week();
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nWeekday);
    EXPECT_EQ(DayTimeSlot(&days, c.nWeekday), c.nTimeSlot);
    EXPECT_EQ(DayBudget(&days, c.nWeekday), c.nBudget);
    EXPECT_EQ(DayHoursSlot(&days, c.nWeekday), c.nHoursSlot);
    DayHours hours;
    HoursFaults faults;
    DayHoursOf(&days, c.nWeekday, &hours, &faults);
    EXPECT_EQ(hours.bLimited, c.bLimited);
    EXPECT_EQ(PeriodsOf(hours), c.periods);
  }
  // Without any hours key every hour is allowed.
  SetHours(&days, DAY_EVERY, "");
  DayHours hours;
  // Tuesday's own text is blank and the fallback is now empty too, so no limit is left.
  DayHoursOf(&days, 2, &hours, nullptr);
  EXPECT_EQ(hours.bLimited, 0);
}

// nSecond is a second of the day, nLength is in seconds and nNextStart is a minute of the day.
// nEndsBy and nLength are compared for admitted rows alone, so the zeros in the other rows are
// fillers.
struct PlanCase {
  const char* szName;
  int nBudget;
  int nUsed;
  const char* szHours;  // null: no hours at all
  int nSecond;
  int nResult;
  int nEndsBy;
  // 64 bits are needed: a budget of INT_MAX minutes is 2147483647 * 60 = 128849018820 seconds.
  int64_t nLength;
  int nNextStart;
};

// The budget is looked at first, then the hours, and an admitted session gets the shorter of the
// two remainders, with a tie named after the budget. At 18:00 with 120 minutes and hours to 19:30,
// 5400 s beats 7200 s, so the period ends it. Less than a full minute before the period's end
// counts as spent: 19:29:00 leaves 60 s and is admitted, 19:29:01 leaves 59 s and is not. A
// period's end is already outside it.
TEST(DayLogonPlan, Table) {
  const int kOut = PLAN_OUTSIDE_HOURS;
  const int kNone = DAY_NO_PERIOD;
  const PlanCase aCases[] = {
      {"all day, minutes left", 60, 20, nullptr, At(10, 0, 0), PLAN_ADMITTED,
       PLAN_END_BUDGET, 2400, kNone},
      {"an empty value is no limit", 60, 0, "", At(3, 0, 0), PLAN_ADMITTED,
       PLAN_END_BUDGET, 3600, kNone},
      {"one minute left", 60, 59, nullptr, At(10, 0, 0), PLAN_ADMITTED,
       PLAN_END_BUDGET, 60, kNone},
      {"spent budget", 60, 60, nullptr, At(10, 0, 0), PLAN_SPENT, 0, 0, kNone},
      {"more than spent", 60, 75, nullptr, At(10, 0, 0), PLAN_SPENT, 0, 0,
       kNone},
      {"budget 0", 0, 0, nullptr, At(10, 0, 0), PLAN_SPENT, 0, 0, kNone},
      {"negative budget", -5, 0, nullptr, At(10, 0, 0), PLAN_SPENT, 0, 0,
       kNone},
      {"negative used counts as 0", 30, -10, nullptr, At(10, 0, 0),
       PLAN_ADMITTED, PLAN_END_BUDGET, 1800, kNone},
      {"largest budget", INT_MAX, 0, nullptr, At(10, 0, 0), PLAN_ADMITTED,
       PLAN_END_BUDGET, 128849018820LL, kNone},
      {"period ends before the budget", 120, 0, "16:00-19:30", At(18, 0, 0),
       PLAN_ADMITTED, PLAN_END_PERIOD, 5400, kNone},
      {"budget ends before the period", 30, 0, "16:00-19:30", At(16, 0, 0),
       PLAN_ADMITTED, PLAN_END_BUDGET, 1800, kNone},
      {"a tie goes to the budget", 30, 0, "16:00-19:30", At(19, 0, 0),
       PLAN_ADMITTED, PLAN_END_BUDGET, 1800, kNone},
      {"a minute before the end", 120, 0, "16:00-19:30", At(19, 29, 0),
       PLAN_ADMITTED, PLAN_END_PERIOD, 60, kNone},
      {"59 s before the end", 120, 0, "16:00-19:30", At(19, 29, 1),
       PLAN_SPENT, 0, 0, kNone},
      {"at the end", 120, 0, "16:00-19:30", At(19, 30, 0), kOut, 0, 0, kNone},
      {"a second before the start", 120, 0, "16:00-19:30", At(15, 59, 59),
       kOut, 0, 0, 960},
      {"spent, found before the hours", 30, 30, "16:00-19:30", At(10, 0, 0),
       PLAN_SPENT, 0, 0, kNone},
      {"between two periods", 120, 0, "08:00-12:00,14:00-20:00",
       At(12, 30, 0), kOut, 0, 0, 840},
      {"before the first", 120, 0, "08:00-12:00,14:00-20:00", At(7, 0, 0),
       kOut, 0, 0, 480},
      {"after the last", 120, 0, "08:00-12:00,14:00-20:00", At(20, 0, 0),
       kOut, 0, 0, kNone},
      {"the union of touching periods", 600, 0, "08:00-12:00,12:00-14:00",
       At(11, 0, 0), PLAN_ADMITTED, PLAN_END_PERIOD, 10800, kNone},
      {"no period reads", 60, 0, "garbage", At(10, 0, 0), kOut, 0, 0, kNone},
      {"a minute before midnight", 60, 0, "20:00-24:00", At(23, 59, 0),
       PLAN_ADMITTED, PLAN_END_PERIOD, 60, kNone},
      {"59 s before midnight", 60, 0, "20:00-24:00", At(23, 59, 1),
       PLAN_SPENT, 0, 0, kNone},
      {"all day, runs past midnight", 60, 20, nullptr, At(23, 50, 0),
       PLAN_ADMITTED, PLAN_END_BUDGET, 2400, kNone},
      {"at midnight", 60, 0, "00:00-08:00", At(0, 0, 0), PLAN_ADMITTED,
       PLAN_END_BUDGET, 3600, kNone},
  };
  for (const PlanCase& c : aCases) {
    SCOPED_TRACE(c.szName);
    DayHours hours;
    const DayHours* pHours = nullptr;
    // Null skips the parser and hands over no hours at all; "" goes through the parser and must
    // come out just as unlimited.
    if (c.szHours != nullptr) {
      ParseDayHours(c.szHours, &hours, nullptr);
      pHours = &hours;
    }
    LogonPlan plan;
    memset(&plan, 0xAB, sizeof plan);
    PlanDayLogon(c.nBudget, c.nUsed, pHours, c.nSecond, &plan);
    EXPECT_EQ(plan.nResult, c.nResult);
    // Checked for every result: it is a later start on the same day when the logon is outside the
    // hours, else DAY_NO_PERIOD. After the last period it does not look ahead to tomorrow.
    EXPECT_EQ(plan.nNextStart, c.nNextStart);
    if (c.nResult == PLAN_ADMITTED) {
      EXPECT_EQ(plan.nEndsBy, c.nEndsBy);
      EXPECT_EQ(plan.nLengthSeconds, c.nLength);
    }
  }
}

// Every row logs on at 10:00 with 30 minutes used. Monday has 90 - 30 = 60 minutes left, less than
// the two hours to 12:00, so 3600 s by the budget. Saturday is outside its hours as well, but the
// spent budget is found first and no next start is given.
TEST(DayLogonPlan, AnAccountAtAMomentUsesItsWeekday) {
  const struct {
    int nWeekday;
    int nResult;
    int64_t nLength;
    int nNextStart;
  } aCases[] = {
      // Monday: 90 minutes, 30 used, 08:00-12:00.
      {1, PLAN_ADMITTED, 3600, DAY_NO_PERIOD},
      // Sunday: the every-day hours, 16:00-19:30.
      {0, PLAN_OUTSIDE_HOURS, 0, 960},
      // Wednesday: hours that do not read allow none.
      {3, PLAN_OUTSIDE_HOURS, 0, DAY_NO_PERIOD},
      // Saturday: 0 minutes.
      {6, PLAN_SPENT, 0, DAY_NO_PERIOD},
  };
  AccountDays days = Week();
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nWeekday);
    // 27 December 2026 is a Sunday, so adding the weekday keeps date and weekday in step.
    LocalMoment moment = {2026, 12, 27 + c.nWeekday, c.nWeekday, 10, 0, 0};
    LogonPlan plan;
    PlanAccountLogon(&days, 30, &moment, &plan);
    EXPECT_EQ(plan.nResult, c.nResult);
    EXPECT_EQ(plan.nNextStart, c.nNextStart);
    if (c.nResult == PLAN_ADMITTED) {
      EXPECT_EQ(plan.nEndsBy, PLAN_END_BUDGET);
      EXPECT_EQ(plan.nLengthSeconds, c.nLength);
    }
  }
}

// Length and elapsed time are in seconds, the warning margin in minutes.
struct TickCase {
  int64_t nLength;
  int nWarning;
  int64_t nElapsed;
  int nVerdict;
};

// Both limits are strict. With 1800 s and a margin of 3 minutes the warning limit is 1800 - 180 =
// 1620: second 1620 is still idle and 1621 warns; second 1800 still warns and 1801 is time up. A
// margin of 31 minutes puts the limit at -60, so second 0 already warns. A margin of -5 puts it at
// 2100, after the end, so time up comes first.
TEST(DayTick, VerdictsAtTheExactSeconds) {
  const TickCase aCases[] = {
      // The default mode, TimeAllowed 30 and TimeWarning 3: the session
      // clock's verdicts.
      {1800, 3, 0, TICK_IDLE},
      {1800, 3, 1619, TICK_IDLE},
      {1800, 3, 1620, TICK_IDLE},
      {1800, 3, 1621, TICK_WARN},
      {1800, 3, 1800, TICK_WARN},
      {1800, 3, 1801, TICK_TIME_UP},
      {1800, 3, 5000, TICK_TIME_UP},
      {1800, 3, -100, TICK_IDLE},  // a clock moved back
      // A margin as long as the session warns from the first second; a
      // longer one at once; a negative one never.
      {1800, 30, 0, TICK_IDLE},
      {1800, 30, 1, TICK_WARN},
      {1800, 31, 0, TICK_WARN},
      {1800, -5, 1800, TICK_IDLE},
      {1800, -5, 1801, TICK_TIME_UP},
      // TimeAllowed 0: a warning at once, time up at the first second.
      {0, 3, 0, TICK_WARN},
      {0, 3, 1, TICK_TIME_UP},
      // Lengths that the logon plan gives: the period's end at 90 minutes,
      // a session exactly as long as the margin, one shorter.
      {5400, 3, 5220, TICK_IDLE},
      {5400, 3, 5221, TICK_WARN},
      {5400, 3, 5400, TICK_WARN},
      {5400, 3, 5401, TICK_TIME_UP},
      {180, 3, 0, TICK_IDLE},
      {180, 3, 1, TICK_WARN},
      {60, 3, 0, TICK_WARN},
      {60, 3, 60, TICK_WARN},
      {60, 3, 61, TICK_TIME_UP},
  };
  for (const TickCase& c : aCases) {
    SCOPED_TRACE(testing::Message() << "length " << c.nLength << ", margin "
                                    << c.nWarning << ", elapsed "
                                    << c.nElapsed);
    EXPECT_EQ(JudgeSessionTick((double)(c.nLength), (int16_t)(c.nWarning), (double)(c.nElapsed)), c.nVerdict);
  }
}

// The session clock of the default mode, in its own double arithmetic.
int DefaultModeVerdict(double dAllowed, double dWarning, double dElapsed) {
  // Time up has to be tested first: with a margin of 0 or more, a session past its end is past its
  // warning limit too and would otherwise just warn.
  if (dAllowed * 60.0 - dElapsed < 0.0) return TICK_TIME_UP;
  if ((dAllowed - dWarning) * 60.0 - dElapsed < 0.0) return TICK_WARN;
  return TICK_IDLE;
}

TEST(DayTick, TimeAllowedTimesSixtyGivesTheDefaultModesFormula) {
  const int anAllowed[] = {-1, 0, 1, 2, 30};
  const int anWarning[] = {-5, -1, 0, 1, 3, 30, 31};
  for (int nAllowed : anAllowed) {
    for (int nWarning : anWarning) {
      // Runs from just before the start to 62 seconds past the end, so both sides of the time-up
      // limit are met for budgets of 0 or more. The extra seconds also give the budget of -1 a few
      // steps to run, from -2 to 2.
      for (int nElapsed = -2; nElapsed <= nAllowed * 60 + 62; nElapsed++) {
        SCOPED_TRACE(testing::Message() << "allowed " << nAllowed
                                        << ", margin " << nWarning
                                        << ", elapsed " << nElapsed);
        // ASSERT leaves the test at the first mismatch; one wrong formula would otherwise report a
        // failure for a great many seconds.
        ASSERT_EQ(JudgeSessionTick((double)((int64_t)nAllowed * 60), (int16_t)(nWarning), (double)(nElapsed)),
                  DefaultModeVerdict(nAllowed, nWarning, nElapsed));
      }
    }
  }
}

// Monday 23:50 to Tuesday: the session keeps the length planned on Monday,
// and its minutes are counted with Monday's used ones.
TEST(DayTick, ADayChangeDuringASessionKeepsItsLength) {
  AccountDays days;
  memset(&days, 0, sizeof days);
  days.anMinutes[DAY_EVERY] = 30;
  days.anMinutes[1] = 60;
  days.abMinutesSet[1] = 1;
  // Tuesday's 10 minutes are fewer than the 20 already used, so a budget chosen anew at midnight
  // would show at once as a changed verdict.
  days.anMinutes[2] = 10;
  days.abMinutesSet[2] = 1;
  LocalMoment monday = {2026, 12, 28, 1, 23, 50, 0};
  LogonPlan plan;
  PlanAccountLogon(&days, 20, &monday, &plan);
  // The ticks below depend on this plan: 60 - 20 = 40 minutes, or 2400 s. No hours are set, so
  // midnight does not cut it short.
  ASSERT_EQ(plan.nResult, PLAN_ADMITTED);
  ASSERT_EQ(plan.nLengthSeconds, 2400);
  const struct {
    int64_t nElapsed;  // 600 is Tuesday 00:00:00
    int nVerdict;
    int nRecord;
    int nLeft;
  } aTicks[] = {
      {600, TICK_IDLE, 30, 30},
      {601, TICK_IDLE, 30, 29},  // Tuesday's 10 minutes play no part
      {2220, TICK_IDLE, 57, 3},
      {2221, TICK_WARN, 57, 2},
      {2400, TICK_WARN, 60, 0},
      {2401, TICK_TIME_UP, 60, 0},
  };
  for (const auto& t : aTicks) {
    SCOPED_TRACE(t.nElapsed);
    EXPECT_EQ(JudgeSessionTick((double)(plan.nLengthSeconds), (int16_t)(3), (double)(t.nElapsed)), t.nVerdict);
    // The used minutes are those from before the logon, and the elapsed time is counted from the
    // logon, not from the last tick. At 2221 s that is 20 + 37 = 57 minutes to record, with 179 s
    // left shown as 2.
    EXPECT_EQ(DayMinutesToRecord(20, t.nElapsed), t.nRecord);
    EXPECT_EQ(MinutesLeft((double)plan.nLengthSeconds, t.nElapsed), t.nLeft);
  }
  // Allowed hours end at midnight: Tuesday's from 00:00 do not extend them.
  SetHours(&days, 1, "20:00-24:00");
  SetHours(&days, 2, "00:00-08:00");
  // With nothing used the budget would allow 3600 s, but Monday's period has 600 s to run. The
  // warning limit moves with it to 600 - 180 = 420.
  PlanAccountLogon(&days, 0, &monday, &plan);
  ASSERT_EQ(plan.nResult, PLAN_ADMITTED);
  EXPECT_EQ(plan.nEndsBy, PLAN_END_PERIOD);
  EXPECT_EQ(plan.nLengthSeconds, 600);
  EXPECT_EQ(JudgeSessionTick((double)(plan.nLengthSeconds), (int16_t)(3), (double)(420)), TICK_IDLE);
  EXPECT_EQ(JudgeSessionTick((double)(plan.nLengthSeconds), (int16_t)(3), (double)(421)), TICK_WARN);
  EXPECT_EQ(JudgeSessionTick((double)(plan.nLengthSeconds), (int16_t)(3), (double)(601)), TICK_TIME_UP);
  EXPECT_EQ(DayMinutesToRecord(0, 601), 10);
}

// Whole minutes of the elapsed time are added to the used ones: 1801 s is 30, and 20 + 30 = 50. A
// clock that moved back adds nothing and takes nothing away, negative used minutes count as 0, and
// the sum stops at INT_MAX instead of overflowing.
TEST(DayMinutes, ToRecord) {
  const struct {
    int nUsed;
    int64_t nElapsed;
    int nExpected;
  } aCases[] = {
      {0, 0, 0},       {0, 59, 0},           {0, 60, 1},
      {0, 119, 1},     {0, 120, 2},          {20, 1801, 50},
      {10, 2400, 50},  {20, -30, 20},        {20, -3600, 20},
      {-5, 600, 10},   {INT_MAX, 600, INT_MAX},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nUsed << " + " << c.nElapsed << " s");
    EXPECT_EQ(DayMinutesToRecord(c.nUsed, c.nElapsed), c.nExpected);
  }
}

// The remainder is cut towards zero, not rounded down: 1739 s shows 28, and 59 s over the end
// still shows 0, with -1 coming at a full minute over. Neither end is clamped, so a clock moved
// back by 60 s shows 31 minutes of a 30-minute session.
TEST(DayMinutes, LeftAsTheSupervisorShowsThem) {
  const struct {
    int64_t nLength;
    int64_t nElapsed;
    int nExpected;
  } aCases[] = {
      {1800, 61, 28},   {1800, 1800, 0},  {1800, 1801, 0},
      {1800, 1859, 0},  {1800, 1860, -1}, {1800, 1921, -2},
      {60, 0, 1},       {5400, 0, 90},    {1800, -60, 31},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nLength << " - " << c.nElapsed);
    EXPECT_EQ(MinutesLeft((double)c.nLength, c.nElapsed), c.nExpected);
  }
}

// Minute 1440 is valid and gives "24:00", which the end of a period needs; as "00:00" it would
// look like the start of the day. Values outside 0 to 1440 give an empty text.
TEST(DayClock, MinuteAsHoursAndMinutes) {
  const struct {
    int nMinute;
    const char* szExpected;
  } aCases[] = {
      {0, "00:00"},  {485, "08:05"}, {840, "14:00"}, {1439, "23:59"},
      {1440, "24:00"}, {-1, ""},     {1441, ""},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nMinute);
    // The two spare bytes lie beyond the size passed on, and the first of them must still be '#'
    // after the call.
    char szText[DAY_CLOCK_TEXT_SIZE + 2];
    memset(szText, '#', sizeof szText);
    FormatDayClock(c.nMinute, szText, DAY_CLOCK_TEXT_SIZE);
    EXPECT_STREQ(szText, c.szExpected);
    EXPECT_EQ(szText[DAY_CLOCK_TEXT_SIZE], '#');
  }
  // One byte short: empty, nothing written past the buffer.
  char szShort[DAY_CLOCK_TEXT_SIZE];
  memset(szShort, '#', sizeof szShort);
  // A time that does not fit gives an empty text, since a cut one such as "14:0" could be misread.
  FormatDayClock(840, szShort, DAY_CLOCK_TEXT_SIZE - 1);
  EXPECT_EQ(szShort[0], '\0');
  EXPECT_EQ(szShort[DAY_CLOCK_TEXT_SIZE - 1], '#');
  // No room at all: not a byte written.
  memset(szShort, '#', sizeof szShort);
  // With size 0 even the closing null has no room, so the first byte must keep its '#'.
  FormatDayClock(840, szShort, 0);
  EXPECT_EQ(szShort[0], '#');
}

}  // namespace
