// The logon window on its paths that end in the countdown and a real
// shutdown request (vetoed by each scene): a whole typical day, the logon
// wait running out, refusals that end the session, a close request, and
// the session ending while the warning is open.
#include <time.h>
#include "ui/logon_scene.h"
#include "support/test_clock.h"

namespace {

using namespace logon_scene;

const char kWarningText[] = "Attention: Arr\xea" "t de l'ordinateur imminent.";
const int kMinute = 60;


// alice's section of the scene file with other values of her own.
std::string WithAlice(int nUsed, const std::string& sDate) {
  SceneIni ini;
  ini.nAliceUsed = nUsed;
  ini.sAliceDate = sDate;
  return SceneIniText(ini);
}

// The guard's clock nMinutes after the logon.
void LogonMinutesAgo(int nMinutes) {
  ClockAt(pParam->tLogon, nMinutes * kMinute);
}

// The countdown was shown once, owned by the logon window, then
// everything went: the window, the records, the tray icon.
void ExpectEndedThroughTheCountdown(LogonScene* pScene, HWND hWindow) {
  EXPECT_EQ(pScene->Count(KIND_COUNTDOWN), 1);
  for (const SeenDialog& seen : pScene->listSeen)
    if (seen.nKind == KIND_COUNTDOWN) {
      EXPECT_EQ(seen.hOwner, hWindow);
    }
  EXPECT_FALSE(IsWindow(hWindow));
  EXPECT_EQ(pParam, (GuardState*)NULL);
  EXPECT_EQ(pCfg, (GuardConfig*)NULL);
  EXPECT_FALSE(pScene->TrayIconPresent());
}

// The day of a user from the window's side. alice logged on yesterday:
// the logon resets her minutes to 0; the window hides and the blinking
// icon returns to the guard's eye. Ticks are quiet until the warning
// margin; the warning opens once (ticks while it shows only blink), then
// every tick blinks; past the allowance the minutes and the date are
// saved, the countdown runs and Windows is asked once to shut down.
TEST_F(LogonScene, TypicalDay) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  HWND hWindow = hLogon;
  HICON hGuard = GuardIcon(IDI_GUARD), hBlink = GuardIcon(IDI_BLINK);
  ASSERT_NE(hGuard, hBlink);
  Tick();
  if (nidTray.hIcon != hBlink) Tick();
  ASSERT_EQ(nidTray.hIcon, hBlink) << "the icon blinks while nobody logs on";

  TypeCredentials("alice", "pw");
  EXPECT_STREQ(pParam->szUserName, "alice");
  PressEnter();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(IsWindowVisible(hLogon));
  EXPECT_TRUE(IsWindow(hLogon));
  EXPECT_EQ(pParam->bLoggedOn, 1);
  EXPECT_STREQ(pParam->szPassword, "pw");
  EXPECT_EQ(nidTray.hIcon, hGuard);
  EXPECT_EQ(ReadFileBytes(sIni), WithAlice(0, Yesterday()));

  LogonMinutesAgo(26);  // 4 minutes left, the margin is 3
  uint8_t bBlinkBefore = pParam->bBlink;
  Tick();
  Tick();
  EXPECT_TRUE(listSeen.empty());
  EXPECT_EQ(pParam->bBlink, bBlinkBefore) << "quiet ticks blink";
  EXPECT_EQ(nidTray.hIcon, hGuard);

  LogonMinutesAgo(28);
  int nBlinksWhileOpen = 0;
  onDialog = [this, &nBlinksWhileOpen](HWND, const SeenDialog& seen) {
    if (seen.nKind != KIND_BOX) return false;
    uint8_t bBefore = pParam->bBlink;
    Tick();
    nBlinksWhileOpen += pParam->bBlink != bBefore;
    bBefore = pParam->bBlink;
    Tick();
    nBlinksWhileOpen += pParam->bBlink != bBefore;
    return false;
  };
  Tick();
  std::vector<SeenDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].sCaption, "INFORMATION");
  EXPECT_EQ(boxes[0].sText, kWarningText);
  EXPECT_EQ(boxes[0].hOwner, hLogon);
  EXPECT_EQ(boxes[0].listButtons, std::vector<int>{IDOK});
  EXPECT_FALSE(boxes[0].bIcon);
  EXPECT_EQ(pParam->bWarned, 1);
  EXPECT_EQ(nBlinksWhileOpen, 2) << "ticks under the warning only blink";
  uint8_t bBefore = pParam->bBlink;
  Tick();
  EXPECT_NE(pParam->bBlink, bBefore) << "after the warning every tick blinks";
  EXPECT_EQ(Boxes().size(), 1u) << "the warning comes once";

  LogonMinutesAgo(31);
  onDialog = nullptr;
  Tick();
  ASSERT_TRUE(WaitUntilEnded());
  ExpectEndedThroughTheCountdown(this, hWindow);
  EXPECT_EQ(ReadFileBytes(sIni), WithAlice(31, Today()));
  ExpectOneShutdownRequest();
}

// Nobody logs on: with TimeForLog 2 the icon shows the eye, the red eye,
// and the third tick ends the wait: countdown and request, nothing saved.
TEST_F(LogonScene, LogonWaitRunsOut) {
  SceneIni ini;
  ini.nForLog = 2;
  ASSERT_NE(Start(ini), (HWND)NULL);
  HWND hWindow = hLogon;
  KillTimer(hLogon, TICK_TIMER_ID);  // the ticks are the scene's own
  Tick();
  EXPECT_EQ(nidTray.hIcon, GuardIcon(IDI_GUARD));
  Tick();
  EXPECT_EQ(nidTray.hIcon, GuardIcon(IDI_BLINK));
  EXPECT_TRUE(IsWindow(hLogon));
  Tick();
  ASSERT_TRUE(WaitUntilEnded());
  ExpectEndedThroughTheCountdown(this, hWindow);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectOneShutdownRequest();
}

// A refusal other than a wrong password shows its box over the hidden
// window, then the session ends with the countdown and the request.
void ExpectRefusalEnds(LogonScene* pScene, const char* szCaption,
                       const char* szText) {
  HWND hWindow = pScene->hLogon;
  bool bHiddenUnderBox = false;
  pScene->onDialog = [&](HWND, const SeenDialog& seen) {
    if (seen.nKind == KIND_BOX) bHiddenUnderBox = !IsWindowVisible(hWindow);
    return false;
  };
  pScene->PressEnter();
  ASSERT_TRUE(pScene->WaitUntilEnded());
  std::vector<SeenDialog> boxes = pScene->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].sCaption, szCaption);
  EXPECT_EQ(boxes[0].sText, szText);
  EXPECT_EQ(boxes[0].hOwner, hWindow);
  EXPECT_TRUE(bHiddenUnderBox);
  ASSERT_GE(pScene->listSeen.size(), 2u);
  EXPECT_EQ(pScene->listSeen.back().nKind, KIND_COUNTDOWN)
      << "the countdown follows the box";
  ExpectEndedThroughTheCountdown(pScene, hWindow);
}

// alice has used her 30 minutes today already.
TEST_F(LogonScene, DaysAllowanceUsedUpEndsTheSession) {
  SceneIni ini;
  ini.nAliceUsed = 30;
  ini.sAliceDate = Today();
  ASSERT_NE(Start(ini), (HWND)NULL);
  TypeCredentials("alice", "pw");
  ExpectRefusalEnds(this, "PLUS DE TEMPS DISPONIBLE",
                    "Temps allou\xe9 d\xe9" "pass\xe9 !");
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectOneShutdownRequest();
}

// Tests 0 allows one attempt; the second is refused before it is judged.
TEST_F(LogonScene, TooManyAttemptsEndsTheSession) {
  SceneIni ini;
  ini.nTests = 0;
  ASSERT_NE(Start(ini), (HWND)NULL);
  TypeCredentials("alice", "wrong");
  PressEnter();
  ASSERT_EQ(Boxes().size(), 1u);  // message 16
  listSeen.clear();
  ExpectRefusalEnds(this, "ESSAIS IMPOSSIBLES",
                    "Nombre d'essais d\xe9" "pass\xe9 !");
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectOneShutdownRequest();
}

// A close request while a user is logged on: the minutes are saved, the
// countdown runs, Windows is asked, and the tray icon goes.
TEST_F(LogonScene, CloseWhileLoggedOnSavesAndShutsDown) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  HWND hWindow = hLogon;
  TypeCredentials("alice", "pw");
  PressEnter();
  ASSERT_EQ(pParam->bLoggedOn, 1);
  LogonMinutesAgo(7);
  Tick();
  PostMessageA(hLogon, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntilEnded());
  ExpectEndedThroughTheCountdown(this, hWindow);
  EXPECT_EQ(ReadFileBytes(sIni), WithAlice(7, Today()));
  ExpectOneShutdownRequest();
}

// The allowance runs out while the warning is still open: the session
// ends inside the box's loop, the box goes with the window, and the
// warning's handler, resuming, blinks no more.
TEST_F(LogonScene, SessionEndingUnderTheWarningLeavesNothingBehind) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  HWND hWindow = hLogon;
  TypeCredentials("alice", "pw");
  PressEnter();
  ASSERT_EQ(pParam->bLoggedOn, 1);
  KillTimer(hLogon, TICK_TIMER_ID);  // the ticks are the scene's own
  LogonMinutesAgo(28);
  HICON hIconAtEnd = NULL;
  onDialog = [&](HWND, const SeenDialog& seen) {
    if (seen.nKind != KIND_BOX) return false;
    LogonMinutesAgo(31);
    hIconAtEnd = nidTray.hIcon;
    // Delivered by the box's own loop, as the timer's tick would be.
    PostMessageA(hLogon, WM_TIMER, TICK_TIMER_ID, 0);
    return true;  // the box stays open: the end closes it
  };
  Tick();
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(nidTray.hIcon, hIconAtEnd) << "a blink after the end";
  EXPECT_TRUE(ThreadDialogs().empty());
  ExpectEndedThroughTheCountdown(this, hWindow);
  EXPECT_EQ(ReadFileBytes(sIni), WithAlice(31, Today()));
  ExpectOneShutdownRequest();
}

}  // namespace
