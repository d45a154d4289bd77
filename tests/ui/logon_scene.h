// The real logon window played scene by scene, in a fresh folder with its
// own tolvek.ini, with every window that opens recorded and closed the way
// a person would. The window resets the run's state where it is created,
// so scenes follow one another in one process.
//
// A scene that ends the session on the shutdown path makes a real request,
// which the scene's veto window refuses (support/shutdown_veto.h); those
// scenes each run alone, as ctest lists them.
#ifndef TOLVEK_TEST_LOGON_SCENE_H
#define TOLVEK_TEST_LOGON_SCENE_H

#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "resource.h"
#include "session/account_ini.h"
#include "ui/logon_window.h"
#include "ui/state.h"
#include "support/fixture.h"
#include "support/shutdown_veto.h"
#include "support/test_clock.h"
#include "support/winprobe.h"

namespace logon_scene {

const DWORD kDeliveryWaitMs = 20000;  // a generous bound, never reached
const DWORD kSettleMs = 1000;         // a second request would show by then
const DWORD kBoxWaitMs = 10000;

// ---- What the scene saw --------------------------------------------------

enum DialogKind { KIND_BOX, KIND_ABOUT, KIND_SUPERVISOR, KIND_COUNTDOWN };

struct SeenDialog {
  DialogKind nKind;
  std::string sCaption;
  std::string sText;
  HWND hOwner;
  std::vector<int> listButtons;
  bool bIcon;
};

inline DialogKind KindOf(HWND hDlg) {
  if (GetDlgItem(hDlg, IDC_SUP_PASSWORD)) return KIND_SUPERVISOR;
  if (GetDlgItem(hDlg, IDC_CD_SECONDS)) return KIND_COUNTDOWN;
  if (GetDlgItem(hDlg, IDC_ABOUT_OK)) return KIND_ABOUT;
  return KIND_BOX;
}

inline bool IsLogonWindow(HWND hDlg) {
  return GetDlgItem(hDlg, IDC_LOGON_ENTER) != NULL;
}

// The icon that the tray shows for a resource of the program.
inline HICON GuardIcon(WORD wId) { return TrayIcon(wId); }

// A tolvek.ini with alice (30 minutes, 3 of warning) and bob, in the shape
// the profile writer gives a file it rewrites, so that a save changes
// nothing but its values.
struct SceneIni {
  int nForLog = 60;
  int nEndTime = 0;
  int nTests = 3;
  int nAliceUsed = 20;
  std::string sAliceDate = Yesterday();
  std::string sExtra;  // more lines of [Security], each ending in CRLF
};

inline std::string SceneIniText(const SceneIni& ini) {
  IniSettings settings;
  settings.nForLog = ini.nForLog;
  settings.nTests = ini.nTests;
  settings.sExtra = ini.sExtra;
  std::string sText = IniText(
      settings, {{"alice", "pw", 30, ini.nAliceUsed, ini.sAliceDate},
                 {"bob", "bpw", 10, 0, ""}});
  size_t nAt = sText.find("EndTime=30\r\n");
  return sText.replace(nAt, strlen("EndTime=30"),
                       "EndTime=" + std::to_string(ini.nEndTime));
}

// ---- One scene -----------------------------------------------------------

// The scene's hook for a dialog: true when it has dealt with it; otherwise
// a box gets OK, the about and supervisor windows are closed, and the
// countdown runs on (EndTime 0 closes it at its first tick).
typedef std::function<bool(HWND hDlg, const SeenDialog& seen)> SceneHook;

class LogonScene : public ::testing::Test {
 public:
  void SetUp() override {
    hInst = GetModuleHandleA(NULL);
    sDir = MakeTempDir("logon_scene");
    sIni = JoinPath(sDir, "tolvek.ini");
    sOldDir = ChangeDir(sDir);
    StartShutdownVeto();
    HoldGuardClock();
    WatchDialogs([this](HWND hDlg) { OnDialog(hDlg); });
  }

  // A scene that failed half-way leaves its window: it ends released, so
  // that the next scene starts from nothing of this one.
  void TearDown() override {
    onDialog = nullptr;
    if (IsWindow(hLogon)) EndReleased();
    if (IsWindow(hLogon)) DestroyWindow(hLogon);
    StopWatchingDialogs();
    StopShutdownVeto();
    ReleaseGuardClock();
    DropQuitMessages();
    ChangeDir(sOldDir);
  }

  void OnDialog(HWND hDlg) {
    if (IsLogonWindow(hDlg)) return;
    SeenDialog seen;
    seen.nKind = KindOf(hDlg);
    seen.sCaption = WindowText(hDlg);
    seen.sText = seen.nKind == KIND_BOX ? MessageBoxText(hDlg) : "";
    seen.hOwner = GetWindow(hDlg, GW_OWNER);
    seen.listButtons = VisibleButtonIds(hDlg);
    seen.bIcon = ShowsIcon(hDlg);
    listSeen.push_back(seen);
    if (onDialog && onDialog(hDlg, seen)) return;
    if (seen.nKind == KIND_BOX) PressOk(hDlg);
    if (seen.nKind == KIND_ABOUT || seen.nKind == KIND_SUPERVISOR)
      PostMessageA(hDlg, WM_CLOSE, 0, 0);
  }

  // The guard's start as WinMain makes it.
  HWND Start(const SceneIni& ini) {
    sBefore = SceneIniText(ini);
    WriteFileBytes(sIni, sBefore);
    return StartWithFile();
  }
  HWND StartWithFile() {
    hLogon = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                LogonDlgProc, 0);
    return hLogon;
  }

  HWND Item(int nId) { return GetDlgItem(hLogon, nId); }
  bool Enabled(int nId) { return IsWindowEnabled(Item(nId)) != FALSE; }

  // Typing into a field the way the keyboard does it: one WM_CHAR a key.
  void Type(int nId, const char* szText) {
    for (const char* p = szText; *p; ++p)
      SendMessageA(Item(nId), WM_CHAR, (WPARAM)(unsigned char)*p, 1);
  }
  // A click into a field: it takes the focus.
  void Focus(int nId) { SetFocus(Item(nId)); }
  void PressEnter() { SendMessageA(Item(IDC_LOGON_ENTER), BM_CLICK, 0, 0); }
  void Tick() { SendMessageA(hLogon, WM_TIMER, TICK_TIMER_ID, 0); }
  // Ends a scene the way a release does: no countdown, save or request.
  void EndReleased() {
    if (pParam != NULL) pParam->bReleased = 1;
    SendMessageA(hLogon, WM_CLOSE, 0, 0);
  }

  // The name field, then the password field, as a person fills them.
  void TypeCredentials(const char* szName, const char* szPassword) {
    Focus(IDC_LOGON_NAME);
    Type(IDC_LOGON_NAME, szName);
    Focus(IDC_LOGON_PASSWORD);
    Type(IDC_LOGON_PASSWORD, szPassword);
  }

  // Only the message boxes, in the order they opened.
  std::vector<SeenDialog> Boxes() {
    std::vector<SeenDialog> list;
    for (const SeenDialog& seen : listSeen)
      if (seen.nKind == KIND_BOX) list.push_back(seen);
    return list;
  }
  int Count(DialogKind nKind) {
    int n = 0;
    for (const SeenDialog& seen : listSeen) n += seen.nKind == nKind;
    return n;
  }

  // The window went the way the end of the guard takes it.
  bool WaitUntilEnded() {
    return PumpUntil([this] { return !IsWindow(hLogon); }, kBoxWaitMs);
  }

  // A tray icon of ours still exists when the shell accepts a change to it.
  bool TrayIconPresent() {
    NOTIFYICONDATAA record = {};
    record.cbSize = TRAY_RECORD_SIZE;
    record.hWnd = hLogon;
    record.uID = IDI_GUARD;
    record.uFlags = NIF_TIP;
    strcpy(record.szTip, "probe");
    return Shell_NotifyIconA(NIM_MODIFY, &record) != FALSE;
  }

  void ExpectOneShutdownRequest() {
    ASSERT_TRUE(PumpUntil([] { return shutdownSeen.nEndsVetoed >= 1; },
                          kDeliveryWaitMs))
        << "no shutdown request reached the scene's veto window";
    PumpFor(kSettleMs);
    EXPECT_EQ(shutdownSeen.nQueries, 1);
  }
  void ExpectNoShutdownRequest() {
    PumpFor(kSettleMs);
    EXPECT_EQ(shutdownSeen.nQueries, 0);
  }

  std::string sDir, sIni, sOldDir, sBefore;
  HWND hLogon = NULL;
  std::vector<SeenDialog> listSeen;
  SceneHook onDialog;
};

}  // namespace logon_scene

#endif
