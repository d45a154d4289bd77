// The day's time on Windows: the day recorded at the logon, every minute
// and at the end, the logon refused when it cannot be recorded, a failed
// record tried again at the next minute; the guard's clock is the test's.
#include "session/session_fixture.h"
#include "common/message_codes.h"

#include <windows.h>
#include <vector>

namespace {

const int kMinute = 60;

IniSettings DayTimeSettings() {
  IniSettings settings;
  settings.sExtra = "PerDay=1\r\n";
  return settings;
}

// alice has used 12 of her 30 minutes today; bob's day was yesterday.
std::vector<IniAccount> Accounts(int nAliceUsed, const std::string& sAliceDate) {
  return {{"alice", "pa ss", 30, nAliceUsed, sAliceDate},
          {"bob", "bob1", 45, 40, Yesterday()}};
}

class DayTime : public ClockedSessionTest {
 protected:
  // The file as the guard leaves it with alice's minutes and date set.
  std::string WithAlice(int nUsed, const std::string& sDate) {
    return IniText(DayTimeSettings(), Accounts(nUsed, sDate));
  }
  void SetWrittenInTheYear2000() {
    HANDLE h = CreateFileA(sIni.c_str(), FILE_WRITE_ATTRIBUTES, 0, NULL,
                           OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SYSTEMTIME st = {2000, 1, 6, 1, 12, 0, 0, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    EXPECT_TRUE(SetFileTime(h, NULL, NULL, &ft));
    CloseHandle(h);
  }
  bool WrittenSince2000() {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(sIni.c_str(), GetFileExInfoStandard, &data))
      return false;
    SYSTEMTIME st;
    FileTimeToSystemTime(&data.ftLastWriteTime, &st);
    return st.wYear > 2000;
  }
  // One tick of the window nSeconds after the logon.
  void TickAt(int nSeconds) {
    ClockAt(pState->tLogon, nSeconds);
    EvaluateTick(pState, pConfig);
    RecordMinute(pState, pConfig);
  }
};

// The record at the logon is written even when nothing changes; a new day
// writes 0 and today's date; the session gets what is left of the day.
TEST_F(DayTime, TheLogonRecordsTheDayAndGetsTheRemainder) {
  struct Row {
    const char* szLabel;
    int nUsed;
    bool bToday;
    int nRecorded;
    double dLimit;
  } rows[] = {{"same day", 12, true, 12, 18 * kMinute},
              {"a new day", 12, false, 0, 30 * kMinute}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szLabel);
    Start(WithAlice(row.nUsed, row.bToday ? Today() : Yesterday()));
    // Dated back, so that a rewrite with the same bytes still shows.
    SetWrittenInTheYear2000();
    ASSERT_EQ(Attempt("alice", "pa ss"), MSG_OK);
    EXPECT_EQ(FileText(), WithAlice(row.nRecorded, Today()));
    EXPECT_TRUE(WrittenSince2000()) << "no record at the logon";
    EXPECT_EQ(SessionLimitSeconds(pState, pConfig), row.dLimit);
    EXPECT_FALSE(TempFileLeft());
    FreeGuardConfig(pConfig);
    pConfig = nullptr;
    memset(pState, 0, sizeof *pState);
  }
}

// The day cannot be recorded: the logon is refused and nothing changes.
TEST_F(DayTime, ALogonThatCannotBeRecordedIsRefused) {
  std::string sText = WithAlice(12, Yesterday());
  {
    SCOPED_TRACE("read-only file");
    Start(sText);
    ASSERT_TRUE(MakeReadOnly());
    EXPECT_EQ(Attempt("alice", "pa ss"), MSG_NOT_RECORDED);
    EXPECT_EQ(pState->bLoggedOn, 0);
    EXPECT_EQ(FileText(), sText);
    MakeWritable();
    FreeGuardConfig(pConfig);
    pConfig = nullptr;
    memset(pState, 0, sizeof *pState);
  }
  {
    SCOPED_TRACE("a folder in the temporary file's place");
    std::string sTemp = JoinPath(sDir, "__GUTMP__.tmp");
    ASSERT_TRUE(CreateDirectoryA(sTemp.c_str(), NULL));
    Start(sText);
    EXPECT_EQ(Attempt("alice", "pa ss"), MSG_NOT_RECORDED);
    EXPECT_EQ(pState->bLoggedOn, 0);
    EXPECT_EQ(FileText(), sText);
    RemoveDirectoryA(sTemp.c_str());
  }
}

// Every whole minute is written as it comes; a failed write is tried again
// at the next minute, not at every tick.
TEST_F(DayTime, EveryMinuteIsRecordedAndAFailureRetriedAtTheNext) {
  Start(WithAlice(12, Today()));
  ASSERT_EQ(Attempt("alice", "pa ss"), MSG_OK);
  TickAt(59);
  EXPECT_EQ(FileText(), WithAlice(12, Today()));
  TickAt(kMinute);
  EXPECT_EQ(FileText(), WithAlice(13, Today()));
  ASSERT_TRUE(MakeReadOnly());
  TickAt(2 * kMinute);
  MakeWritable();
  EXPECT_EQ(FileText(), WithAlice(13, Today()));
  TickAt(2 * kMinute + 1);
  EXPECT_EQ(FileText(), WithAlice(13, Today())) << "retried before its minute";
  TickAt(3 * kMinute);
  EXPECT_EQ(FileText(), WithAlice(15, Today()));
}

// The end writes the day's minutes with the logon's date, also past
// midnight; the default mode writes nothing before the end.
TEST_F(DayTime, TheEndWritesTheDaysMinutesOfTheLogonDay) {
  Start(WithAlice(12, Today()));
  ASSERT_EQ(Attempt("alice", "pa ss"), MSG_OK);
  ClockAt(pState->tLogon, 17 * kMinute + 30);
  EvaluateTick(pState, pConfig);
  SaveSessionTime(pState, pConfig);
  EXPECT_EQ(FileText(), WithAlice(29, Today()));
  // A day later the logon's date still counts.
  ClockAt(pState->tLogon, 24 * 3600);
  EvaluateTick(pState, pConfig);
  SaveSessionTime(pState, pConfig);
  EXPECT_EQ(FileText(), WithAlice(12 + 24 * 60, Today()));
}

TEST_F(DayTime, TheDefaultModeRecordsNothingAsItGoes) {
  std::string sText = IniText(IniSettings(), Accounts(12, Today()));
  Start(sText);
  ASSERT_EQ(Attempt("alice", "pa ss"), MSG_OK);
  TickAt(5 * kMinute);
  EXPECT_EQ(FileText(), sText);
  EXPECT_EQ(SessionLimitSeconds(pState, pConfig), 30.0 * kMinute);
}

}  // namespace

namespace {

// A zone without summer time, so many minutes west of UTC.
TIME_ZONE_INFORMATION ZoneWest(int nMinutes) {
  TIME_ZONE_INFORMATION tz;
  memset(&tz, 0, sizeof tz);
  tz.Bias = nMinutes;
  return tz;
}

// The day follows the zone the service holds (the one recorded at its
// installation), whatever zone Windows has meanwhile; null goes back to
// Windows' own.
TEST(LocalZone, TheHeldZoneDecidesTheDay) {
  const int32_t tElevenUtc = 1798110000;  // 24/12/2026 11:00 UTC
  struct Row {
    int nBias;
    const char* szDate;
    int nHour;
  } rows[] = {{-14 * 60, "25/12/26", 1}, {12 * 60, "23/12/26", 23},
              {0, "24/12/26", 11}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nBias);
    TIME_ZONE_INFORMATION tz = ZoneWest(row.nBias);
    UseLocalZone(&tz);
    char szDate[16];
    FormatLocalDate(tElevenUtc, szDate, sizeof szDate);
    EXPECT_STREQ(szDate, row.szDate);
    LocalMoment moment;
    ASSERT_EQ(LocalMomentOf(tElevenUtc, &moment), 1);
    EXPECT_EQ(moment.nHour, row.nHour);
  }
  UseLocalZone(NULL);
  char szHeld[16];
  FormatLocalDate((int32_t)time(NULL), szHeld, sizeof szHeld);
  EXPECT_EQ(std::string(szHeld), Today());
}

}  // namespace
