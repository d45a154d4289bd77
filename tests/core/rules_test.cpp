// The guard's decisions as tables, with the moment passed in: the logon
// verdict, the tick verdicts at their exact seconds, the minutes recorded
// and left, and how the end goes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "common/message_codes.h"
#include "config/config.h"
#include "core/rules.h"

namespace {

// Spells the date of kNoon and kMidnight as day/month/two-digit year. The rows for bob and carol
// count as the same day only while this text and those moments agree, so change them together.
const char kToday[] = "24/12/26";
const char kYesterday[] = "23/12/26";
// Thursday 24 December 2026 at noon, and the last minute of the day before.
const LocalMoment kNoon = {2026, 12, 24, 4, 12, 0, 0};
// The fourth field is the weekday with Sunday as 0, hence 3 for a Wednesday. The date matches
// kYesterday, so minutes recorded under that date still count at this moment.
const LocalMoment kLastMinuteBefore = {2026, 12, 23, 3, 23, 59, 30};
const LocalMoment kMidnight = {2026, 12, 24, 4, 0, 0, 0};

struct Account {
  const char* szName;
  const char* szPassword;
  int nAllowed, nUsed;
  const char* szLogDate;
};

// A configuration as the loaders leave it: "Tests" 3, universal "sesame".
GuardConfig* MakeConfig(const std::vector<Account>& accounts) {
  GuardConfig* pConfig = NewGuardConfig();
  pConfig->nTests = 3;
  strcpy(pConfig->szUniversal, "sesame");
  for (const Account& account : accounts) {
    // Zeroed memory leaves each weekday's minutes unset and the hours texts empty, so a test
    // writes only the settings it is about.
    UserAccount* pUser = (UserAccount*)calloc(1, sizeof(UserAccount));
    strcpy(pUser->szName, account.szName);
    strcpy(pUser->szPassword, account.szPassword);
    pUser->dTimeAllowed = account.nAllowed;
    // The same allowance goes into dTimeAllowed and into the every-day minutes, which lets the
    // default tables and the bPerDay tables share one list of accounts.
    pUser->days.anMinutes[DAY_EVERY] = account.nAllowed;
    pUser->dTimeUsed = account.nUsed;
    strcpy(pUser->szLogDate, account.szLogDate);
    // An account's index is its place in the list, and that index is what the tables expect back
    // in nUser.
    pConfig->pUsers[pConfig->nUsers++] = pUser;
  }
  return pConfig;
}

// The order matters: the rows expect alice at 0, bob at 1, carol at 2 and eve at 5, and
// DaysTimeTable writes hours into entry 0. Add new accounts at the end.
const std::vector<Account> kAccounts = {
    {"alice", "pa ss", 30, 12, kYesterday},  // a new day
    {"bob", "bob1", 30, 30, kToday},         // spent today
    {"carol", "c4rol", 30, 29, kToday},      // a minute left today
    {"alice", "second", 30, 0, kToday},      // never matched
    {"dan", "sesame", 30, 0, kYesterday},    // the universal password
    {"eve", "e", 0, 0, "24/12/2026"},        // another day, 0 allowed
};

// One call of JudgeLogon and the verdict expected from it. A row that names no account expects
// nUser -1, and nAttempts is the count before this logon.
struct LogonRow {
  const char* szLabel;
  const char* szName;
  const char* szPassword;
  int nAttempts;
  int nCode, nUser, bCounted, bReleased, bNewDay;
};

// All rows share one configuration, so JudgeLogon must leave the accounts as they are: alice is
// judged a new day in the first row and again in the fourth-attempt row, which would fail if the
// first call had stored today's date.
TEST(LogonVerdict, Table) {
  const LogonRow rows[] = {
      {"new day resets", "alice", "pa ss", 0, MSG_OK, 0, 1, 0, 1},
      {"spent today", "bob", "bob1", 0, MSG_TIME_SPENT, 1, 1, 0, 0},
      {"a minute left", "carol", "c4rol", 0, MSG_OK, 2, 1, 0, 0},
      {"wrong password", "alice", "nope", 0, MSG_REFUSED, -1, 1, 0, 0},
      {"second section's password", "alice", "second", 0, MSG_REFUSED, -1,
       1, 0, 0},
      {"case differs", "Alice", "pa ss", 0, MSG_REFUSED, -1, 1, 0, 0},
      {"blank after the name", "alice ", "pa ss", 0, MSG_REFUSED, -1, 1, 0,
       0},
      {"unknown name", "zoe", "pa ss", 0, MSG_REFUSED, -1, 1, 0, 0},
      {"universal, any name", "alice", "sesame", 0, MSG_REFUSED, -1, 1, 1, 0},
      {"account with the universal password", "dan", "sesame", 0,
       MSG_REFUSED, -1, 1, 1, 0},
      {"date written otherwise, 0 allowed", "eve", "e", 0, MSG_OK, 5, 1, 0,
       1},
      {"fourth attempt still examined", "alice", "pa ss", 3, MSG_OK, 0, 1, 0,
       1},
      {"fifth attempt refused", "alice", "pa ss", 4, MSG_TOO_MANY_TESTS, -1,
       0, 0, 0},
  };
  GuardConfig* pConfig = MakeConfig(kAccounts);
  for (const LogonRow& row : rows) {
    SCOPED_TRACE(row.szLabel);
    LogonVerdict verdict;
    JudgeLogon(pConfig, row.szName, row.szPassword, &kNoon, row.nAttempts,
               &verdict);
    EXPECT_EQ(verdict.nCode, row.nCode);
    EXPECT_EQ(verdict.nUser, row.nUser);
    EXPECT_EQ(verdict.bCounted, row.bCounted);
    EXPECT_EQ(verdict.bReleased, row.bReleased);
    EXPECT_EQ(verdict.bNewDay, row.bNewDay);
    // Only an accepted logon is sure to have an index; a refusal gives -1, which must not reach
    // pUsers. The limit ignores minutes already used: carol has used 29 of 30 and still gets 30 *
    // 60 = 1800 seconds.
    if (row.nCode == MSG_OK) {
      EXPECT_EQ(verdict.dLimitSeconds,
                pConfig->pUsers[row.nUser]->dTimeAllowed * 60)
          << "by default each session may last the whole allowance";
    }
  }
  FreeGuardConfig(pConfig);
}

// The day's time: the same accounts, the budget counted over the day.
TEST(LogonVerdict, DaysTimeTable) {
  // dLimit is in seconds and nNextStart in minutes after midnight, so 16:00 is 960. The limit is
  // the smaller of the budget left and the time to the end of the current period: at noon,
  // 11:00-12:10 leaves 600 seconds, less than alice's 1800. Unlike in the default table, eve's
  // allowance of 0 now refuses the logon.
  struct Row {
    const char* szLabel;
    const char* szName;
    const char* szPassword;
    const char* szHours;  // alice's every-day hours, "" for none
    int nCode;
    double dLimit;
    int nUsedToday, nNextStart;
  } rows[] = {
      {"new day: the whole budget", "alice", "pa ss", "", MSG_OK, 1800, 0,
       -1},
      {"a minute left today", "carol", "c4rol", "", MSG_OK, 60, 29, -1},
      {"spent today", "bob", "bob1", "", MSG_TIME_SPENT, 0, 30, -1},
      {"the period ends first", "alice", "pa ss", "11:00-12:10", MSG_OK, 600,
       0, -1},
      {"before the next period", "alice", "pa ss", "08:00-10:00,16:00-19:30",
       MSG_NEXT_HOURS, 0, 0, 16 * 60},
      {"no period left today", "alice", "pa ss", "08:00-10:00",
       MSG_NO_MORE_HOURS, 0, 0, -1},
      {"nothing allowed", "eve", "e", "", MSG_TIME_SPENT, 0, 0, -1},
      {"wrong password first", "alice", "nope", "08:00-10:00", MSG_REFUSED, 0,
       0, -1},
  };
  GuardConfig* pConfig = MakeConfig(kAccounts);
  pConfig->bPerDay = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szLabel);
    // Written for every row, also those of other accounts, because the configuration is shared and
    // one row's hours would otherwise stay for the next.
    strcpy(pConfig->pUsers[0]->days.aszHours[DAY_EVERY], row.szHours);
    LogonVerdict verdict;
    JudgeLogon(pConfig, row.szName, row.szPassword, &kNoon, 0, &verdict);
    EXPECT_EQ(verdict.nCode, row.nCode);
    // A refused logon has no account whose minutes could be reported. For alice the expected value
    // is 0, not her recorded 12, since those belong to yesterday.
    if (row.nCode != MSG_REFUSED) {
      EXPECT_EQ(verdict.nUsedToday, row.nUsedToday);
    }
    if (row.nCode == MSG_OK) {
      EXPECT_EQ(verdict.dLimitSeconds, row.dLimit);
    }
    if (row.nCode == MSG_NEXT_HOURS) {
      EXPECT_EQ(verdict.nNextStart, row.nNextStart);
    }
  }
  FreeGuardConfig(pConfig);
}

// A weekday's own minutes replace "TimeAllowed" on that day only.
TEST(LogonVerdict, DaysTimeWeekday) {
  GuardConfig* pConfig = MakeConfig({{"alice", "pa ss", 30, 0, kYesterday}});
  pConfig->bPerDay = 1;
  pConfig->pUsers[0]->days.anMinutes[4] = 90;  // Thursday
  // The flag marks the 90 as given for Thursday. Wednesday keeps a 0 with its flag clear, and the
  // second call shows that this means the 30 minutes of every day, not none.
  pConfig->pUsers[0]->days.abMinutesSet[4] = 1;
  LogonVerdict verdict;
  JudgeLogon(pConfig, "alice", "pa ss", &kNoon, 0, &verdict);
  EXPECT_EQ(verdict.dLimitSeconds, 90 * 60.0);
  const LocalMoment wednesday = {2026, 12, 23, 3, 12, 0, 0};
  JudgeLogon(pConfig, "alice", "pa ss", &wednesday, 0, &verdict);
  EXPECT_EQ(verdict.dLimitSeconds, 30 * 60.0) << "Wednesday: TimeAllowed";
  FreeGuardConfig(pConfig);
}

// "Tests" is a signed 16-bit setting compared with the 32-bit count.
TEST(LogonVerdict, TestsSettingBounds) {
  // A logon is turned away once the attempts exceed "Tests", so 0 still admits a first try. The
  // negative rows need the sign kept: -1 read as 65535 would let the logon through.
  struct Row { int16_t nTests; int nAttempts; int nCode; } rows[] = {
      {0, 0, MSG_OK}, {0, 1, MSG_TOO_MANY_TESTS}, {-1, 0, MSG_TOO_MANY_TESTS},
      {32767, 32767, MSG_OK}, {-32768, 0, MSG_TOO_MANY_TESTS},
  };
  GuardConfig* pConfig = MakeConfig(kAccounts);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "Tests=" << row.nTests
                               << " attempts=" << row.nAttempts);
    pConfig->nTests = row.nTests;
    LogonVerdict verdict;
    JudgeLogon(pConfig, "alice", "pa ss", &kNoon, row.nAttempts, &verdict);
    EXPECT_EQ(verdict.nCode, row.nCode);
  }
  FreeGuardConfig(pConfig);
}

// The day of the logon decides: just after midnight yesterday's spent
// minutes no longer count.
TEST(LogonVerdict, DayChangeAtMidnight) {
  // Both calls judge the same untouched account, with 30 of 30 minutes used. The moments are 30
  // seconds apart, so only the change of date can turn the refusal into a new day.
  GuardConfig* pConfig = MakeConfig({{"bob", "bob1", 30, 30, kYesterday}});
  LogonVerdict verdict;
  JudgeLogon(pConfig, "bob", "bob1", &kLastMinuteBefore, 0, &verdict);
  EXPECT_EQ(verdict.nCode, MSG_TIME_SPENT) << "23:59, the same day";
  JudgeLogon(pConfig, "bob", "bob1", &kMidnight, 0, &verdict);
  EXPECT_EQ(verdict.nCode, MSG_OK) << "00:00, the next day";
  EXPECT_EQ(verdict.bNewDay, 1);
  FreeGuardConfig(pConfig);
}

struct TickRow {
  const char* szLabel;
  int nAllowed;  // minutes
  int nWarning;  // minutes
  int nElapsed;  // seconds
  TickVerdict wVerdict;
};

// A warning starts when the time left is under the margin, not equal to it: of 1800 seconds, 1620
// leaves 180, the full 3 minutes, and stays quiet, while 1621 leaves 179 and warns. Time is up
// only past the limit, at 1801. With a margin of -5 the time left would have to fall under -300,
// and time is up before that.
TEST(SessionTick, ExactSeconds) {
  const TickRow rows[] = {
      {"at the logon", 30, 3, 0, TICK_IDLE},
      {"last quiet second", 30, 3, 1620, TICK_IDLE},
      {"first warning second", 30, 3, 1621, TICK_WARN},
      {"last second of the allowance", 30, 3, 1800, TICK_WARN},
      {"first second past it", 30, 3, 1801, TICK_TIME_UP},
      {"margin equal: logon quiet", 30, 30, 0, TICK_IDLE},
      {"margin equal: one second in", 30, 30, 1, TICK_WARN},
      {"margin above: at the logon", 30, 40, 0, TICK_WARN},
      {"negative margin never warns", 30, -5, 1800, TICK_IDLE},
      {"negative margin, time up", 30, -5, 1801, TICK_TIME_UP},
      {"nothing allowed, at the logon", 0, 3, 0, TICK_WARN},
      {"nothing allowed, a second in", 0, 3, 1, TICK_TIME_UP},
      {"across midnight, 23:50 to 00:20", 60, 3, 1800, TICK_IDLE},
  };
  for (const TickRow& row : rows) {
    SCOPED_TRACE(row.szLabel);
    // The limit goes in as seconds but the margin as 16-bit minutes, the units JudgeSessionTick
    // works with.
    EXPECT_EQ(JudgeSessionTick(row.nAllowed * 60.0, (int16_t)row.nWarning,
                               row.nElapsed),
              row.wVerdict);
  }
}

// The difference is taken modulo 2^32 and read as signed, so a clock that wraps from INT32_MAX to
// INT32_MIN has moved on by one second. Subtracting as doubles would give about -4.29 billion
// instead.
TEST(SessionTick, ElapsedIsASigned32BitDifference) {
  struct Row { int32_t tLogon, tNow; double dElapsed; } rows[] = {
      {1000, 1061, 61.0},
      {1000, 999, -1.0},  // the clock moved back
      {INT32_MAX, INT32_MIN, 1.0},
      {INT32_MIN, INT32_MAX, -1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tNow);
    EXPECT_EQ(ElapsedSeconds(row.tLogon, row.tNow), row.dElapsed);
  }
}

// The wait expires once nBefore reaches nTimeForLog: 29 of 30 still blinks, 30 does not, and a
// setting of 0 expires at once. The last row needs an unsigned comparison, as UINT32_MAX taken for
// -1 would blink on.
TEST(LogonWait, CountedInTicks) {
  struct Row { uint32_t nBefore; uint16_t nTimeForLog; TickVerdict w; } rows[] = {
      {0, 30, TICK_BLINK},      {29, 30, TICK_BLINK},
      {30, 30, TICK_LOGON_EXPIRED}, {0, 0, TICK_LOGON_EXPIRED},
      {65534, 65535, TICK_BLINK}, {65535, 65535, TICK_LOGON_EXPIRED},
      {UINT32_MAX, 65535, TICK_LOGON_EXPIRED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nBefore);
    EXPECT_EQ(JudgeLogonWait(row.nBefore, row.nTimeForLog), row.w);
  }
}

// Both results drop the fraction toward zero, so they need not add up to the limit: after 59
// seconds of 1800, 0 minutes are recorded and 1741 / 60 gives 29 left. One second over gives 0
// left, where rounding down would give -1; 61 seconds over gives -1.
TEST(Minutes, RecordedAndLeft) {
  struct Row { double dLimit, dElapsed; int nRecorded, nLeft; } rows[] = {
      {1800, 0, 0, 30},    {1800, 59, 0, 29},   {1800, 60, 1, 29},
      {1800, 1200, 20, 10}, {1800, 1801, 30, 0}, // a deficit under a minute
      {1800, 1861, 31, -1}, {0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dElapsed);
    EXPECT_EQ(MinutesToRecord(row.dElapsed), row.nRecorded);
    EXPECT_EQ(MinutesLeft(row.dLimit, row.dElapsed), row.nLeft);
  }
}

// A shutdown needs a state, a configuration and no release. Without all three the forced delay is
// 0 as well, even when nForce is 60.
TEST(EndOutcomeRule, DecidedOnce) {
  struct Row {
    const char* szLabel;
    int bState, bConfig, bReleased;
    uint16_t nForce;
    int bShutdown, nForceSeconds;
  } rows[] = {
      {"time up", 1, 1, 0, 0, 1, 0},
      {"time up, forced later", 1, 1, 0, 60, 1, 60},
      {"released", 1, 1, 1, 60, 0, 0},
      {"no configuration", 1, 0, 0, 60, 0, 0},
      {"no state", 0, 1, 0, 60, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szLabel);
    EndOutcome outcome;
    DecideEnd(row.bState, row.bConfig, row.bReleased, row.nForce, &outcome);
    EXPECT_EQ(outcome.bShutdown, row.bShutdown);
    EXPECT_EQ(outcome.nForceSeconds, row.nForceSeconds);
  }
}

// A release while the countdown shows keeps the ordinary request and never
// forces.
TEST(EndOutcomeRule, ReleaseDuringTheCountdownDropsOnlyTheForcedRequest) {
  EndOutcome outcome;
  // Starts from a shutdown that would be forced after 4 seconds. ReleaseDuringEnd changes this
  // outcome in place, unlike a release known to DecideEnd, which cancels the shutdown too.
  DecideEnd(1, 1, 0, 4, &outcome);
  ReleaseDuringEnd(&outcome);
  EXPECT_EQ(outcome.bShutdown, 1);
  EXPECT_EQ(outcome.nForceSeconds, 0);
}

}  // namespace
