// The logon window in protected mode against a stand-in of the service:
// it shows what the service answers and decides nothing. The logon, its
// refusals, a window started again in the session's state, the warning and
// the service's messages, the supervisor's release, a close request from
// elsewhere, and a service that goes away. No tolvek.ini anywhere.
#include <atomic>
#include <thread>
#include "client/client_scene.h"

namespace {

using namespace client_scene;

const char kWarningText[] = "Attention: Arr\xea" "t de l'ordinateur imminent.";

TEST_F(ClientScene, WaitingShowsTheLogonWindowAndBlinksAsTheServiceSays) {
  ASSERT_NE(StartClient(Blinking(FakeState(PROTO_PHASE_WAITING))), (HWND)NULL);
  fake->SetState(Blinking(FakeState(PROTO_PHASE_WAITING)));
  EXPECT_TRUE(Visible());
  EXPECT_FALSE(Enabled(IDC_LOGON_PASSWORD));
  EXPECT_FALSE(Enabled(IDC_LOGON_ENTER));
  EXPECT_TRUE(TrayIconPresent());
  HICON hGuard = GuardIcon(IDI_GUARD), hBlink = GuardIcon(IDI_BLINK);
  Tick();
  HICON hFirst = nidTray.hIcon;
  Tick();
  EXPECT_NE(nidTray.hIcon, hFirst);
  EXPECT_TRUE(hFirst == hGuard || hFirst == hBlink);
  // A state without the blink leaves the icon as it is.
  fake->SetState(FakeState(PROTO_PHASE_WAITING));
  HICON hBefore = nidTray.hIcon;
  Tick();
  EXPECT_EQ(nidTray.hIcon, hBefore);
  EXPECT_EQ(Tip(), kTipPrefix);
  EXPECT_TRUE(Boxes().empty());
  // The service keeps the file: the window never makes one.
  EXPECT_FALSE(FileExists(sIni));
}

TEST_F(ClientScene, AnAcceptedLogonHidesTheWindowAndTheTipTellsTheMinutes) {
  ASSERT_NE(StartClient(Blinking(FakeState(PROTO_PHASE_WAITING))), (HWND)NULL);
  fake->SetLogonResult(MSG_OK);
  fake->SetState(FakeState(PROTO_PHASE_LOGGED_ON, 25));
  TypeCredentials("anna", "s3cret");
  PressEnter();
  EXPECT_FALSE(Visible());
  EXPECT_EQ(Tip(), "Gardien TOLVEK - 25 min");
  EXPECT_EQ(nidTray.hIcon, GuardIcon(IDI_GUARD));
  std::vector<PipeMessage> logons = Received(PROTO_LOGON);
  ASSERT_EQ(logons.size(), 1u);
  EXPECT_STREQ(logons[0].szUserName, "anna");
  EXPECT_STREQ(logons[0].szPassword, "s3cret");
  // The minutes as the service counts them, tick by tick.
  fake->SetState(FakeState(PROTO_PHASE_LOGGED_ON, 24));
  Tick();
  EXPECT_EQ(Tip(), "Gardien TOLVEK - 24 min");
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClientScene, ARefusedLogonShowsMessage16AndTheWindowAgain) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_WAITING)), (HWND)NULL);
  fake->SetLogonResult(MSG_REFUSED);
  TypeCredentials("anna", "faux");
  PressEnter();
  std::vector<SeenDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].sCaption, "ERREUR D'IDENTIFICATION");
  EXPECT_EQ(boxes[0].sText, "Nom d'utilisateur et/ou mot de passe incorrect !");
  EXPECT_EQ(boxes[0].hOwner, hLogon);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(DlgItemText(hLogon, IDC_LOGON_NAME), "anna");
  EXPECT_TRUE(Enabled(IDC_LOGON_ENTER));
}

// The refusals of the day's time with the message the service's code and
// next period make.
TEST_F(ClientScene, ARefusalForTheHoursShowsTheNextPeriod) {
  struct Row {
    uint8_t nCode;
    uint16_t nNextStart;
    const char* szText;
  };
  const Row kRows[] = {
      {MSG_NEXT_HOURS, 16 * 60,
       "Connexion impossible \xe0 cette heure ! Prochaine p\xe9riode \xe0 "
       "16:00."},
      {MSG_NEXT_HOURS, 7 * 60 + 5,
       "Connexion impossible \xe0 cette heure ! Prochaine p\xe9riode \xe0 "
       "07:05."},
      {MSG_NO_MORE_HOURS, PROTO_NO_START,
       "Connexion impossible \xe0 cette heure ! Plus de p\xe9riode "
       "aujourd'hui."},
      {MSG_TIME_SPENT, PROTO_NO_START, "Temps allou\xe9 d\xe9pass\xe9 !"},
  };
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_WAITING)), (HWND)NULL);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.szText);
    listSeen.clear();
    ShowWindow(hLogon, SW_SHOWNORMAL);
    fake->SetLogonResult(row.nCode, row.nNextStart);
    TypeCredentials("anna", "s3cret");
    PressEnter();
    std::vector<SeenDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, row.szText);
    EXPECT_EQ(boxes[0].sCaption, MessageCaption(row.nCode));
  }
}

// Started again while a user is logged on: the tray icon only, the clock
// as the service has it.
TEST_F(ClientScene, StartedWhileLoggedOnShowsOnlyTheTrayIcon) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_LOGGED_ON, 12)), (HWND)NULL);
  fake->SetState(FakeState(PROTO_PHASE_LOGGED_ON, 12));
  PumpFor(300);
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(TrayIconPresent());
  EXPECT_EQ(Tip(), "Gardien TOLVEK - 12 min");
  EXPECT_TRUE(Received(PROTO_LOGON).empty());
  EXPECT_TRUE(Boxes().empty());
}

// Started again during the countdown: the countdown with the seconds the
// service has left, rounded up, and no logon window.
TEST_F(ClientScene, StartedDuringTheCountdownShowsTheSecondsLeft) {
  std::string sSeconds;
  bool bLogonShown = true;
  onDialog = [&](HWND hDlg, const SeenDialog& seen) {
    if (seen.nKind != KIND_COUNTDOWN) return false;
    sSeconds = DlgItemText(hDlg, IDC_CD_SECONDS);
    bLogonShown = Visible();
    PostMessageA(hDlg, WM_CLOSE, 0, 0);
    return true;
  };
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_COUNTDOWN, PROTO_NO_MINUTES, 4200)),
            (HWND)NULL);
  fake->SetState(FakeState(PROTO_PHASE_COUNTDOWN, PROTO_NO_MINUTES, 4200));
  ASSERT_TRUE(PumpUntil([&] { return Count(KIND_COUNTDOWN) > 0; }, kBoxWaitMs));
  PumpFor(200);
  EXPECT_EQ(sSeconds, "5");
  EXPECT_FALSE(bLogonShown);
  EXPECT_TRUE(IsWindow(hLogon)) << "the end is the service's";
  // One countdown per end, however many ticks find the phase.
  Tick();
  EXPECT_EQ(Count(KIND_COUNTDOWN), 1);
}

// The service hands the warning out once; the window shows it once.
TEST_F(ClientScene, TheWarningShowsOnceWhenTheServiceSaysSo) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_LOGGED_ON, 3)), (HWND)NULL);
  PipeMessage warn = Blinking(FakeState(PROTO_PHASE_LOGGED_ON, 2));
  warn.bWarnNow = 1;
  fake->SetStateOnce(warn);
  Tick();
  Tick();
  Tick();
  std::vector<SeenDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].sCaption, "INFORMATION");
  EXPECT_EQ(boxes[0].sText, kWarningText);
  EXPECT_EQ(boxes[0].hOwner, hLogon);
  EXPECT_EQ(Tip(), "Gardien TOLVEK - 2 min");
}

// A message the service has for the window: shown from the HELLO's state.
TEST_F(ClientScene, TheServicesMessageShowsAtTheStart) {
  PipeMessage first = FakeState(PROTO_PHASE_WAITING);
  first.nMessage = MSG_NO_AUTHOR;
  ASSERT_NE(StartClient(first), (HWND)NULL);
  PumpFor(300);
  std::vector<SeenDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].sCaption, "Erreur");
  EXPECT_EQ(boxes[0].sText,
            "tolvek.ini : Auteur du fichier de configuration inconnu !.");
  EXPECT_TRUE(Visible());
}

// Another program's close request ends nothing: the service decides.
TEST_F(ClientScene, ACloseRequestFromElsewhereChangesNothing) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_LOGGED_ON, 20)), (HWND)NULL);
  fake->SetState(FakeState(PROTO_PHASE_LOGGED_ON, 20));
  SendMessageA(hLogon, WM_CLOSE, 0, 0);
  PumpFor(300);
  EXPECT_TRUE(IsWindow(hLogon));
  EXPECT_TRUE(TrayIconPresent());
  EXPECT_TRUE(Received(PROTO_END).empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Count(KIND_COUNTDOWN), 0);
}

// The service gone: the window goes quietly, saying nothing to nobody.
TEST_F(ClientScene, TheServiceGoneEndsTheWindowQuietly) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_LOGGED_ON, 20)), (HWND)NULL);
  fake->Stop();
  Tick();
  EXPECT_TRUE(WaitUntilEnded());
  EXPECT_FALSE(TrayIconPresent());
  EXPECT_TRUE(Received(PROTO_END).empty());
  EXPECT_EQ(Count(KIND_COUNTDOWN), 0);
  EXPECT_TRUE(Boxes().empty());
}

// The supervisor window in protected mode: the service's minutes, and the
// typed password sent as it is, never compared here.
class ClientSupervisor : public ClientScene {
 public:
  // Opens the supervisor window from the tray, types szTyped, presses
  // VALIDER, and when fnSettled says so reads it back and closes it.
  void TryRelease(const char* szTyped, std::function<bool(HWND)> fnSettled) {
    onDialog = [=](HWND hDlg, const SeenDialog& seen) {
      if (seen.nKind == KIND_BOX) nBoxes++;
      if (seen.nKind != KIND_SUPERVISOR) return false;
      sMinutes = DlgItemText(hDlg, IDC_SUP_MINUTES);
      SetDlgItemTextA(hDlg, IDC_SUP_PASSWORD, szTyped);
      PostMessageA(GetDlgItem(hDlg, IDC_SUP_VALIDATE), BM_CLICK, 0, 0);
      // Read on a thread of its own while this one runs the window.
      std::thread([=] {
        PumpLessWait(hDlg, fnSettled);
        bFieldEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_SUP_PASSWORD));
        bButtonEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_SUP_VALIDATE));
        PostMessageA(hDlg, WM_CLOSE, 0, 0);
      }).detach();
      return true;
    };
    SendMessageA(hLogon, WM_TRAYNOTIFY, 0, WM_MOUSEMOVE);
  }
  static void PumpLessWait(HWND hDlg, const std::function<bool(HWND)>& fnDone) {
    DWORD nStart = GetTickCount();
    while (IsWindow(hDlg) && !fnDone(hDlg) && GetTickCount() - nStart < kBoxWaitMs)
      Sleep(20);
  }
  std::string sMinutes;
  std::atomic<int> nBoxes{0};
  std::atomic<bool> bFieldEnabled{true}, bButtonEnabled{true};
};

TEST_F(ClientSupervisor, AWrongPasswordLocksTheWindow) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_LOGGED_ON, 25)), (HWND)NULL);
  fake->SetState(FakeState(PROTO_PHASE_LOGGED_ON, 25));
  fake->SetReleaseResult(PROTO_RELEASE_WRONG);
  PumpFor(200);
  TryRelease("Sesame ", [](HWND hDlg) {
    return !IsWindowEnabled(GetDlgItem(hDlg, IDC_SUP_PASSWORD));
  });
  EXPECT_EQ(sMinutes, "25");
  EXPECT_FALSE(bFieldEnabled);
  EXPECT_FALSE(bButtonEnabled);
  std::vector<PipeMessage> releases = Received(PROTO_RELEASE);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_STREQ(releases[0].szUniversal, "Sesame ");
  EXPECT_TRUE(IsWindow(hLogon));
  EXPECT_TRUE(Boxes().empty());
}

// During the service's pause the window says how long, and the field stays
// for a try once the pause is over.
TEST_F(ClientSupervisor, APauseSaysHowLongAndKeepsTheField) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_WAITING)), (HWND)NULL);
  fake->SetReleaseResult(PROTO_RELEASE_PAUSED, 30);
  TryRelease("sesame", [this](HWND) { return nBoxes > 0; });
  std::vector<SeenDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].sCaption, "ESSAIS SUSPENDUS");
  EXPECT_EQ(boxes[0].sText, "Trop d'essais ! R\xe9" "essayez dans 30 secondes.");
  EXPECT_NE(boxes[0].hOwner, hLogon) << "owned by the supervisor window";
  EXPECT_TRUE(bFieldEnabled);
  EXPECT_TRUE(bButtonEnabled);
  // Before a logon the service has no minutes to show.
  EXPECT_EQ(sMinutes, "");
  EXPECT_TRUE(IsWindow(hLogon));
}

}  // namespace
