// The logon window on its paths that never ask for a shutdown: the start,
// the fields as a person fills them, a refused attempt, the tray icon and
// the supervisor, the universal password, and the starts that fail.
#include "ui/logon_scene.h"
#include "support/test_clock.h"

namespace {

using namespace logon_scene;

const char kInitFailed[] = "IHM OnCreate : initialisation impossible !.";
const char kBadLogon[] = "Nom d'utilisateur et/ou mot de passe incorrect !";

// The tray draws small icons (16x16 at 96 DPI): it is handed the group's
// small image, not the 32x32 one for the shell to shrink.
void ExpectSmallIcon(HICON hIcon) {
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(hIcon, &info));
  BITMAP bm = {};
  GetObjectA(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(bm.bmHeight, GetSystemMetrics(SM_CYSMICON));
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

// The window shows centred with the focus on "A propos" and both the
// password field and ENTRER disabled; the tray record is the first layout
// of 88 bytes; the first tick comes about a second later. A release ends
// everything without a box, a save or a request.
TEST_F(LogonScene, StartsWithTheCredentialsClosedAndTheTrayIconAdded) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  EXPECT_TRUE(IsWindowVisible(hLogon));
  EXPECT_EQ(GetFocus(), Item(IDC_LOGON_ABOUT));
  EXPECT_TRUE(Enabled(IDC_LOGON_NAME));
  EXPECT_FALSE(Enabled(IDC_LOGON_PASSWORD));
  EXPECT_FALSE(Enabled(IDC_LOGON_ENTER));

  EXPECT_EQ(nidTray.cbSize, 88u);
  EXPECT_EQ(nidTray.hWnd, hLogon);
  EXPECT_EQ(nidTray.uID, 102u);
  EXPECT_EQ(nidTray.uFlags, 7u);
  EXPECT_EQ(nidTray.uCallbackMessage, 1124u);
  EXPECT_EQ(nidTray.hIcon, GuardIcon(IDI_GUARD));
  ExpectSmallIcon(nidTray.hIcon);
  EXPECT_STREQ(nidTray.szTip, "Gardien TOLVEK");
  EXPECT_TRUE(TrayIconPresent());

  ASSERT_NE(pParam, (GuardState*)NULL);
  EXPECT_EQ(pParam->hWnd, hLogon);
  EXPECT_EQ(pParam->pNotifyIcon, &nidTray);
  EXPECT_NE(pCfg, (GuardConfig*)NULL);
  EXPECT_EQ(pParam->pConfig, pCfg);
  EXPECT_EQ(pParam->bSupervisorOpen, 0);
  EXPECT_EQ(pParam->nLogonTicks, 0u);
  EXPECT_TRUE(PumpUntil([] { return pParam->nLogonTicks >= 1; }, 3000))
      << "the one-second timer does not reach the window";

  EndReleased();
  EXPECT_FALSE(IsWindow(hLogon));
  EXPECT_EQ(pParam, (GuardState*)NULL);
  EXPECT_EQ(pCfg, (GuardConfig*)NULL);
  EXPECT_FALSE(TrayIconPresent());
  EXPECT_TRUE(listSeen.empty());
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectNoShutdownRequest();
}

// Any notification of the name field opens the password field, even with
// the name empty; any of the password field opens ENTRER and takes the
// name typed so far. Editing the name afterwards without going back to the
// password field changes nothing of what ENTRER sends; the refusal shows
// message 16 over the hidden window, which then comes back with its fields
// as they were. The next attempt is counted on top of the first.
TEST_F(LogonScene, NameTakenAtThePasswordFieldAndARefusedAttemptKeepsTheFields) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  Focus(IDC_LOGON_NAME);
  EXPECT_TRUE(Enabled(IDC_LOGON_PASSWORD));
  EXPECT_FALSE(Enabled(IDC_LOGON_ENTER));
  Type(IDC_LOGON_NAME, "bo");
  Focus(IDC_LOGON_PASSWORD);
  EXPECT_TRUE(Enabled(IDC_LOGON_ENTER));
  EXPECT_STREQ(pParam->szUserName, "bo");
  Type(IDC_LOGON_PASSWORD, "bpw");

  Focus(IDC_LOGON_NAME);
  Type(IDC_LOGON_NAME, "b");  // "bob" now shows, "bo" was taken
  bool bHiddenUnderBox = false;
  onDialog = [this, &bHiddenUnderBox](HWND, const SeenDialog&) {
    bHiddenUnderBox = !IsWindowVisible(hLogon);
    return false;
  };
  PressEnter();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].sCaption, "ERREUR D'IDENTIFICATION");
  EXPECT_EQ(Boxes()[0].sText, kBadLogon);
  EXPECT_EQ(Boxes()[0].hOwner, hLogon);
  EXPECT_TRUE(bHiddenUnderBox);
  EXPECT_TRUE(IsWindowVisible(hLogon));
  EXPECT_EQ(DlgItemText(hLogon, IDC_LOGON_NAME), "bob");
  EXPECT_EQ(DlgItemText(hLogon, IDC_LOGON_PASSWORD), "bpw");
  EXPECT_TRUE(Enabled(IDC_LOGON_PASSWORD));
  EXPECT_TRUE(Enabled(IDC_LOGON_ENTER));
  EXPECT_EQ(pParam->bLoggedOn, 0);
  EXPECT_EQ(pParam->nAttempts, 1);

  Focus(IDC_LOGON_PASSWORD);  // takes "bob"
  PressEnter();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(IsWindowVisible(hLogon));
  EXPECT_EQ(pParam->bLoggedOn, 1);
  EXPECT_EQ(pParam->nUser, 1);
  EXPECT_EQ(pParam->nAttempts, 2);

  EndReleased();
  EXPECT_FALSE(IsWindow(hLogon));
  EXPECT_EQ(ReadFileBytes(sIni), sBefore) << "a release saves nothing";
  ExpectNoShutdownRequest();
}

// The universal password typed at the logon window reads as a refusal
// but releases the guard: closing the window later ends it without a
// countdown, a save or a request, and the tray icon goes.
TEST_F(LogonScene, UniversalPasswordRefusedThenACloseEndsWithoutShutdown) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  TypeCredentials("anyone", "sesame");
  PressEnter();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].sText, kBadLogon);
  EXPECT_TRUE(IsWindowVisible(hLogon));
  EXPECT_EQ(pParam->bReleased, 1);

  PostMessageA(hLogon, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(Count(KIND_COUNTDOWN), 0);
  EXPECT_EQ(pParam, (GuardState*)NULL);
  EXPECT_FALSE(TrayIconPresent());
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectNoShutdownRequest();
}

// Any tray event opens the supervisor window, owned by the logon window;
// while it shows, further events do nothing. Closed, it can be opened
// again; its release ends the guard inside its own modal loop, and the
// tray handler resuming afterwards touches nothing.
TEST_F(LogonScene, TrayEventsOpenTheSupervisorOnceAndItsReleaseEndsTheGuard) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  int nOpenWhileShowing = -1;
  onDialog = [this, &nOpenWhileShowing](HWND hDlg, const SeenDialog& seen) {
    if (seen.nKind != KIND_SUPERVISOR) return false;
    if (Count(KIND_SUPERVISOR) == 1) {
      nOpenWhileShowing = pParam->bSupervisorOpen;
      SendMessageA(hLogon, WM_TRAYNOTIFY, IDI_GUARD, WM_MOUSEMOVE);
      SendMessageA(hLogon, WM_TRAYNOTIFY, IDI_GUARD, WM_LBUTTONDOWN);
      PostMessageA(hDlg, WM_CLOSE, 0, 0);
    } else {
      SetDlgItemTextA(hDlg, IDC_SUP_PASSWORD, "sesame");
      PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDC_SUP_VALIDATE, BN_CLICKED),
                   (LPARAM)GetDlgItem(hDlg, IDC_SUP_VALIDATE));
    }
    return true;
  };
  SendMessageA(hLogon, WM_TRAYNOTIFY, IDI_GUARD, WM_MOUSEMOVE);
  EXPECT_EQ(Count(KIND_SUPERVISOR), 1);
  ASSERT_FALSE(listSeen.empty());
  EXPECT_EQ(listSeen[0].hOwner, hLogon);
  EXPECT_EQ(nOpenWhileShowing, 1);
  ASSERT_NE(pParam, (GuardState*)NULL);
  EXPECT_EQ(pParam->bSupervisorOpen, 0);

  SendMessageA(hLogon, WM_TRAYNOTIFY, IDI_GUARD, WM_MOUSEMOVE);
  EXPECT_EQ(Count(KIND_SUPERVISOR), 2);
  EXPECT_FALSE(IsWindow(hLogon));
  EXPECT_EQ(pParam, (GuardState*)NULL);
  EXPECT_TRUE(ThreadDialogs().empty());
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectNoShutdownRequest();
}

// The release message from anywhere but the supervisor window, after its
// password check, is ignored: any program could send it.
TEST_F(LogonScene, ReleaseNotSentByTheSupervisorIsIgnored) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  SendMessageA(hLogon, WM_RELEASEGUARD, 0, 0);
  PostMessageA(hLogon, WM_RELEASEGUARD, 0, 0);
  PumpFor(200);
  EXPECT_TRUE(IsWindow(hLogon));
  ASSERT_NE(pParam, (GuardState*)NULL);
  EXPECT_EQ(pParam->bReleased, 0);
  EXPECT_TRUE(TrayIconPresent());
  EndReleased();
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectNoShutdownRequest();
}

// The tip tells the minutes left once a user is logged on, in whole
// minutes rounded down, and follows the clock.
TEST_F(LogonScene, TheTrayTipTellsTheMinutesLeft) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  EXPECT_STREQ(nidTray.szTip, "Gardien TOLVEK");
  TypeCredentials("alice", "pw");
  PressEnter();
  ASSERT_EQ(pParam->bLoggedOn, 1);
  EXPECT_STREQ(nidTray.szTip, "Gardien TOLVEK - 30 min");
  KillTimer(hLogon, TICK_TIMER_ID);  // the ticks are the test's own
  ClockAt(pParam->tLogon, 61);
  SendMessageA(hLogon, WM_TIMER, TICK_TIMER_ID, 0);
  EXPECT_STREQ(nidTray.szTip, "Gardien TOLVEK - 28 min");
  EndReleased();
}

// In the day's time the user's own end of session (shutdown, restart,
// sign-out) writes the day's minutes before Windows is answered, and again
// when it ends; the guard answers yes.
TEST_F(LogonScene, TheUsersOwnEndOfSessionRecordsTheDay) {
  SceneIni ini;
  ini.sExtra = "PerDay=1\r\n";
  ini.sAliceDate = Today();
  ASSERT_NE(Start(ini), (HWND)NULL);
  TypeCredentials("alice", "pw");
  PressEnter();
  ASSERT_EQ(pParam->bLoggedOn, 1);
  KillTimer(hLogon, TICK_TIMER_ID);
  ClockAt(pParam->tLogon, 3 * 60 + 5);
  SceneIni after = ini;
  after.nAliceUsed = 23;
  EXPECT_NE(SendMessageA(hLogon, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0);
  EXPECT_EQ(ReadFileBytes(sIni), SceneIniText(after));
  ClockAt(pParam->tLogon, 4 * 60);
  SendMessageA(hLogon, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  after.nAliceUsed = 24;
  EXPECT_EQ(ReadFileBytes(sIni), SceneIniText(after));
  EXPECT_TRUE(IsWindow(hLogon));
  EndReleased();
}

// "A propos" opens the about window owned by the logon window, whatever
// notification the button sends; nothing else changes when it closes.
TEST_F(LogonScene, AboutButtonOpensTheAboutWindow) {
  ASSERT_NE(Start(SceneIni()), (HWND)NULL);
  SendMessageA(hLogon, WM_COMMAND, MAKEWPARAM(IDC_LOGON_ABOUT, BN_CLICKED),
               (LPARAM)Item(IDC_LOGON_ABOUT));
  ASSERT_EQ(listSeen.size(), 1u);
  EXPECT_EQ(listSeen[0].nKind, KIND_ABOUT);
  EXPECT_EQ(listSeen[0].hOwner, hLogon);
  EXPECT_TRUE(IsWindowVisible(hLogon));
  EXPECT_FALSE(Enabled(IDC_LOGON_PASSWORD));
  EXPECT_NE(pParam, (GuardState*)NULL);
  EndReleased();
  ExpectNoShutdownRequest();
}

// A configuration that does not load: the loader's box, then message 2,
// both owned by the logon window; the window is destroyed (its quit
// message waits), no tray icon stays, nothing is asked of Windows.
void ExpectFailedStart(LogonScene* pScene, const char* szFirstText) {
  // Wine hands back the handle of the window destroyed meanwhile.
  HWND hReturned = pScene->StartWithFile();
  EXPECT_FALSE(IsWindow(hReturned));
  std::vector<SeenDialog> boxes = pScene->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].sCaption, "Erreur");
  EXPECT_EQ(boxes[0].sText, szFirstText);
  EXPECT_EQ(boxes[1].sCaption, "Erreur");
  EXPECT_EQ(boxes[1].sText, kInitFailed);
  HWND hWindow = nidTray.hWnd;
  EXPECT_NE(hWindow, (HWND)NULL);
  EXPECT_EQ(boxes[0].hOwner, hWindow);
  EXPECT_EQ(boxes[1].hOwner, hWindow);
  EXPECT_FALSE(IsWindow(hWindow));
  EXPECT_EQ(pParam, (GuardState*)NULL);
  EXPECT_EQ(pCfg, (GuardConfig*)NULL);
  pScene->hLogon = hWindow;
  EXPECT_FALSE(pScene->TrayIconPresent());
  EXPECT_EQ(pScene->Count(KIND_COUNTDOWN), 0);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  size_t nSeenBefore = pScene->listSeen.size();
  PumpFor(1500);
  EXPECT_EQ(pScene->listSeen.size(), nSeenBefore)
      << "something still runs without a configuration";
}

TEST_F(LogonScene, MissingFileShowsTheAuthorBoxThenTheInitialisationBox) {
  ExpectFailedStart(this,
                    "tolvek.ini : Auteur du fichier de configuration inconnu "
                    "!.");
  ExpectNoShutdownRequest();
}

TEST_F(LogonScene, FileWithoutUniversalShowsItsBoxThenTheInitialisationBox) {
  std::string sText = SceneIniText(SceneIni());
  size_t nAt = sText.find("Universal=sesame\r\n");
  WriteFileBytes(sIni, sText.erase(nAt, strlen("Universal=sesame\r\n")));
  ExpectFailedStart(this, "tolvek.ini : mot de passe universel inconnu !..");
  EXPECT_EQ(ReadFileBytes(sIni), sText);
  ExpectNoShutdownRequest();
}

}  // namespace
