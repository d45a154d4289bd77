// The session clock: the verdict of each tick at a moment the test gives
// the guard's clock, the logon wait counted in ticks, and the saved minutes
// and date, checked in the file byte for byte.
#include "session/session_fixture.h"

#include <time.h>
#include <vector>

namespace {

std::vector<IniAccount> Accounts(int nAllowed) {
  return {{"alice", "pa ss", nAllowed, 12, "01/01/03"},
          {"bob", "bob1", 45, 3, "02/01/03"}};
}

class SessionClock : public ClockedSessionTest {
 protected:

  // alice logged on, as the logon check leaves her, without its write.
  void LogOn(const std::string& sText) {
    Start(sText);
    ASSERT_EQ(LoadUserAccounts(pState, pConfig), 0);
    pState->bLoggedOn = 1;
    pState->nUser = 0;
    pState->tLogon = TestNow();
  }

  // One tick nElapsed seconds after the logon.
  TickVerdict TickAfter(int nElapsed) {
    ClockAt(pState->tLogon, nElapsed);
    TickVerdict nVerdict = EvaluateTick(pState, pConfig);
    EXPECT_EQ(pState->dElapsed, (double)nElapsed);
    return nVerdict;
  }
};

struct ClockRow {
  const char* szLabel;
  int nAllowed;  // minutes
  int nWarning;  // minutes
  int nElapsed;  // seconds since the logon
  int nVerdict;
};

class SessionClockTable : public SessionClock,
                          public ::testing::WithParamInterface<ClockRow> {};

TEST_P(SessionClockTable, VerdictOfALoggedOnTick) {
  const ClockRow& row = GetParam();
  IniSettings settings;
  settings.nWarning = row.nWarning;
  std::string sText = IniText(settings, Accounts(row.nAllowed));
  LogOn(sText);
  pState->nLogonTicks = 7;
  EXPECT_EQ(TickAfter(row.nElapsed), row.nVerdict);
  EXPECT_EQ(pState->nLogonTicks, 7u);  // the logon wait is over for good
  EXPECT_EQ(FileText(), sText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionClockTable,
    ::testing::Values(
        ClockRow{"A30W3AtLogon", 30, 3, 0, 0},
        ClockRow{"A30W3At27Min", 30, 3, 27 * 60, 0},
        ClockRow{"A30W3At27Min1s", 30, 3, 27 * 60 + 1, 3},
        ClockRow{"A30W3At30Min", 30, 3, 30 * 60, 3},
        ClockRow{"A30W3At30Min1s", 30, 3, 30 * 60 + 1, 4},
        ClockRow{"A30W3ADayLater", 30, 3, 24 * 3600, 4},
        ClockRow{"A30W3ClockMovedBack", 30, 3, -600, 0},
        ClockRow{"WEqualsAAtLogon", 30, 30, 0, 0},
        ClockRow{"WEqualsAAt1s", 30, 30, 1, 3},
        ClockRow{"WEqualsAAt30Min", 30, 30, 30 * 60, 3},
        ClockRow{"WEqualsAAt30Min1s", 30, 30, 30 * 60 + 1, 4},
        ClockRow{"WAboveAAtLogon", 30, 40, 0, 3},
        ClockRow{"WAboveAAt30Min1s", 30, 40, 30 * 60 + 1, 4},
        ClockRow{"WNegativeAtLogon", 30, -5, 0, 0},
        ClockRow{"WNegativeAt27Min1s", 30, -5, 27 * 60 + 1, 0},
        ClockRow{"WNegativeAt30Min", 30, -5, 30 * 60, 0},
        ClockRow{"WNegativeAt30Min1s", 30, -5, 30 * 60 + 1, 4},
        ClockRow{"NothingAllowedAtLogon", 0, 3, 0, 3},
        ClockRow{"NothingAllowedAt1s", 0, 3, 1, 4}),
    [](const ::testing::TestParamInfo<ClockRow>& info) {
      return std::string(info.param.szLabel);
    });

struct WaitRow {
  const char* szLabel;
  uint16_t nForLog;
  uint32_t nStartTicks;
  std::vector<int> listVerdicts;
};

std::vector<int> Repeated(int nVerdict, int nTimes, std::vector<int> listTail) {
  std::vector<int> list(nTimes, nVerdict);
  list.insert(list.end(), listTail.begin(), listTail.end());
  return list;
}

class LogonWaitTable : public SessionClock,
                       public ::testing::WithParamInterface<WaitRow> {};

TEST_P(LogonWaitTable, TicksCountedBeforeTheIncrement) {
  const WaitRow& row = GetParam();
  Start(IniText(IniSettings(), Accounts(30)));
  pConfig->nTimeForLog = row.nForLog;
  pState->nLogonTicks = row.nStartTicks;
  pState->dElapsed = 123.0;
  for (size_t i = 0; i < row.listVerdicts.size(); i++) {
    SCOPED_TRACE("tick " + std::to_string(i + 1));
    EXPECT_EQ(EvaluateTick(pState, pConfig), row.listVerdicts[i]);
    EXPECT_EQ(pState->nLogonTicks, (uint32_t)(row.nStartTicks + i + 1));
  }
  EXPECT_EQ(pState->dElapsed, 123.0);  // not measured before a logon
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogonWaitTable,
    ::testing::Values(
        WaitRow{"ForLog30", 30, 0, Repeated(2, 30, {1, 1})},
        WaitRow{"ForLog0", 0, 0, {1, 1}},
        WaitRow{"ForLog1", 1, 0, {2, 1}},
        WaitRow{"Largest", 65535, 65533, {2, 2, 1}},
        WaitRow{"CounterWraps", 30, 0xFFFFFFFFu, {1, 2}}),
    [](const ::testing::TestParamInfo<WaitRow>& info) {
      return std::string(info.param.szLabel);
    });

struct SaveRow {
  const char* szLabel;
  double dElapsed;
  const char* szMinutes;
};

class SaveTable : public SessionClock,
                  public ::testing::WithParamInterface<SaveRow> {};

TEST_P(SaveTable, WholeMinutesAndTheLogonDate) {
  const SaveRow& row = GetParam();
  std::string sText = IniText(IniSettings(), Accounts(30));
  LogOn(sText);
  pConfig->tLoaded = (int32_t)LocalTime(2003, 3, 5, 14, 0);
  pState->dElapsed = row.dElapsed;
  EXPECT_EQ(SaveSessionTime(pState, pConfig), 1);
  EXPECT_EQ(FileText(),
            Replaced(sText, "TimeUsed=12\r\nLogDate=01/01/03",
                     std::string("TimeUsed=") + row.szMinutes +
                         "\r\nLogDate=05/03/03"));
  EXPECT_FALSE(TempFileLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveTable,
    ::testing::Values(SaveRow{"Nothing", 0, "0"},
                      SaveRow{"Seconds59", 59, "0"},
                      SaveRow{"Seconds60", 60, "1"},
                      SaveRow{"Seconds119", 119, "1"},
                      SaveRow{"Seconds120", 120, "2"},
                      SaveRow{"Min30And1s", 30 * 60 + 1, "30"},
                      SaveRow{"BackwardsUnderAMinute", -59, "0"},
                      SaveRow{"BackwardsOneMinute", -60, "-1"},
                      SaveRow{"BackwardsTwoMinutes", -121, "-2"}),
    [](const ::testing::TestParamInfo<SaveRow>& info) {
      return std::string(info.param.szLabel);
    });

TEST_F(SessionClock, SessionPastMidnightSavesTheLogonDay) {
  std::string sText = IniText(IniSettings(), Accounts(30));
  LogOn(sText);
  // Logged on at 23:50 on 5 March 2003, last tick at 00:20 the next day.
  pConfig->tLoaded = (int32_t)LocalTime(2003, 3, 5, 23, 50);
  pState->dElapsed = 30 * 60;
  SaveSessionTime(pState, pConfig);
  EXPECT_EQ(FileText(), Replaced(sText, "TimeUsed=12\r\nLogDate=01/01/03",
                                 "TimeUsed=30\r\nLogDate=05/03/03"));
}

TEST_F(SessionClock, MinutesAreWrittenBeforeTheDate) {
  std::string sText = IniText(IniSettings(), Accounts(30));
  LogOn(sText);
  // alice's section gone meanwhile: each write appends what it sets.
  std::string sWithout = Replaced(sText, AccountText(Accounts(30)[0]), "");
  WriteFileBytes(sIni, sWithout);
  pConfig->tLoaded = (int32_t)LocalTime(2003, 3, 7, 9, 0);
  pState->dElapsed = 10 * 60 + 5;
  SaveSessionTime(pState, pConfig);
  EXPECT_EQ(FileText(),
            sWithout + "\r\n[alice]\r\nTimeUsed=10\r\nLogDate=07/03/03\r\n");
}

TEST_F(SessionClock, NothingIsWrittenWithoutALogonOrAWritableFile) {
  std::string sText = IniText(IniSettings(), Accounts(30));
  LogOn(sText);
  pConfig->tLoaded = (int32_t)LocalTime(2003, 3, 5, 14, 0);
  pState->dElapsed = 600;
  {
    SCOPED_TRACE("nobody logged on");
    pState->bLoggedOn = 0;
    EXPECT_EQ(SaveSessionTime(pState, pConfig), 1);
    EXPECT_EQ(FileText(), sText);
    pState->bLoggedOn = 1;
  }
  {
    SCOPED_TRACE("read-only file");
    ASSERT_TRUE(MakeReadOnly());
    EXPECT_EQ(SaveSessionTime(pState, pConfig), 1);
    EXPECT_EQ(FileText(), sText);
    EXPECT_FALSE(TempFileLeft());
    MakeWritable();
  }
  {
    SCOPED_TRACE("file deleted");
    ASSERT_EQ(remove(sIni.c_str()), 0);
    EXPECT_EQ(SaveSessionTime(pState, pConfig), 1);
    EXPECT_FALSE(FileExists(sIni));
    EXPECT_FALSE(TempFileLeft());
  }
}

// Two runs on one day: the first session's 20 minutes do not shorten the
// second, which may again last the whole allowance and stores its own.
TEST_F(SessionClock, TwoSessionsOfOneDay) {
  std::vector<IniAccount> accounts = Accounts(30);
  accounts[0].sLogDate = Yesterday();
  Start(IniText(IniSettings(), accounts));
  ASSERT_EQ(Attempt("alice", "pa ss"), 0);
  EXPECT_EQ(TickAfter(20 * 60), TICK_IDLE);
  SaveSessionTime(pState, pConfig);
  accounts[0].nUsed = 20;
  accounts[0].sLogDate = Today();
  EXPECT_EQ(FileText(), IniText(IniSettings(), accounts));

  // The next run of the guard.
  FreeGuardConfig(pConfig);
  memset(pState, 0, sizeof *pState);
  Start(FileText());
  ASSERT_EQ(Attempt("alice", "pa ss"), 0);
  EXPECT_EQ(FileText(), IniText(IniSettings(), accounts));  // same day
  EXPECT_EQ(TickAfter(30 * 60), TICK_WARN);
  EXPECT_EQ(TickAfter(30 * 60 + 1), TICK_TIME_UP);
  SaveSessionTime(pState, pConfig);
  accounts[0].nUsed = 30;
  EXPECT_EQ(FileText(), IniText(IniSettings(), accounts));

  // A third run the same day finds the allowance spent.
  FreeGuardConfig(pConfig);
  memset(pState, 0, sizeof *pState);
  Start(FileText());
  EXPECT_EQ(Attempt("alice", "pa ss"), 7);
  EXPECT_EQ(FileText(), IniText(IniSettings(), accounts));
}

}  // namespace
