// The guard of one session as the service keeps it, with the moments
// passed in: the logon wait, the logon and the release, the session clock
// and the file, the countdown, the request and its force, and a file that
// cannot be read. Expected values come from the rules and the settings.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <string.h>
#include <string>

#include "common/message_codes.h"
#include "config/local_date.h"
#include "profile/profile.h"
#include "service/service.h"
#include "support/fixture.h"

namespace {

// Begin sets tNow to this moment and puts its local date in place of @TODAY@, so the tests do not
// depend on the day they run.
const int32_t kLogonTime = 1766600000;  // a calendar moment; any would do

// szSecurity lands at the end of [Security], so each line in it must end in a newline. alice's old
// LogDate makes her 7 used minutes those of another day, while bob has used 30 of his 30 minutes
// today.
std::string Settings(const char* szSecurity) {
  return std::string(
             "[Comment]\nAuthor=Tests\nDate=24/12/2026\nVersion=1\n\n"
             "[Security]\nTests=3\nUniversal=sesame\n") +
         szSecurity +
         "\n[Users]\n\n"
         "[alice]\nPassword=pa ss\nTimeAllowed=2\nTimeUsed=7\nLogDate=01/01/01\n\n"
         "[bob]\nPassword=bob1\nTimeAllowed=30\nTimeUsed=30\nLogDate=@TODAY@\n";
}

// The expected date goes through the formatter the settings code offers, so it follows the
// machine's time zone.
std::string Today(int32_t tNow) {
  char szDate[CFG_WORK_SIZE];
  FormatLocalDate(tNow, szDate, sizeof szDate);
  return szDate;
}

class SessionGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sDir = MakeTempDir("service");
    sIni = JoinPath(sDir, "tolvek.ini");
    // Tests that loop call EndSessionGuard before their first Begin, so the guard must hold zeros
    // by then, not leftover memory.
    memset(&guard, 0, sizeof guard);
  }
  // This also runs after a test that has ended the guard itself, so EndSessionGuard can be called
  // twice on the same guard.
  void TearDown() override { EndSessionGuard(&guard, sIni.c_str()); }

  // The file, with today's date where the text says @TODAY@, and a guard
  // begun on it with a window started (the logon wait counts).
  void Begin(const std::string& sText) {
    std::string s = sText;
    // Only the first @TODAY@ is replaced. A second account using the mark would keep it as plain
    // text.
    size_t nAt = s.find("@TODAY@");
    if (nAt != std::string::npos) s.replace(nAt, 7, Today(kLogonTime));
    // An empty text writes nothing, so a file from an earlier round stays. A test that wants no
    // file must delete it first.
    if (!s.empty()) WriteFileBytes(sIni, s);
    // Both clocks go back to their start, so each round of a looping test sees the same moments.
    nMs = 1000;
    tNow = kLogonTime;
    BeginSessionGuard(&guard, 1, sIni.c_str(), nMs);
    // Set after the guard has begun, in place of the window start that would set it. Without it
    // the ticks would not use up the logon wait.
    guard.bWaitCounting = 1;
  }

  void Tick() {
    // Both clocks move before the guard sees them, so the first tick after Begin comes at 2000 ms.
    // Wait moves only nMs, so a test that mixes the two lets the calendar fall behind.
    nMs += 1000;
    tNow += 1;
    TickSessionGuard(&guard, sIni.c_str(), tNow, nMs);
  }
  void Ticks(int n) {
    for (int i = 0; i < n; i++) Tick();
  }
  // The clock moves on without a tick, as between two ticks.
  void Wait(int nWaitMs) { nMs += nWaitMs; }

  PipeMessage Logon(const char* szName, const char* szPassword) {
    PipeMessage request = {}, answer = {};
    request.nType = PROTO_LOGON;
    strcpy(request.szUserName, szName);
    strcpy(request.szPassword, szPassword);
    // A logon needs both clocks: tNow gives the day and the session's start in seconds, nMs the
    // moment in milliseconds.
    GuardLogon(&guard, sIni.c_str(), &request, tNow, nMs, &answer);
    EXPECT_EQ(PROTO_LOGON_RESULT, answer.nType);
    return answer;
  }
  PipeMessage Release(const char* szUniversal) {
    PipeMessage request = {}, answer = {};
    request.nType = PROTO_RELEASE;
    strcpy(request.szUniversal, szUniversal);
    GuardRelease(&guard, sIni.c_str(), &request, nMs, &answer);
    EXPECT_EQ(PROTO_RELEASE_RESULT, answer.nType);
    return answer;
  }
  PipeMessage State() {
    PipeMessage answer = {};
    GuardState(&guard, nMs, &answer);
    return answer;
  }
  // Only the result code is returned; the answer message is dropped. Tests that need the state
  // afterwards ask State().
  int End(int nReason) {
    PipeMessage answer = {};
    return GuardClientEnd(&guard, nReason, nMs, &answer);
  }
  int TimeUsed(const char* szUser) {
    // The default of -99 tells a missing key from a stored 0, which many checks expect.
    return ProfileGetInt(szUser, "TimeUsed", -99, sIni.c_str());
  }
  std::string LogDate(const char* szUser) {
    char szValue[CFG_WORK_SIZE] = "";
    ProfileGetString(szUser, "LogDate", "<none>", szValue, sizeof szValue,
                     sIni.c_str());
    return szValue;
  }

  std::string sDir, sIni;
  // One guard serves the whole test. A loop over rows must end it before Begin starts it again on
  // a new file.
  SessionGuard guard;
  int64_t nMs = 0;
  int32_t tNow = 0;
};

// "TimeForLog" ticks blink; the next one ends the wait, counted only once a
// window was started.
TEST_F(SessionGuardTest, LogonWaitEndsAfterItsTicks) {
  const int aTimeForLog[] = {0, 1, 8};
  for (int nTimeForLog : aTimeForLog) {
    SCOPED_TRACE(nTimeForLog);
    // Ended before Begin rewrites the file, since the end of a guard with a user logged on writes
    // to it.
    EndSessionGuard(&guard, sIni.c_str());
    Begin(Settings(("TimeForLog=" + std::to_string(nTimeForLog) + "\n").c_str()));
    guard.bWaitCounting = 0;
    // Twenty ticks are more than the longest wait in the list, 8, so a wait that counted too early
    // would show here.
    Ticks(20);
    EXPECT_EQ(PROTO_PHASE_WAITING, guard.nPhase) << "no window yet";
    guard.bWaitCounting = 1;
    for (int i = 0; i < nTimeForLog; i++) {
      Tick();
      ASSERT_EQ(PROTO_PHASE_WAITING, guard.nPhase) << "tick " << i + 1;
      EXPECT_EQ(1, State().bBlink);
    }
    // One tick more than the setting: with 0 the loop above is skipped and this first tick ends
    // the wait, with 8 it is the ninth.
    Tick();
    EXPECT_EQ(PROTO_PHASE_COUNTDOWN, guard.nPhase);
    EXPECT_EQ(0, State().bBlink);
  }
}

TEST_F(SessionGuardTest, UniversalAtTheLogonMakesTheWaitsEndARelease) {
  Begin(Settings("TimeForLog=3\n"));
  // The universal password typed as alice's is refused like any wrong one, and the phase stays the
  // same. What changes is the end of the wait: after 3 ticks the fourth gives RELEASED where the
  // countdown would have begun.
  EXPECT_EQ(MSG_REFUSED, Logon("alice", "sesame").nLogonCode);
  EXPECT_EQ(PROTO_PHASE_WAITING, guard.nPhase);
  Ticks(4);
  EXPECT_EQ(PROTO_PHASE_RELEASED, guard.nPhase);
  EXPECT_EQ(0, GuardWantsClient(&guard, nMs));
  EXPECT_EQ(7, TimeUsed("alice")) << "a release writes nothing";
}

TEST_F(SessionGuardTest, LogonVerdicts) {
  const struct {
    const char* szLabel;
    const char* szName;
    const char* szPassword;
    int nCode, nPhase, nAttempts;
  } rows[] = {
      {"wrong password", "alice", "nope", MSG_REFUSED, PROTO_PHASE_WAITING, 1},
      {"name in another case", "Alice", "pa ss", MSG_REFUSED, PROTO_PHASE_WAITING, 1},
      {"spent today", "bob", "bob1", MSG_TIME_SPENT, PROTO_PHASE_COUNTDOWN, 1},
      {"a new day", "alice", "pa ss", MSG_OK, PROTO_PHASE_LOGGED_ON, 1},
  };
  // Each row gets a fresh guard and file, which is why the attempts are 1 in every row, the
  // accepted logon included. The accepted row must stay last, because the checks after the loop
  // read the file it leaves.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szLabel);
    EndSessionGuard(&guard, sIni.c_str());
    Begin(Settings(""));
    EXPECT_EQ(row.nCode, Logon(row.szName, row.szPassword).nLogonCode);
    EXPECT_EQ(row.nPhase, guard.nPhase);
    EXPECT_EQ(row.nAttempts, guard.nAttempts);
  }
  // The new day's reset: "TimeUsed" 0, "LogDate" left for the end.
  EXPECT_EQ(0, TimeUsed("alice"));
  EXPECT_EQ("01/01/01", LogDate("alice"));
}

TEST_F(SessionGuardTest, TooManyAttemptsEndTheSession) {
  Begin(Settings(""));
  // Four attempts are judged and refused with Tests=3. The fifth ends the session even though its
  // password is right, so the limit comes before the password.
  for (int i = 0; i < 4; i++) EXPECT_EQ(MSG_REFUSED, Logon("alice", "x").nLogonCode);
  EXPECT_EQ(MSG_TOO_MANY_TESTS, Logon("alice", "pa ss").nLogonCode);
  EXPECT_EQ(PROTO_PHASE_COUNTDOWN, guard.nPhase);
}

TEST_F(SessionGuardTest, AnAccountListThatCannotBeReadEndsTheSession) {
  // carol has no Password line. alice's own entry is whole, yet her logon fails too, so one bad
  // account stops the whole list.
  Begin(Settings("") + "\n[carol]\nTimeAllowed=5\nLogDate=\n");
  EXPECT_EQ(MSG_NO_PASSWORD, Logon("alice", "pa ss").nLogonCode);
  EXPECT_EQ(0, guard.nAttempts) << "a broken file costs no attempt";
  EXPECT_EQ(PROTO_PHASE_COUNTDOWN, guard.nPhase);
}

// alice: 2 minutes, warned 1 minute before the end. Each whole minute goes
// to the file at once; the end writes the last tick's minutes.
TEST_F(SessionGuardTest, SessionClockAndTheFile) {
  Begin(Settings("TimeWarning=1\nEndTime=5\n"));
  ASSERT_EQ(MSG_OK, Logon("alice", "pa ss").nLogonCode);
  // Logon does not move the clocks, so the rows count from this second and the first tick is
  // elapsed second 1.
  const int32_t tLogon = tNow;
  const struct {
    int nElapsed;      // seconds since the logon at this tick
    int nPhase;
    // Lags the file by one second: at 60 the first minute is already written but 1 is still shown,
    // and at 61 it drops to 0. The same lag lets the allowance of 2 minutes last through second
    // 120, with the countdown at 121. A value of -1 skips the check.
    int nMinutesLeft;  // in the state after the tick
    int nTimeUsed;     // the file after the tick
  } rows[] = {
      {1, PROTO_PHASE_LOGGED_ON, 1, 0},    {59, PROTO_PHASE_LOGGED_ON, 1, 0},
      {60, PROTO_PHASE_LOGGED_ON, 1, 1},   {61, PROTO_PHASE_LOGGED_ON, 0, 1},
      {119, PROTO_PHASE_LOGGED_ON, 0, 1},  {120, PROTO_PHASE_LOGGED_ON, 0, 2},
      {121, PROTO_PHASE_COUNTDOWN, -1, 2},
  };
  int nWarnings = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nElapsed);
    // The state is asked after each single tick, as a window would do it, so a warning between two
    // rows is not missed and a repeated one is counted.
    while (tNow - tLogon < row.nElapsed) {
      Tick();
      nWarnings += State().bWarnNow;
    }
    EXPECT_EQ(row.nPhase, guard.nPhase);
    if (row.nMinutesLeft >= 0) {
      EXPECT_EQ(row.nMinutesLeft, State().nMinutesLeft);
    }
    EXPECT_EQ(row.nTimeUsed, TimeUsed("alice"));
  }
  EXPECT_EQ(1, nWarnings) << "the warning is given once";
  EXPECT_EQ(Today(tLogon), LogDate("alice")) << "the logon's date";
  EXPECT_EQ(PROTO_NO_MINUTES, State().nMinutesLeft);
}

TEST_F(SessionGuardTest, WarningMarginsAsTheRulesSay) {
  // A margin as long as the allowance warns from the first second; a
  // negative one never does.
  const struct {
    // nWarnAt is the elapsed second of the warning, 0 for none. From an allowance of 120 s, a
    // margin of 1 minute gives 120 - 60 + 1 = 61, and one of 2 minutes gives 120 - 120 + 1 = 1.
    int nWarning, nWarnAt;
  } rows[] = {{2, 1}, {1, 61}, {-1, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nWarning);
    EndSessionGuard(&guard, sIni.c_str());
    Begin(Settings(("TimeWarning=" + std::to_string(row.nWarning) + "\n").c_str()));
    ASSERT_EQ(MSG_OK, Logon("alice", "pa ss").nLogonCode);
    int nWarnAt = 0;
    // Stops at 120, the last second before the time is up, so the countdown never begins here.
    for (int nElapsed = 1; nElapsed <= 120; nElapsed++) {
      Tick();
      // Keeps the last second that warned, so a warning given twice would also fail the check
      // below.
      if (State().bWarnNow) nWarnAt = nElapsed;
    }
    EXPECT_EQ(row.nWarnAt, nWarnAt);
  }
}

// EndTime 5: the countdown shows 5 s and its last second; then the window
// is to make the request, confirms it, and the force follows ForceTime
// seconds later.
TEST_F(SessionGuardTest, CountdownRequestAndForce) {
  Begin(Settings("TimeForLog=0\nEndTime=5\nForceTime=7\n"));
  Tick();
  ASSERT_EQ(PROTO_PHASE_COUNTDOWN, guard.nPhase);
  // The countdown starts at the tick that ended the wait. The moments below are set from here,
  // without ticks.
  const int64_t nStart = nMs;
  EXPECT_EQ(5000, State().nCountdownMs);
  Wait(1500);
  EXPECT_EQ(3500, State().nCountdownMs);
  EXPECT_EQ(0, State().bShutdownNow);
  // An end reported before it is due is turned down and changes nothing, so a window cannot skip
  // the countdown.
  EXPECT_EQ(PROTO_ERR_PHASE, End(PROTO_END_SHUTDOWN)) << "not yet due";
  EXPECT_EQ(PROTO_PHASE_COUNTDOWN, guard.nPhase);
  EXPECT_EQ(1, GuardWantsClient(&guard, nMs));
  nMs = nStart + 5999;
  EXPECT_EQ(0, State().bShutdownNow);
  // 5000 ms shown plus the last second, in which 0 is shown, makes the request due at 6000.
  nMs = nStart + 6000;
  EXPECT_EQ(1, State().bShutdownNow);
  EXPECT_EQ(0, State().nCountdownMs);
  // The confirmation comes 300 ms after the due moment, so the checks below can tell a force
  // counted from the confirmation from one counted from the due moment.
  Wait(300);
  EXPECT_EQ(PROTO_OK, End(PROTO_END_SHUTDOWN));
  EXPECT_EQ(PROTO_PHASE_ENDED, guard.nPhase);
  EXPECT_EQ(0, GuardWantsClient(&guard, nMs)) << "the window made its request";
  const int64_t nRequest = nMs;
  nMs = nRequest + 6999;
  EXPECT_EQ(0, GuardForceDue(&guard, nMs));
  nMs = nRequest + 7000;
  EXPECT_EQ(1, GuardForceDue(&guard, nMs));
  // The call that reports the force as due also starts the wait for the next one, so the order of
  // these checks matters.
  EXPECT_EQ(0, GuardForceDue(&guard, nMs + 1)) << "once, then again later";
  EXPECT_EQ(1, GuardForceDue(&guard, nMs + SERVICE_FORCE_RETRY_MS));
}

TEST_F(SessionGuardTest, CountdownLengthFromEndTime) {
  // Held to 30 s; "EndTime" 66 keeps 464 ms in 16 bits, which shows 0 s.
  const struct {
    const char* szEndTime;
    // The due moment is the shown length plus one second: 30000 gives 31000, and 0 gives 1000. For
    // EndTime 66 the sum is 66000 - 65536 = 464, and the second is counted from the 0 shown, not
    // from 464.
    int nShownMs, nDueMs;
  } rows[] = {{"EndTime=30\n", 30000, 31000}, {"EndTime=45\n", 30000, 31000},
              {"EndTime=0\n", 0, 1000},       {"EndTime=66\n", 0, 1000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szEndTime);
    EndSessionGuard(&guard, sIni.c_str());
    Begin(Settings((std::string("TimeForLog=0\n") + row.szEndTime).c_str()));
    Tick();
    EXPECT_EQ(row.nShownMs, State().nCountdownMs);
    const int64_t nStart = nMs;
    nMs = nStart + row.nDueMs - 1;
    EXPECT_EQ(0, State().bShutdownNow);
    nMs = nStart + row.nDueMs;
    EXPECT_EQ(1, State().bShutdownNow);
  }
}

TEST_F(SessionGuardTest, NoForceWithoutForceTime) {
  // No ForceTime line is given, so the thousand seconds below must pass without a force.
  Begin(Settings("TimeForLog=0\nEndTime=0\n"));
  Tick();
  Wait(1000);
  ASSERT_EQ(PROTO_OK, End(PROTO_END_SHUTDOWN));
  for (int i = 0; i < 1000; i++) {
    Wait(1000);
    ASSERT_EQ(0, GuardForceDue(&guard, nMs));
  }
}

// A window that never confirms: the service stops waiting a few seconds
// after the request was due, starts another one, and counts the force
// from then.
TEST_F(SessionGuardTest, UnconfirmedRequest) {
  Begin(Settings("TimeForLog=0\nEndTime=0\nForceTime=3\n"));
  Tick();
  // Even an EndTime of 0 has its last second, so the request is due 1000 ms after the tick.
  const int64_t nDue = nMs + 1000;
  nMs = nDue + SERVICE_CONFIRM_GRACE_MS - 1;
  EXPECT_EQ(0, GuardConfirmOverdue(&guard, nMs));
  nMs = nDue + SERVICE_CONFIRM_GRACE_MS;
  EXPECT_EQ(1, GuardConfirmOverdue(&guard, nMs));
  // Reported once only: the call that returned 1 has already marked the request as given up.
  EXPECT_EQ(0, GuardConfirmOverdue(&guard, nMs + 1));
  EXPECT_EQ(1, GuardWantsClient(&guard, nMs)) << "a window for the request";
  EXPECT_EQ(1, State().bShutdownNow);
  const int64_t nGaveUp = nMs;
  Wait(1000);
  EXPECT_EQ(PROTO_OK, End(PROTO_END_SHUTDOWN)) << "the new window confirms";
  // The late confirmation does not restart the force. ForceTime 3 runs from the moment of giving
  // up, so it is due only 2 s after the window confirmed.
  EXPECT_EQ(0, GuardForceDue(&guard, nGaveUp + 2999));
  EXPECT_EQ(1, GuardForceDue(&guard, nGaveUp + 3000));
}

TEST_F(SessionGuardTest, ReleaseEndsTheGuarding) {
  Begin(Settings(""));
  ASSERT_EQ(MSG_OK, Logon("alice", "pa ss").nLogonCode);
  // Ninety seconds hold one whole minute, already in the file. The other 30 seconds are not
  // written by the release.
  Ticks(90);
  // The universal password is compared with its case, so a capital letter is enough to refuse it.
  EXPECT_EQ(PROTO_RELEASE_WRONG, Release("Sesame").nRelease);
  EXPECT_EQ(PROTO_RELEASE_DONE, Release("sesame").nRelease);
  EXPECT_EQ(PROTO_PHASE_RELEASED, guard.nPhase);
  EXPECT_EQ(0, GuardWantsClient(&guard, nMs));
  EXPECT_EQ(1, TimeUsed("alice")) << "the minute already written stays";
  EXPECT_EQ(PROTO_OK, End(PROTO_END_RELEASED));
  // With the 90 ticks before, this makes 210 s, well past alice's 120 s, so a session clock still
  // running would show.
  Ticks(120);
  EXPECT_EQ(PROTO_PHASE_RELEASED, guard.nPhase) << "no time up any more";
}

TEST_F(SessionGuardTest, ReleaseDuringTheCountdownAsksAtOnceWithoutForce) {
  Begin(Settings("TimeForLog=0\nEndTime=30\nForceTime=5\n"));
  Tick();
  Wait(2000);
  EXPECT_EQ(0, State().bShutdownNow);
  EXPECT_EQ(PROTO_RELEASE_DONE, Release("sesame").nRelease);
  // Unlike a release while logged on, this one keeps the COUNTDOWN phase, because the window still
  // has to make the shutdown request.
  EXPECT_EQ(PROTO_PHASE_COUNTDOWN, guard.nPhase);
  EXPECT_EQ(1, State().bShutdownNow) << "the countdown is cut short";
  EXPECT_EQ(PROTO_OK, End(PROTO_END_SHUTDOWN));
  // A hundred seconds, far more than the ForceTime of 5 in the settings.
  for (int i = 0; i < 100; i++) {
    Wait(1000);
    ASSERT_EQ(0, GuardForceDue(&guard, nMs)) << "a release never forces";
  }
}

TEST_F(SessionGuardTest, WrongUniversalPasswordsPause) {
  Begin(Settings(""));
  for (int i = 0; i < RELEASE_FREE_TRIES; i++)
    EXPECT_EQ(PROTO_RELEASE_WRONG, Release("nope").nRelease);
  // The right password is used on purpose: during a pause even it is refused, and nothing but the
  // pause is reported.
  PipeMessage answer = Release("sesame");
  EXPECT_EQ(PROTO_RELEASE_PAUSED, answer.nRelease) << "refused unread";
  EXPECT_EQ(RELEASE_FIRST_PAUSE_SECONDS, answer.nPauseSeconds);
  // Half a second before the end of the pause, the 500 ms left are rounded up to 1, so a window
  // never shows 0 while still refused.
  Wait(RELEASE_FIRST_PAUSE_SECONDS * 1000 - 500);
  EXPECT_EQ(1, Release("sesame").nPauseSeconds);
  Wait(500);
  // Exactly at the end of the pause a password is read again. One more wrong try brings the next
  // pause at once, twice as long, without new free tries.
  EXPECT_EQ(PROTO_RELEASE_WRONG, Release("nope").nRelease);
  EXPECT_EQ(2 * RELEASE_FIRST_PAUSE_SECONDS, Release("sesame").nPauseSeconds);
  Wait(2 * RELEASE_FIRST_PAUSE_SECONDS * 1000);
  EXPECT_EQ(PROTO_RELEASE_DONE, Release("sesame").nRelease);
}

TEST_F(SessionGuardTest, WindowsSessionEndLetsTheWindowGoAWhile) {
  Begin(Settings(""));
  EXPECT_EQ(PROTO_OK, End(PROTO_END_SESSION));
  // The window goes with the Windows session, so no new one is wanted until the grace has passed.
  // The two checks sit on either side of that limit.
  EXPECT_EQ(0, GuardWantsClient(&guard, nMs + SERVICE_SESSION_END_GRACE_MS - 1));
  EXPECT_EQ(1, GuardWantsClient(&guard, nMs + SERVICE_SESSION_END_GRACE_MS));
}

TEST_F(SessionGuardTest, TheEndOfTheGuardRecordsTheMinutesSoFar) {
  Begin(Settings(""));
  ASSERT_EQ(MSG_OK, Logon("alice", "pa ss").nLogonCode);
  // One second short of a whole minute. TimeUsed is 0 because the logon reset the old 7, and
  // LogDate still has its old value.
  Ticks(59);
  EXPECT_EQ(0, TimeUsed("alice"));
  EXPECT_EQ("01/01/01", LogDate("alice"));
  // Ended by the test itself, because the file must be read after the stop and TearDown would come
  // too late.
  EndSessionGuard(&guard, sIni.c_str());
  EXPECT_EQ(0, TimeUsed("alice"));
  EXPECT_EQ(Today(kLogonTime), LogDate("alice")) << "written by the stop";
}

// A file whose settings do not read: fixed settings, nobody logs on, and
// only a universal password that reads releases.
TEST_F(SessionGuardTest, FileThatCannotBeRead) {
  const struct {
    const char* szLabel;
    std::string sText;
    int nMessage;
    int bReleases;
  } rows[] = {
      {"no file", "", MSG_NO_AUTHOR, 0},
      {"no [Comment]", "[Security]\nUniversal=sesame\nTimeForLog=2\n", MSG_NO_AUTHOR, 1},
      {"no universal password",
       "[Comment]\nAuthor=a\nDate=d\nVersion=v\n[Security]\nTimeForLog=2\n",
       MSG_NO_UNIVERSAL, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szLabel);
    EndSessionGuard(&guard, sIni.c_str());
    // Begin writes nothing for an empty text, so without this the "no file" row would depend on
    // what was there before.
    DeleteFileA(sIni.c_str());
    Begin(row.sText);
    EXPECT_EQ(row.nMessage, State().nMessage);
    // Reading the state uses the message up, so the check for the row's message has to come first.
    EXPECT_EQ(MSG_OK, State().nMessage) << "the message is shown once";
    // Two rows ask for TimeForLog=2, but a file that does not read has no say: the fixed wait
    // applies and is still running after its last blinking tick.
    Ticks(SERVICE_FALLBACK_TIME_FOR_LOG);
    EXPECT_EQ(PROTO_PHASE_WAITING, guard.nPhase) << "the usual wait, whatever the file";
    EXPECT_EQ(PROTO_RELEASE_WRONG, Release("").nRelease) << "empty never releases";
    EXPECT_EQ(row.bReleases ? PROTO_RELEASE_DONE : PROTO_RELEASE_WRONG,
              Release("sesame").nRelease);
    // A released guard has no countdown, so only the rows that cannot release go on to the fixed
    // end and force times.
    if (row.bReleases) continue;
    Tick();
    EXPECT_EQ(PROTO_PHASE_COUNTDOWN, guard.nPhase);
    EXPECT_EQ(SERVICE_FALLBACK_END_TIME_MS, State().nCountdownMs);
    // The fixed countdown also has its last second, hence the extra 1000 ms before the end is
    // accepted.
    Wait(SERVICE_FALLBACK_END_TIME_MS + 1000);
    ASSERT_EQ(PROTO_OK, End(PROTO_END_SHUTDOWN));
    const int64_t nRequest = nMs;
    EXPECT_EQ(0, GuardForceDue(&guard, nRequest + SERVICE_FALLBACK_FORCE_TIME * 1000 - 1));
    EXPECT_EQ(1, GuardForceDue(&guard, nRequest + SERVICE_FALLBACK_FORCE_TIME * 1000));
  }
}

TEST_F(SessionGuardTest, NobodyLogsOnWithoutTheSettings) {
  // alice's account is complete, but there is no [Comment] section, so the settings do not read.
  // The right password then ends the session without counting an attempt.
  Begin("[Security]\nUniversal=sesame\n[Users]\n[alice]\nPassword=pa ss\nLogDate=\n");
  EXPECT_EQ(MSG_NO_USERS, Logon("alice", "pa ss").nLogonCode);
  EXPECT_EQ(PROTO_PHASE_COUNTDOWN, guard.nPhase);
  EXPECT_EQ(0, guard.nAttempts);
}

// The data folder's rights, as the check reads them.
TEST(DataFolderRights, OnlySystemAndAdministratorsWithoutInheritance) {
  // In these strings P after D: blocks inheritance, A allows and D denies, FA is full access and
  // FR reading. SY is the system, BA the administrators, BU the users and WD everyone. The order
  // of the entries does not matter, and the system alone is enough.
  const struct {
    const wchar_t* wszSddl;
    int bOurs;
  } rows[] = {
      {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", 1},
      {L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", 1},
      {L"D:P(A;OICI;FA;;;SY)", 1},
      {L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", 0},           // inherits
      {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;FR;;;BU)", 0},  // the users read
      {L"D:P(A;OICI;FA;;;SY)(D;;FA;;;WD)", 0},             // a deny entry
      {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;WD)", 0},
      {L"D:P", 0},                                          // nobody at all
  };
  for (const auto& row : rows) {
    // Narrows the text one character at a time for the failure label, which works because the
    // strings are plain ASCII.
    SCOPED_TRACE(std::string(row.wszSddl, row.wszSddl + wcslen(row.wszSddl)));
    PSECURITY_DESCRIPTOR pSd = NULL;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        row.wszSddl, SDDL_REVISION_1, &pSd, NULL));
    BOOL bPresent = FALSE, bDefaulted = FALSE;
    PACL pDacl = NULL;
    ASSERT_TRUE(GetSecurityDescriptorDacl(pSd, &bPresent, &pDacl, &bDefaulted));
    EXPECT_EQ(row.bOurs, DataFolderDaclIsOurs(pSd, pDacl));
    // pDacl points into this descriptor, so it is freed only after the check. The conversion
    // allocates it for the caller to release with LocalFree.
    LocalFree(pSd);
  }
  EXPECT_EQ(0, DataFolderDaclIsOurs(NULL, NULL)) << "no rights read";
}

}  // namespace
