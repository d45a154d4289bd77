// The end of the session played with real windows: the real logon window,
// the real countdown and supervisor templates, tolvek.ini read back byte
// for byte, and the shutdown request observed as Windows delivers it. The
// shutdown request is observed and vetoed as support/shutdown_veto.h
// describes; a request in flight shows as a running wineboot.exe.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <string>
#include "resource.h"
#include "session/account_ini.h"
#include "ui/countdown_probe.h"
#include "session/session.h"
#include "common/guard_state.h"
#include "ui/logon_window.h"
#include "support/fixture.h"
#include "support/shutdown_veto.h"
#include "support/test_clock.h"
#include "support/winprobe.h"

namespace {

const char kLabelBytes[] = "Arr\xea" "t de Windows dans : ";
const DWORD kDeliveryWaitMs = 20000;  // a generous bound, never reached
const DWORD kSettleMs = 1000;         // a second request would show by then
const int kAllowedMinutes = 30;

// ---- The shutdown request as Wine delivers it ---------------------------

volatile LONG bOwnerAliveAtQuery;
HWND hOwner;  // the logon window of the scene

// Runs on the veto thread at each request: the logon window must be gone
// by the time the shutdown is asked.
void NoteOwnerAtQuery() {
  if (IsWindow(hOwner)) InterlockedExchange(&bOwnerAliveAtQuery, 1);
}

bool ShutdownRequestInFlight() {
  HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (hSnapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  bool bFound = false;
  for (BOOL bMore = Process32First(hSnapshot, &entry); bMore && !bFound;
       bMore = Process32Next(hSnapshot, &entry))
    bFound = lstrcmpiA(entry.szExeFile, "wineboot.exe") == 0;
  CloseHandle(hSnapshot);
  return bFound;
}

// ---- What the logon window went through ---------------------------------

// The real window's procedure sees every message first-hand; this one
// only counts the ticks and notes the window's end, then hands on.
WNDPROC fnLogonProc;
int nOwnerTicks;
int nOwnerDestroyed;
bool bRequestInFlightAtDestroy;
int nReleasesIgnored;  // release messages the window outlived

LRESULT CALLBACK ObserveLogon(HWND hWnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam) {
  if (uMsg == WM_TIMER && wParam == TICK_TIMER_ID) ++nOwnerTicks;
  if (uMsg == WM_DESTROY) {
    ++nOwnerDestroyed;
    bRequestInFlightAtDestroy = ShutdownRequestInFlight();
  }
  LRESULT nResult = CallWindowProcA(fnLogonProc, hWnd, uMsg, wParam, lParam);
  if (uMsg == WM_RELEASEGUARD && IsWindow(hWnd)) ++nReleasesIgnored;
  return nResult;
}

void ObserveLogonWindow(HWND hWnd) {
  nOwnerTicks = nOwnerDestroyed = 0;
  bRequestInFlightAtDestroy = false;
  nReleasesIgnored = 0;
  fnLogonProc = (WNDPROC)SetWindowLongPtrA(hWnd, GWLP_WNDPROC,
                                           (LONG_PTR)ObserveLogon);
}

// ---- The shutdown privilege of this process -----------------------------

// -1 when the token does not hold it, else whether it is enabled.
int ShutdownPrivilegeState() {
  HANDLE hToken;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return -1;
  LUID luid;
  LookupPrivilegeValueA(NULL, SE_SHUTDOWN_NAME, &luid);
  char buf[4096];
  DWORD nSize = 0;
  int nState = -1;
  if (GetTokenInformation(hToken, TokenPrivileges, buf, sizeof buf, &nSize)) {
    TOKEN_PRIVILEGES* pPrivileges = (TOKEN_PRIVILEGES*)buf;
    for (DWORD n = 0; n < pPrivileges->PrivilegeCount; ++n) {
      const LUID_AND_ATTRIBUTES& item = pPrivileges->Privileges[n];
      if (item.Luid.LowPart == luid.LowPart &&
          item.Luid.HighPart == luid.HighPart)
        nState = (item.Attributes & SE_PRIVILEGE_ENABLED) ? 1 : 0;
    }
  }
  CloseHandle(hToken);
  return nState;
}

// The way an interactive user's token holds it: present, disabled.
void DisableShutdownPrivilege() {
  HANDLE hToken;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken))
    return;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  LookupPrivilegeValueA(NULL, SE_SHUTDOWN_NAME,
                        &privileges.Privileges[0].Luid);
  AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, NULL, NULL);
  CloseHandle(hToken);
}

// ---- tolvek.ini ---------------------------------------------------------

// One account, alice, in the shape the writer gives a file it rewrites, so
// that a save changes nothing but the two values. The logon wait is long:
// the scenes tick fast and end it themselves.
std::string SceneIni(int nEndTime, int nUsed, const std::string& sLogDate) {
  IniSettings settings;
  settings.nForLog = 600;
  std::string sText = IniText(
      settings, {{"alice", "pw", kAllowedMinutes, nUsed, sLogDate}});
  size_t nAt = sText.find("EndTime=30\r\n");
  return sText.replace(nAt, strlen("EndTime=30"),
                       "EndTime=" + std::to_string(nEndTime));
}

// ---- One scene ----------------------------------------------------------

// What the scene saw of the countdown (and of the supervisor window).
struct SeenCountdown {
  int nShown = 0;
  std::string sCaption, sMessage, sLabel, sOpening, sFileAtOpening;
  HWND hCountdownOwner = NULL;
  bool bOwnerEnabled = true;
  int nOwnerTicksAtOpening = -1;
  int nSupervisorShown = 0;
};

class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    hInst = GetModuleHandleA(NULL);
    sDir = MakeTempDir("end_session");
    sIni = JoinPath(sDir, "tolvek.ini");
    sOldDir = ChangeDir(sDir);
    bOwnerAliveAtQuery = 0;
    hOwner = NULL;
    StartShutdownVeto(NoteOwnerAtQuery);
    DisableShutdownPrivilege();
    HoldGuardClock();
  }

  void TearDown() override {
    ReleaseGuardClock();
    StopWatchingDialogs();
    if (IsWindow(hOwner)) DestroyWindow(hOwner);
    StopShutdownVeto();
    ChangeDir(sOldDir);
  }

  // The guard as WinMain starts it, on the scene's file; alice logged on
  // through the window when bLoggedOn. The session timer then ticks fast,
  // so that its stopping shows, and the logon's date is pinned.
  void StartGuard(int nEndTime, bool bLoggedOn) {
    sBefore = SceneIni(nEndTime, 5, Today());
    WriteFileBytes(sIni, sBefore);
    hOwner = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                LogonDlgProc, 0);
    ASSERT_NE(hOwner, (HWND)NULL);
    ASSERT_NE(pParam, (GuardState*)NULL);
    ObserveLogonWindow(hOwner);
    if (bLoggedOn) {
      SetDlgItemTextA(hOwner, IDC_LOGON_NAME, "alice");
      SetDlgItemTextA(hOwner, IDC_LOGON_PASSWORD, "pw");
      SendMessageA(GetDlgItem(hOwner, IDC_LOGON_ENTER), BM_CLICK, 0, 0);
      ASSERT_EQ(pParam->bLoggedOn, 1);
      ASSERT_EQ(ReadFileBytes(sIni), sBefore) << "a logon of the same day";
    }
    pCfg->tLoaded = (int32_t)LocalTime(2003, 3, 7, 12, 0);
    SetTimer(hOwner, TICK_TIMER_ID, 20, NULL);
    ASSERT_TRUE(PumpUntil([] { return nOwnerTicks >= 3; }, 5000));
  }

  // What the file must hold once alice's session, past her allowance, is
  // saved.
  std::string SavedIni(int nEndTime) {
    return SceneIni(nEndTime, kAllowedMinutes, "07/03/03");
  }

  // Watches the countdown (and the supervisor window) while fnEnd ends
  // the session; onShown acts on the countdown once it is seen.
  void EndWhileWatching(const std::function<void()>& fnEnd,
                        const DialogHandler& onShown) {
    WatchDialogs([this, onShown](HWND hDlg) {
      if (GetDlgItem(hDlg, IDC_SUP_PASSWORD)) {
        ++seen.nSupervisorShown;
        if (onSupervisor) onSupervisor(hDlg);
        return;
      }
      ++seen.nShown;
      seen.sCaption = WindowText(hDlg);
      seen.sMessage = DlgItemText(hDlg, IDC_CD_MESSAGE);
      seen.sLabel = DlgItemText(hDlg, IDC_CD_LABEL);
      seen.sOpening = DlgItemText(hDlg, IDC_CD_SECONDS);
      seen.sFileAtOpening = ReadFileBytes(sIni);
      seen.hCountdownOwner = GetWindow(hDlg, GW_OWNER);
      seen.bOwnerEnabled = IsWindowEnabled(hOwner) != FALSE;
      seen.nOwnerTicksAtOpening = nOwnerTicks;
      RecordCountdownTicks(hDlg);
      if (onShown) onShown(hDlg);
    });
    fnEnd();
    StopWatchingDialogs();
  }

  // The session ends at a tick of the logon window, the way the clock
  // would have brought it: the allowance spent, or the logon wait over.
  void EndFromTick(const DialogHandler& onShown = nullptr) {
    EndWhileWatching([this] {
      if (pParam->bLoggedOn)
        ClockAt(pParam->tLogon, kAllowedMinutes * 60 + 30);
      else
        pParam->nLogonTicks = pCfg->nTimeForLog;
      // Sent, not posted: no tick of the timer can come in between.
      nTicksBeforeEnd = nOwnerTicks + 1;
      SendMessageA(hOwner, WM_TIMER, TICK_TIMER_ID, 0);
    }, onShown);
  }

  // The countdown as it must open on every shutdown path.
  void ExpectCountdownShown(const char* szOpening) {
    EXPECT_EQ(seen.nShown, 1);
    EXPECT_EQ(seen.sCaption, "ARRET DE WINDOWS");
    EXPECT_EQ(seen.sMessage, "Quittez toutes vos applications en cours !");
    EXPECT_EQ(seen.sLabel, kLabelBytes);
    EXPECT_EQ(seen.sOpening, szOpening);
    EXPECT_EQ(seen.hCountdownOwner, hOwner);
    EXPECT_FALSE(seen.bOwnerEnabled) << "the countdown is modal";
    EXPECT_EQ(seen.nOwnerTicksAtOpening, nTicksBeforeEnd)
        << "the session timer still ran into the countdown";
  }

  // Released once, then exactly one request, made after the release.
  void ExpectReleasedThenOneRequest() {
    EXPECT_FALSE(IsWindow(hOwner));
    EXPECT_EQ(nOwnerDestroyed, 1);
    EXPECT_EQ(nOwnerTicks, nTicksBeforeEnd);
    EXPECT_EQ(pParam, (GuardState*)NULL);
    EXPECT_EQ(pCfg, (GuardConfig*)NULL);
    EXPECT_FALSE(bRequestInFlightAtDestroy)
        << "the shutdown was asked before the release";
    ASSERT_TRUE(PumpUntil([] { return shutdownSeen.nEndsVetoed >= 1; },
                          kDeliveryWaitMs))
        << "no shutdown request reached the test's window";
    PumpFor(kSettleMs);
    EXPECT_EQ(shutdownSeen.nQueries, 1);
    EXPECT_EQ(shutdownSeen.nEndsAccepted, 0);
    EXPECT_EQ(bOwnerAliveAtQuery, 0);
    EXPECT_EQ(ShutdownPrivilegeState(), 1)
        << "the shutdown privilege was not enabled for the request";
  }

  // No request from the code: the test's own request, made now, is the
  // only one that arrives, which also shows that one would have been seen.
  void ExpectNoRequest() {
    PumpFor(kSettleMs);
    EXPECT_EQ(shutdownSeen.nQueries, 0);
    ExitWindowsEx(EWX_SHUTDOWN, 0);
    ASSERT_TRUE(PumpUntil([] { return shutdownSeen.nEndsVetoed >= 1; },
                          kDeliveryWaitMs));
    PumpFor(kSettleMs);
    EXPECT_EQ(shutdownSeen.nQueries, 1) << "only the test's own request";
    EXPECT_EQ(ShutdownPrivilegeState(), 0);
  }

  // An end without a shutdown: no countdown, the file untouched, the logon
  // window destroyed exactly once, no request.
  void ExpectQuietEnd() {
    EXPECT_EQ(seen.nShown, 0);
    EXPECT_EQ(ReadFileBytes(sIni), sBefore);
    EXPECT_FALSE(IsWindow(hOwner));
    EXPECT_EQ(nOwnerDestroyed, 1);
    ExpectNoRequest();
  }

  std::string sDir, sIni, sOldDir, sBefore;
  SeenCountdown seen;
  DialogHandler onSupervisor;
  int nTicksBeforeEnd = 0;
};

// The allowance is spent: the minutes are saved before the countdown,
// which counts 2, 1, 0 and goes at the third tick; then the release and
// one shutdown request.
TEST_F(Scene, TimeUpSavesCountsDownReleasesAndAsksOnce) {
  StartGuard(2, true);
  ASSERT_EQ(ShutdownPrivilegeState(), 0);
  EndFromTick();
  ExpectCountdownShown("2");
  EXPECT_EQ(seen.sFileAtOpening, SavedIni(2));
  EXPECT_EQ(CountdownTicksDiffer(2), "");
  EXPECT_EQ(ReadFileBytes(sIni), SavedIni(2));
  ExpectReleasedThenOneRequest();
}

// Nobody logged on (the logon wait expired): nothing is written. EndTime
// 66 is 464 ms, so the 0 shows and the window goes at the first tick.
TEST_F(Scene, LogonWaitOverCountsDownWithoutWriting) {
  StartGuard(66, false);
  ASSERT_EQ(pCfg->wEndTimeMs, 464);
  EndFromTick();
  ExpectCountdownShown("0");
  EXPECT_EQ(seen.sFileAtOpening, sBefore);
  EXPECT_EQ(CountdownTicksDiffer(0), "");
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectReleasedThenOneRequest();
}

// A released guard ends at once: no save, no countdown, no request.
TEST_F(Scene, ReleasedGuardEndsWithoutSaveCountdownOrRequest) {
  StartGuard(0, true);
  pParam->bReleased = 1;
  EndFromTick();
  ExpectQuietEnd();
}

// The start failed while loading the configuration (there is no file):
// after the two boxes the state goes and the window with it, and nothing
// else happens.
TEST_F(Scene, WithoutConfigurationOnlyTheStateIsReleased) {
  sBefore = ReadFileBytes(sIni);
  int nBoxes = 0;
  EndWhileWatching([this] {
    hOwner = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                LogonDlgProc, 0);
  }, [&nBoxes](HWND hDlg) {
    ++nBoxes;
    PressOk(hDlg);
  });
  EXPECT_EQ(nBoxes, 2);
  EXPECT_FALSE(IsWindow(hOwner));
  EXPECT_EQ(pParam, (GuardState*)NULL);
  EXPECT_EQ(pCfg, (GuardConfig*)NULL);
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  ExpectNoRequest();
}

// Without a state the end decides no shutdown: nothing is saved, no
// countdown shows, and Windows is not asked.
TEST_F(Scene, WithoutStateNothingIsSavedOrAsked) {
  StartGuard(0, true);
  EndOutcome outcome = {1, 1};
  EndWhileWatching([&outcome] { EndSession(NULL, pCfg, &outcome); },
                   nullptr);
  EXPECT_EQ(outcome.bShutdown, 0);
  EXPECT_EQ(outcome.nForceSeconds, 0);
  EXPECT_EQ(seen.nShown, 0);
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  EXPECT_TRUE(IsWindow(hOwner));
  EXPECT_EQ(nOwnerDestroyed, 0);
  ExpectNoRequest();
}

// EndTime -1 is a large 16-bit length, cut to 30 s. A release message
// that no supervisor sent leaves the countdown open; closing it ends it
// before its first tick, and the saved minutes stay.
TEST_F(Scene, ForgedReleaseDuringTheCountdownChangesNothing) {
  StartGuard(-1, true);
  ASSERT_EQ(pCfg->wEndTimeMs, 64536);
  EndFromTick([](HWND hDlg) {
    PostMessageA(hOwner, WM_RELEASEGUARD, 0, 0);
    PostMessageA(hDlg, WM_CLOSE, 0, 0);
  });
  ExpectCountdownShown("30");
  EXPECT_TRUE(CountdownTicks().empty());
  EXPECT_EQ(nReleasesIgnored, 1);
  EXPECT_EQ(ReadFileBytes(sIni), SavedIni(-1));
  ExpectReleasedThenOneRequest();
}

// The real supervisor window opened from the tray during the countdown:
// the universal password releases; both windows go with the logon window,
// and the shutdown decided before still follows.
TEST_F(Scene, SupervisorReleaseDuringTheCountdown) {
  StartGuard(45, true);
  onSupervisor = [](HWND hSupervisor) {
    SetDlgItemTextA(hSupervisor, IDC_SUP_PASSWORD, "sesame");
    PostMessageA(hSupervisor, WM_COMMAND,
                 MAKEWPARAM(IDC_SUP_VALIDATE, BN_CLICKED),
                 (LPARAM)GetDlgItem(hSupervisor, IDC_SUP_VALIDATE));
  };
  EndFromTick([](HWND) { PostMessageA(hOwner, WM_TRAYNOTIFY, 0, 0); });
  ExpectCountdownShown("30");
  EXPECT_EQ(seen.nSupervisorShown, 1);
  EXPECT_TRUE(CountdownTicks().empty());
  EXPECT_EQ(nReleasesIgnored, 0);
  EXPECT_TRUE(ThreadDialogs().empty());
  EXPECT_EQ(ReadFileBytes(sIni), SavedIni(45));
  ExpectReleasedThenOneRequest();
}

// A close request to the logon window during the countdown ends it early.
TEST_F(Scene, CloseToTheLogonWindowDuringTheCountdown) {
  StartGuard(2, true);
  EndFromTick([](HWND) { PostMessageA(hOwner, WM_CLOSE, 0, 0); });
  ExpectCountdownShown("2");
  EXPECT_TRUE(CountdownTicks().empty());
  EXPECT_EQ(ReadFileBytes(sIni), SavedIni(2));
  ExpectReleasedThenOneRequest();
}

// WM_CLOSE to the countdown itself: it ends, the release and the request
// follow at once. EndTime 45 is cut to 30 s.
TEST_F(Scene, CloseToTheCountdownEndsItEarly) {
  StartGuard(45, true);
  ASSERT_EQ(pCfg->wEndTimeMs, 45000);
  EndFromTick([](HWND hDlg) { PostMessageA(hDlg, WM_CLOSE, 0, 0); });
  ExpectCountdownShown("30");
  EXPECT_TRUE(CountdownTicks().empty());
  EXPECT_EQ(ReadFileBytes(sIni), SavedIni(45));
  ExpectReleasedThenOneRequest();
}

// After a completed end, a close request or a tick that still reaches the
// old window does nothing at all: no save, no countdown, no second request.
TEST_F(Scene, AnotherEndRequestAfterTheEndDoesNothing) {
  StartGuard(0, true);
  EndFromTick();
  ExpectReleasedThenOneRequest();

  WriteFileBytes(sIni, sBefore);
  int nShown = 0;
  WatchDialogs([&nShown](HWND) { ++nShown; });
  PostMessageA(hOwner, WM_CLOSE, 0, 0);
  PostMessageA(hOwner, WM_TIMER, TICK_TIMER_ID, 0);
  PumpFor(kSettleMs);
  StopWatchingDialogs();
  EXPECT_EQ(nShown, 0);
  EXPECT_EQ(ReadFileBytes(sIni), sBefore);
  EXPECT_EQ(shutdownSeen.nQueries, 1);
}

}  // namespace
