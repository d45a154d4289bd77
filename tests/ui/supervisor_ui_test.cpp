// The supervisor window with real input: clicks and keys from xdotool
// through the X display, as a person gives them.
#include <atomic>
#include <string>
#include <vector>
#include "ui/supervisor_probe.h"

namespace {

const DWORD kInputTimeoutMs = 10000;
const DWORD kWaitMs = 5000;
const DWORD kPollMs = 20;
const int kTypeDelayMs = 30;

// Runs one xdotool command line (Wine starts Unix programs from their Unix
// path) and waits until it has finished, seen through a marker file.
bool RunXdotool(const std::string& sArgs) {
  static int nSerial = 0;
  char szMarker[64];
  wsprintfA(szMarker, "/tmp/tolvek-ui-%lu-%d.done", GetCurrentProcessId(),
            ++nSerial);
  std::string sWinMarker = std::string("Z:") + szMarker;
  for (char& c : sWinMarker) if (c == '/') c = '\\';
  DeleteFileA(sWinMarker.c_str());
  std::string sLine = "/bin/sh -c \"xdotool " + sArgs + "; touch " +
                      szMarker + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(NULL, &sLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &si,
                      &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  DWORD tStart = GetTickCount();
  while (GetFileAttributesA(sWinMarker.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() - tStart > kInputTimeoutMs) return false;
    Sleep(kPollMs);
  }
  DeleteFileA(sWinMarker.c_str());
  return true;
}

// Waits on the helper thread while the test's thread runs the dialogs.
template <typename F>
bool WaitFor(F fnDone, DWORD nMs = kWaitMs) {
  DWORD tStart = GetTickCount();
  while (!fnDone()) {
    if (GetTickCount() - tStart > nMs) return false;
    Sleep(kPollMs);
  }
  return true;
}

std::string CentreOf(HWND hWnd) {
  RECT rc;
  GetWindowRect(hWnd, &rc);
  return std::to_string((rc.left + rc.right) / 2) + " " +
         std::to_string((rc.top + rc.bottom) / 2);
}

DWORD nGuiThread;

HWND FocusOfGuiThread() {
  GUITHREADINFO gti = {};
  gti.cbSize = sizeof(gti);
  GetGUIThreadInfo(nGuiThread, &gti);
  return gti.hwndFocus;
}

// The keys that reached the test's thread, seen before any window.
std::atomic<int> nEscapesSeen;
LRESULT CALLBACK KeyHook(int nCode, WPARAM wParam, LPARAM lParam) {
  const MSG* pMsg = (const MSG*)lParam;
  // With no focus (the field locked) the key comes as a system key to the
  // active window.
  if (nCode >= 0 && wParam == PM_REMOVE &&
      (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
      pMsg->wParam == VK_ESCAPE)
    nEscapesSeen++;
  return CallNextHookEx(NULL, nCode, wParam, lParam);
}

// The person's actions run on a helper thread, so that the test's thread
// stays in the dialog's own modal loop as the guard's would.
struct Person {
  std::function<void()> fnAct;
  HANDLE hThread = NULL;
  static DWORD WINAPI Run(LPVOID p) {
    ((Person*)p)->fnAct();
    return 0;
  }
  void Start(std::function<void()> fn) {
    fnAct = std::move(fn);
    hThread = CreateThread(NULL, 0, Run, this, 0, NULL);
  }
  ~Person() {
    if (hThread) {
      WaitForSingleObject(hThread, kInputTimeoutMs * 3);
      CloseHandle(hThread);
    }
  }
};

// Clicks into the password field, waits for its focus and types szText.
bool ClickAndType(HWND hDlg, const char* szText) {
  HWND hField = GetDlgItem(hDlg, IDC_SUP_PASSWORD);
  if (!RunXdotool("mousemove --sync " + CentreOf(hField) + " click 1"))
    return false;
  if (!WaitFor([&] { return FocusOfGuiThread() == hField; })) return false;
  if (!RunXdotool("type --delay " + std::to_string(kTypeDelayMs) + " '" +
                  szText + "'"))
    return false;
  return WaitFor([&] { return WindowText(hField) == szText; });
}

class SupervisorUiTest : public SupervisorTest {
 protected:
  void SetUp() override {
    SupervisorTest::SetUp();
    nGuiThread = GetCurrentThreadId();
    LogOn(0, 0);
  }
};

}  // namespace

TEST_F(SupervisorUiTest, TypedUniversalPasswordAndClickReleases) {
  Person person;
  std::atomic<bool> bTyped(false);
  INT_PTR nResult = RunSupervisor([&](HWND hDlg) {
    if (hDlg != hSupervisorSeen) return;
    person.Start([&, hDlg] {
      bTyped = ClickAndType(hDlg, "Sesame");
      RunXdotool("mousemove --sync " +
                 CentreOf(GetDlgItem(hDlg, IDC_SUP_VALIDATE)) + " click 1");
      if (!WaitFor([&] { return !IsWindow(hDlg); }))
        PostMessageA(hDlg, WM_CLOSE, 0, 0);
    });
  });
  EXPECT_TRUE(bTyped);
  EXPECT_EQ(nResult, SUPERVISOR_RELEASED);
  EXPECT_EQ(seen.nCount, 0);
}

// Presses Escape and reports whether the window is still showing once the
// key has been through the dialog's loop.
bool EscapeLeavesOpen(HWND hDlg, int nEscapesBefore) {
  if (!RunXdotool("key Escape")) return false;
  if (!WaitFor([&] { return nEscapesSeen > nEscapesBefore; })) return false;
  // The hook sees the key as it is taken from the queue; give the loop a
  // moment to act on it before looking.
  Sleep(300);
  return IsWindowVisible(hDlg) != FALSE;
}

TEST_F(SupervisorUiTest, WrongCaseLocksAndEscapeLeavesItOpen) {
  Person person;
  std::atomic<bool> bTyped(false), bLocked(false);
  std::atomic<bool> bOpenAfterEscape(false), bOpenAfterLockedEscape(false);
  nEscapesSeen = 0;
  HHOOK hHook = SetWindowsHookExA(WH_GETMESSAGE, KeyHook, NULL,
                                  GetCurrentThreadId());
  INT_PTR nResult = RunSupervisor([&](HWND hDlg) {
    if (hDlg != hSupervisorSeen) return;
    person.Start([&, hDlg] {
      HWND hField = GetDlgItem(hDlg, IDC_SUP_PASSWORD);
      HWND hValidate = GetDlgItem(hDlg, IDC_SUP_VALIDATE);
      bTyped = ClickAndType(hDlg, "sesame");
      bOpenAfterEscape = EscapeLeavesOpen(hDlg, 0);
      RunXdotool("mousemove --sync " + CentreOf(hValidate) + " click 1");
      bLocked = WaitFor([&] {
        return !IsWindowEnabled(hField) && !IsWindowEnabled(hValidate);
      });
      bOpenAfterLockedEscape = EscapeLeavesOpen(hDlg, nEscapesSeen);
      PostMessageA(hDlg, WM_CLOSE, 0, 0);
    });
  });
  UnhookWindowsHookEx(hHook);
  EXPECT_TRUE(bTyped);
  EXPECT_TRUE(bOpenAfterEscape) << "Escape in the field";
  EXPECT_TRUE(bLocked);
  EXPECT_TRUE(bOpenAfterLockedEscape) << "Escape after the refusal";
  EXPECT_EQ(nResult, 1);
  EXPECT_EQ(seen.nCount, 0);
}

TEST_F(SupervisorUiTest, ReturnInTheFieldOpensTheAboutWindow) {
  Person person;
  std::atomic<bool> bTyped(false), bAboutGone(false), bStillOpen(false);
  std::atomic<HWND> hAbout(NULL), hAboutOwner(NULL);
  RunSupervisor([&](HWND hDlg) {
    if (hDlg != hSupervisorSeen) {
      hAboutOwner = GetWindow(hDlg, GW_OWNER);
      hAbout = hDlg;
      return;
    }
    person.Start([&, hDlg] {
      bTyped = ClickAndType(hDlg, "Sesame");
      RunXdotool("key Return");
      if (WaitFor([&] { return hAbout.load() != NULL; })) {
        // The about window's own default button, OK, takes the Return.
        RunXdotool("mousemove --sync " + CentreOf(hAbout) + " key Return");
        bAboutGone = WaitFor([&] { return !IsWindow(hAbout); });
      }
      bStillOpen = IsWindowVisible(hDlg) != FALSE;
      PostMessageA(hDlg, WM_CLOSE, 0, 0);
    });
  });
  EXPECT_TRUE(bTyped);
  ASSERT_NE(hAbout.load(), (HWND)NULL) << "Return pressed the default button";
  EXPECT_EQ(hAboutOwner.load(), hSupervisorSeen);
  EXPECT_TRUE(bAboutGone);
  EXPECT_TRUE(bStillOpen);
  EXPECT_EQ(seen.nCount, 0) << "Return is not VALIDER";
}
