// The real logon window, watched, and a guard state of the test's own for
// opening the supervisor window from a test.
#ifndef TOLVEK_TEST_SUPERVISOR_PROBE_H
#define TOLVEK_TEST_SUPERVISOR_PROBE_H

#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <functional>
#include <string>
#include "resource.h"
#include "common/guard_state.h"
#include "config/config.h"
#include "session/account_ini.h"
#include "ui/logon_window.h"
#include "support/fixture.h"
#include "support/winprobe.h"
#include "ui/aux_windows.h"

// What the logon window was sent as the release.
struct ReleaseSeen {
  int nCount = 0;
  WPARAM wParam = 99;
  LPARAM lParam = 99;
  bool bSupervisorAlive = false;  // still there while the release is handled
};

class SupervisorTest : public testing::Test {
 protected:
  static ReleaseSeen* pSeen;
  static HWND hSupervisorSeen;

  static WNDPROC fnLogonProc;

  // Sees any release message before the real logon window handles it: the
  // supervisor window sends none, it ends with the release as its result.
  static LRESULT CALLBACK WatchLogon(HWND hWnd, UINT uMsg, WPARAM wParam,
                                     LPARAM lParam) {
    if (uMsg == WM_RELEASEGUARD) {
      pSeen->nCount++;
      pSeen->wParam = wParam;
      pSeen->lParam = lParam;
      pSeen->bSupervisorAlive = IsWindow(hSupervisorSeen) != FALSE;
    }
    return CallWindowProcA(fnLogonProc, hWnd, uMsg, wParam, lParam);
  }

  // The logon window as the guard starts it, on a file with a long logon
  // wait, hidden as during a session.
  void SetUp() override {
    hInst = GetModuleHandleA(NULL);
    seen = ReleaseSeen();
    pSeen = &seen;
    hSupervisorSeen = NULL;
    sDir = MakeTempDir("supervisor");
    sOldDir = ChangeDir(sDir);
    IniSettings settings;
    settings.nForLog = 600;
    WriteFileBytes(JoinPath(sDir, "tolvek.ini"),
                   IniText(settings, {{"alice", "pw", 30, 0, ""}}));
    hLogon = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                LogonDlgProc, 0);
    ASSERT_NE(hLogon, (HWND)NULL);
    ShowWindow(hLogon, SW_HIDE);
    fnLogonProc = (WNDPROC)SetWindowLongPtrA(hLogon, GWLP_WNDPROC,
                                             (LONG_PTR)WatchLogon);
    memset(&state, 0, sizeof(state));
    memset(&config, 0, sizeof(config));
    memset(accounts, 0, sizeof(accounts));
    state.hWnd = hLogon;
    state.pConfig = &config;
    strcpy(config.szUniversal, "Sesame");
    for (int i = 0; i < 2; i++) config.pUsers[i] = &accounts[i];
    config.nUsers = 2;
    accounts[0].dTimeAllowed = 30;
    accounts[1].dTimeAllowed = 45;
  }

  // A logon window still there ends released, as after the universal
  // password; its end posts the quit message, which no later loop of the
  // test may meet.
  void TearDown() override {
    StopWatchingDialogs();
    if (IsWindow(hLogon) && pParam != NULL) {
      pParam->bReleased = 1;
      SendMessageA(hLogon, WM_CLOSE, 0, 0);
    }
    if (IsWindow(hLogon)) DestroyWindow(hLogon);
    DropQuitMessages();
    ChangeDir(sOldDir);
  }

  void LogOn(int nUser, double dElapsed) {
    state.bLoggedOn = 1;
    state.nUser = (int16_t)nUser;
    state.dElapsed = dElapsed;
  }

  // Opens the supervisor window as the logon window does; every new dialog
  // of the thread (the supervisor window first) goes to fnHandler, which
  // must end by making the window close. Returns the dialog's result.
  INT_PTR RunSupervisor(const std::function<void(HWND)>& fnHandler) {
    WatchDialogs([&](HWND hDlg) {
      if (hSupervisorSeen == NULL) hSupervisorSeen = hDlg;
      fnHandler(hDlg);
    });
    INT_PTR nResult = DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_SUPERVISOR),
                                      hLogon, SupervisorDlgProc,
                                      (LPARAM)&state);
    StopWatchingDialogs();
    return nResult;
  }

  std::string sDir, sOldDir;
  HWND hLogon = NULL;
  GuardState state;
  GuardConfig config;
  UserAccount accounts[2];
  ReleaseSeen seen;
};

ReleaseSeen* SupervisorTest::pSeen;
HWND SupervisorTest::hSupervisorSeen;
WNDPROC SupervisorTest::fnLogonProc;

// The group box's text (it has no identifier of its own).
inline std::string GroupBoxText(HWND hDlg) {
  for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if ((GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) {
      char szClass[16] = "";
      GetClassNameA(h, szClass, sizeof(szClass));
      if (lstrcmpiA(szClass, "Button") == 0) return WindowText(h);
    }
  return "<none>";
}

inline bool ItemEnabled(HWND hDlg, int nId) {
  return IsWindowEnabled(GetDlgItem(hDlg, nId)) != FALSE;
}

#endif
