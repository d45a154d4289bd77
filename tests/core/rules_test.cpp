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

const char kToday[] = "24/12/26";
const char kYesterday[] = "23/12/26";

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
    UserAccount* pUser = (UserAccount*)calloc(1, sizeof(UserAccount));
    strcpy(pUser->szName, account.szName);
    strcpy(pUser->szPassword, account.szPassword);
    pUser->dTimeAllowed = account.nAllowed;
    pUser->dTimeUsed = account.nUsed;
    strcpy(pUser->szLogDate, account.szLogDate);
    pConfig->pUsers[pConfig->nUsers++] = pUser;
  }
  return pConfig;
}

const std::vector<Account> kAccounts = {
    {"alice", "pa ss", 30, 12, kYesterday},  // a new day
    {"bob", "bob1", 30, 30, kToday},         // spent today
    {"carol", "c4rol", 30, 29, kToday},      // a minute left today
    {"alice", "second", 30, 0, kToday},      // never matched
    {"dan", "sesame", 30, 0, kYesterday},    // the universal password
    {"eve", "e", 0, 0, "24/12/2026"},        // another day, 0 allowed
};

struct LogonRow {
  const char* szLabel;
  const char* szName;
  const char* szPassword;
  int nAttempts;
  int nCode, nUser, bCounted, bReleased, bNewDay;
};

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
    JudgeLogon(pConfig, row.szName, row.szPassword, kToday, row.nAttempts,
               &verdict);
    EXPECT_EQ(verdict.nCode, row.nCode);
    EXPECT_EQ(verdict.nUser, row.nUser);
    EXPECT_EQ(verdict.bCounted, row.bCounted);
    EXPECT_EQ(verdict.bReleased, row.bReleased);
    EXPECT_EQ(verdict.bNewDay, row.bNewDay);
  }
  FreeGuardConfig(pConfig);
}

// "Tests" is a signed 16-bit setting compared with the 32-bit count.
TEST(LogonVerdict, TestsSettingBounds) {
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
    JudgeLogon(pConfig, "alice", "pa ss", kToday, row.nAttempts, &verdict);
    EXPECT_EQ(verdict.nCode, row.nCode);
  }
  FreeGuardConfig(pConfig);
}

// The day of the logon decides: just after midnight yesterday's spent
// minutes no longer count.
TEST(LogonVerdict, DayChangeAtMidnight) {
  GuardConfig* pConfig = MakeConfig({{"bob", "bob1", 30, 30, kYesterday}});
  LogonVerdict verdict;
  JudgeLogon(pConfig, "bob", "bob1", kYesterday, 0, &verdict);
  EXPECT_EQ(verdict.nCode, MSG_TIME_SPENT) << "23:59, the same day";
  JudgeLogon(pConfig, "bob", "bob1", kToday, 0, &verdict);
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
    EXPECT_EQ(JudgeSessionTick(row.nAllowed * 60.0, (int16_t)row.nWarning,
                               row.nElapsed),
              row.wVerdict);
  }
}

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
  DecideEnd(1, 1, 0, 4, &outcome);
  ReleaseDuringEnd(&outcome);
  EXPECT_EQ(outcome.bShutdown, 1);
  EXPECT_EQ(outcome.nForceSeconds, 0);
}

}  // namespace
