// The real tolvek.exe as the service's window, driven from inside the
// prefix as a person and a child would: a logon typed into the window the
// service started, the tray tip read back, the window killed and back in
// the session's state, the logon wait counting on through a kill, and
// windows the service must not have (a second one, one on a pipe that a
// user created first), and the release from the supervisor window.
//   client_driver ROW CLIENT_FOLDER   prints one line per check and ends
// with "PASS ROW" or "FAIL ROW".
#include <windows.h>
#include <tlhelp32.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <functional>
#include <string>
#include <vector>

#include "resource.h"
#include "e2e/e2e.h"
#include "config/local_date.h"
#include "profile/profile.h"
#include "protocol/pipe_protocol.h"
#include "service/row_report.h"
#include "support/fixture.h"

namespace {

const char kIniPath[] = "C:\\ProgramData\\TOLVEK\\tolvek.ini";
const char kLogPath[] = "C:\\ProgramData\\TOLVEK\\tolvek-service.log";
const char kClientExe[] = "tolvek.exe";
const DWORD kWindowWaitMs = 15000;  // timeouts, not targets
// A killed window is back within this. Its own start takes about 0.15 s;
// under Wine the next process of a prefix starts only about 2 s after a
// process with a tray icon was killed (0.2 s without one), which the
// service cannot shorten.
const DWORD kBackMs = 3000;
const DWORD kGoneWaitMs = 5000;
const DWORD kSecondWaitMs = 10000;
const char kTipPrefix[] = "Gardien TOLVEK";


bool WaitFor(const std::function<bool()>& fnDone, DWORD nMs) {
  DWORD tStart = GetTickCount();
  for (;;) {
    if (fnDone()) return true;
    if (Since(tStart) >= nMs) return false;
    Sleep(5);
  }
}

// --- The window the service started.

struct Client {
  DWORD nPid = 0;
  HWND hLogon = NULL;  // the logon window, shown or not
};

std::string ClassOf(HWND hWnd) {
  char szClass[64] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  return szClass;
}

struct DialogSearch {
  DWORD nPid;        // 0: any process
  int nControl;      // a control the dialog holds
  DWORD nNotPid;
  HWND hFound;
};

BOOL CALLBACK FindDialog(HWND hWnd, LPARAM lParam) {
  DialogSearch* pSearch = (DialogSearch*)lParam;
  DWORD nPid = 0;
  GetWindowThreadProcessId(hWnd, &nPid);
  if (nPid == pSearch->nNotPid || (pSearch->nPid != 0 && nPid != pSearch->nPid))
    return TRUE;
  if (ClassOf(hWnd) != "#32770" || GetDlgItem(hWnd, pSearch->nControl) == NULL)
    return TRUE;
  pSearch->hFound = hWnd;
  pSearch->nPid = nPid;
  return FALSE;
}

HWND DialogWith(int nControl, DWORD nPid, DWORD nNotPid, DWORD* pnPid) {
  DialogSearch search = {nPid, nControl, nNotPid, NULL};
  EnumWindows(FindDialog, (LPARAM)&search);
  if (pnPid != NULL) *pnPid = search.nPid;
  return search.hFound;
}

// The logon window of a window process other than nNotPid, waited for.
bool FindClient(Client* pClient, DWORD nNotPid, DWORD nWaitMs) {
  return WaitFor(
      [&] {
        DWORD nPid = 0;
        HWND hLogon = DialogWith(IDC_LOGON_ENTER, 0, nNotPid, &nPid);
        if (hLogon == NULL) return false;
        pClient->nPid = nPid;
        pClient->hLogon = hLogon;
        return true;
      },
      nWaitMs);
}

bool ProcessGone(DWORD nPid, DWORD nWaitMs) {
  HANDLE hProcess = OpenProcess(SYNCHRONIZE, FALSE, nPid);
  if (hProcess == NULL) return true;
  bool bGone = WaitForSingleObject(hProcess, nWaitMs) == WAIT_OBJECT_0;
  CloseHandle(hProcess);
  return bGone;
}

// The tip of the tray icon as Wine's tray shows it; empty when there is
// no icon or its tip cannot be read.
std::string TrayTip() {
  HWND hIcon = TrayIconWindow();
  std::string sTip, sError;
  if (hIcon == NULL || !TrayTipText(hIcon, &sTip, &sError)) return "";
  return sTip;
}

std::string TipWith(int nMinutes) {
  return std::string(kTipPrefix) + " - " + std::to_string(nMinutes) + " min";
}

// Wine's own tray shows the icons there are, one window each.
int TrayIcons() {
  int nIcons = 0;
  HWND hTray = NULL;
  while ((hTray = FindWindowExA(NULL, hTray, "__winex11_standalone_tray", NULL)) != NULL) {
    HWND hIcon = NULL;
    while ((hIcon = FindWindowExA(hTray, hIcon, "__winex11_tray_icon", NULL)) != NULL)
      nIcons += IsWindowVisible(hIcon) != FALSE;
  }
  return nIcons;
}

int RunAndWait(const char* szCommand) {
  char szLine[256];
  lstrcpynA(szLine, szCommand, sizeof szLine);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(NULL, szLine, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, kWindowWaitMs);
  DWORD nCode = 1;
  GetExitCodeProcess(pi.hProcess, &nCode);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return (int)nCode;
}

void KillClient(const Client& client) {
  char szCommand[64];
  snprintf(szCommand, sizeof szCommand, "taskkill /f /pid %lu",
           (unsigned long)client.nPid);
  RunAndWait(szCommand);
}

// Waits up to nMs for the tip to read sWanted; the tip last read.
std::string WaitForTip(const std::string& sWanted, DWORD nMs) {
  std::string sTip;
  WaitFor([&] { return (sTip = TrayTip()) == sWanted; }, nMs);
  return sTip;
}

// Kills the window with taskkill /f and waits for the service's next one;
// the time from the kill's end to the new window in *pnBackMs.
bool KillAndWaitBack(Client* pClient, DWORD* pnBackMs) {
  Client old = *pClient;
  KillClient(old);
  DWORD tKilled = GetTickCount();
  CHECK(ProcessGone(old.nPid, kGoneWaitMs), "taskkill /f ended the window (process %lu)",
        (unsigned long)old.nPid);
  bool bBack = FindClient(pClient, old.nPid, kWindowWaitMs);
  *pnBackMs = Since(tKilled);
  CHECK(bBack && *pnBackMs <= kBackMs,
        "a new window (process %lu) came %lu ms after the kill, within %lu ms",
        (unsigned long)pClient->nPid, (unsigned long)*pnBackMs,
        (unsigned long)kBackMs);
  return bBack;
}

// Types into the logon window as the keyboard does, one WM_CHAR a key: the
// name field's notification enables the password field, the password
// field's takes the name and enables ENTRER.
void TypeInto(HWND hLogon, int nId, const char* szText) {
  HWND hField = GetDlgItem(hLogon, nId);
  for (const char* p = szText; *p; ++p)
    SendMessageA(hField, WM_CHAR, (WPARAM)(unsigned char)*p, 1);
}

void LogOn(const Client& client, const char* szName, const char* szPassword) {
  TypeInto(client.hLogon, IDC_LOGON_NAME, szName);
  TypeInto(client.hLogon, IDC_LOGON_PASSWORD, szPassword);
  HWND hEnter = GetDlgItem(client.hLogon, IDC_LOGON_ENTER);
  PostMessageA(client.hLogon, WM_COMMAND, MAKEWPARAM(IDC_LOGON_ENTER, BN_CLICKED),
               (LPARAM)hEnter);
}

std::string IniValue(const char* szSection, const char* szKey) {
  char szValue[128] = "";
  ProfileGetString(szSection, szKey, "<none>", szValue, sizeof szValue, kIniPath);
  return szValue;
}

std::string Today() {
  char szDate[32] = "";
  FormatLocalDate((int32_t)time(NULL), szDate, sizeof szDate);
  return szDate;
}

// The window's own folder holds no tolvek.ini, before and after: the
// window never needs, nor makes, one.
void CheckNoIniBeside(const std::string& sFolder) {
  std::string sPath = sFolder + "\\tolvek.ini";
  CHECK(GetFileAttributesA(sPath.c_str()) == INVALID_FILE_ATTRIBUTES,
        "no tolvek.ini in the window's folder %s", sFolder.c_str());
}

// --- The rows.

// alice logs on in the real window; the tip tells her minutes; the window
// killed is back at once with only the tray icon, and the service's clock
// goes on: a minute later the tip and the file show it.
void RowLogon(const std::string& sFolder) {
  CheckNoIniBeside(sFolder);
  Client client;
  if (!FindClient(&client, 0, kWindowWaitMs)) {
    CHECK(false, "the service started no window within %lu ms", (unsigned long)kWindowWaitMs);
    return;
  }
  CHECK(WaitFor([&] { return IsWindowVisible(client.hLogon) != FALSE; }, kWindowWaitMs),
        "the logon window shows while the service waits for a logon");
  LogOn(client, "alice", "pa ss");
  DWORD tLogon = GetTickCount();
  CHECK(WaitFor([&] { return !IsWindowVisible(client.hLogon); }, kWindowWaitMs),
        "the logon window hides after the logon");
  // 3 minutes allowed: 2 whole minutes left from the first second on.
  std::string sTip = WaitForTip(TipWith(2), 5000);
  CHECK(sTip == TipWith(2), "the tray tip reads \"%s\"", sTip.c_str());
  CHECK(TrayIcons() >= 1, "a tray icon shows");
  Sleep(3000);
  DWORD nBackMs = 0;
  if (!KillAndWaitBack(&client, &nBackMs)) return;
  printf("back-ms %lu\n", (unsigned long)nBackMs);
  // The killed window's icon goes first: Wine's tray drops it on a timer.
  CHECK(WaitFor([&] { return TrayIcons() == 1; }, kBackMs), "one tray icon shows (%d)",
        TrayIcons());
  sTip = WaitForTip(TipWith(2), kBackMs);
  CHECK(sTip == TipWith(2), "the new window's tip reads \"%s\"", sTip.c_str());
  Sleep(500);
  CHECK(!IsWindowVisible(client.hLogon), "the new window shows no logon window");
  // Past the first minute of the session, counted from the logon.
  DWORD nToMinute = 61000 + 1500;
  if (Since(tLogon) < nToMinute) Sleep(nToMinute - Since(tLogon));
  sTip = WaitForTip(TipWith(1), 3000);
  CHECK(sTip == TipWith(1), "a minute after the logon the tip reads \"%s\"", sTip.c_str());
  CHECK(IniValue("alice", "TimeUsed") == "1", "the file holds 1 minute used (holds %s)",
        IniValue("alice", "TimeUsed").c_str());
  CHECK(IniValue("alice", "LogDate") == Today(), "and today's date (holds %s)",
        IniValue("alice", "LogDate").c_str());
  CheckNoIniBeside(sFolder);
}

// Nobody logs on: the window killed during the wait comes back with the
// logon window, and the wait goes on from where it was: the countdown
// comes when the first window's wait runs out, not a whole wait later.
void RowWait(const std::string& sFolder, DWORD nWaitMs) {
  CheckNoIniBeside(sFolder);
  Client client;
  if (!FindClient(&client, 0, kWindowWaitMs)) {
    CHECK(false, "the service started no window");
    return;
  }
  DWORD tFirst = GetTickCount();
  Sleep(nWaitMs / 3);
  DWORD nBackMs = 0;
  if (!KillAndWaitBack(&client, &nBackMs)) return;
  printf("back-ms %lu\n", (unsigned long)nBackMs);
  CHECK(WaitFor([&] { return IsWindowVisible(client.hLogon) != FALSE; }, kBackMs),
        "the new window shows the logon window");
  CHECK(WaitFor([] { return TrayIcons() >= 1; }, kBackMs), "a tray icon shows");
  HWND hCountdown = NULL;
  WaitFor(
      [&] {
        hCountdown = DialogWith(IDC_CD_SECONDS, client.nPid, 0, NULL);
        return hCountdown != NULL && IsWindowVisible(hCountdown);
      },
      2 * nWaitMs);
  DWORD nAt = Since(tFirst);
  printf("countdown-ms %lu\n", (unsigned long)nAt);
  CHECK(hCountdown != NULL, "the new window shows the countdown");
  // The first window was found within a second of its start.
  CHECK(nAt + 1000 >= nWaitMs && nAt <= nWaitMs + 2500,
        "the countdown came %lu ms after the first window, the wait being %lu ms",
        (unsigned long)nAt, (unsigned long)nWaitMs);
  CheckNoIniBeside(sFolder);
}

int StartClient(const std::string& sFolder, PROCESS_INFORMATION* pPi) {
  std::string sLine = "\"" + sFolder + "\\" + kClientExe + "\" /client";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  return CreateProcessA(NULL, &sLine[0], NULL, NULL, FALSE, 0, NULL,
                        sFolder.c_str(), &si, pPi);
}

// Exits with code 1 within the wait and never shows a window.
void ExpectRefused(const std::string& sFolder, const char* szWhy) {
  PROCESS_INFORMATION pi = {};
  if (!StartClient(sFolder, &pi)) {
    CHECK(false, "%s: tolvek.exe /client could not be started", szWhy);
    return;
  }
  bool bEnded = WaitForSingleObject(pi.hProcess, kSecondWaitMs) == WAIT_OBJECT_0;
  DWORD nCode = 0;
  GetExitCodeProcess(pi.hProcess, &nCode);
  CHECK(bEnded && nCode == 1, "%s: the window ended with code %lu", szWhy,
        (unsigned long)nCode);
  CHECK(DialogWith(IDC_LOGON_ENTER, pi.dwProcessId, 0, NULL) == NULL,
        "%s: it showed no window", szWhy);
  if (!bEnded) TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// A second window in the session is refused by the service, the first
// goes on; with the service stopped, a pipe that a user made in its place
// hears nothing from the window.
void RowSecond(const std::string& sFolder) {
  Client client;
  if (!FindClient(&client, 0, kWindowWaitMs)) {
    CHECK(false, "the service started no window");
    return;
  }
  ExpectRefused(sFolder, "a second window");
  CHECK(IsWindow(client.hLogon) && !ProcessGone(client.nPid, 0),
        "the service's window goes on");
  // The portable guard's mutex, made first by a user, keeps no window of
  // the service from running: killed, it comes back all the same.
  HANDLE hMutex = CreateMutexA(NULL, FALSE, "TOLVEK_MUTEX");
  CHECK(hMutex != NULL, "a user's mutex of the guard's name");
  DWORD nBackMs = 0;
  CHECK(KillAndWaitBack(&client, &nBackMs),
        "the window back in spite of the mutex");
  if (hMutex != NULL) CloseHandle(hMutex);
  CHECK(RunAndWait("sc stop TOLVEK") == 0, "the service stopped");
  // Stopped with the service, or gone by itself once the pipe was.
  CHECK(ProcessGone(client.nPid, kGoneWaitMs), "the service's window is gone");
  HANDLE hSquat = CreateNamedPipeA("\\\\.\\pipe\\TOLVEK",
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1,
                                   4096, 4096, 0, NULL);
  CHECK(hSquat != INVALID_HANDLE_VALUE, "a user's pipe of the service's name");
  OVERLAPPED ov = {};
  ov.hEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
  BOOL bNow = ConnectNamedPipe(hSquat, &ov);
  bool bConnected = bNow || GetLastError() == ERROR_PIPE_CONNECTED;
  ExpectRefused(sFolder, "a pipe that is not the service's");
  DWORD nBytes = 0;
  if (!bConnected) bConnected = GetOverlappedResult(hSquat, &ov, &nBytes, FALSE) != FALSE;
  CHECK(bConnected, "the window connected to the user's pipe");
  // ... and said nothing before it went: a read finds the pipe broken.
  char aBuf[4096];
  ResetEvent(ov.hEvent);
  BOOL bRead = ReadFile(hSquat, aBuf, sizeof aBuf, NULL, &ov);
  if (!bRead && GetLastError() == ERROR_IO_PENDING) {
    if (WaitForSingleObject(ov.hEvent, 1000) != WAIT_OBJECT_0) CancelIo(hSquat);
    bRead = GetOverlappedResult(hSquat, &ov, &nBytes, TRUE);
  } else if (bRead) {
    GetOverlappedResult(hSquat, &ov, &nBytes, FALSE);
  }
  CHECK(!bRead && nBytes == 0, "the user's pipe received nothing (%lu bytes)",
        (unsigned long)nBytes);
  CloseHandle(ov.hEvent);
  CloseHandle(hSquat);
}

// The supervisor window that the tray event opens: a wrong password
// locks it; the right one releases the session: the window says so and
// goes, and the service starts no other.
void RowRelease() {
  Client client;
  if (!FindClient(&client, 0, kWindowWaitMs)) {
    CHECK(false, "the service started no window");
    return;
  }
  const char* aszTyped[] = {"Sesame", "sesame"};
  for (const char* szTyped : aszTyped) {
    // As the shell posts it: every tray event opens the window.
    PostMessageA(client.hLogon, WM_USER + 100, IDI_GUARD, WM_MOUSEMOVE);
    HWND hSupervisor = NULL;
    CHECK(WaitFor([&] {
            hSupervisor = DialogWith(IDC_SUP_PASSWORD, client.nPid, 0, NULL);
            return hSupervisor != NULL && IsWindowVisible(hSupervisor);
          }, kWindowWaitMs),
          "the tray event opens the supervisor window");
    if (hSupervisor == NULL) return;
    SendMessageA(GetDlgItem(hSupervisor, IDC_SUP_PASSWORD), WM_SETTEXT, 0,
                 (LPARAM)szTyped);
    PostMessageA(hSupervisor, WM_COMMAND, MAKEWPARAM(IDC_SUP_VALIDATE, BN_CLICKED),
                 (LPARAM)GetDlgItem(hSupervisor, IDC_SUP_VALIDATE));
    if (strcmp(szTyped, "sesame") == 0) break;
    CHECK(WaitFor([&] { return !IsWindowEnabled(GetDlgItem(hSupervisor, IDC_SUP_PASSWORD)); },
                  kWindowWaitMs),
          "\"%s\" locks the password field", szTyped);
    PostMessageA(hSupervisor, WM_CLOSE, 0, 0);
    WaitFor([&] { return !IsWindow(hSupervisor); }, kWindowWaitMs);
  }
  CHECK(ProcessGone(client.nPid, kGoneWaitMs), "the released window ended");
  // The service heard why: its log notes the window's end and the reason.
  char szReason[32];
  snprintf(szReason, sizeof szReason, "(raison %d)", PROTO_END_RELEASED);
  CHECK(ReadFileOrEmpty(kLogPath).find(szReason) != std::string::npos,
        "the service's log notes the end %s", szReason);
  Client next;
  CHECK(!FindClient(&next, client.nPid, 5000), "the service started no other window");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    printf("usage: client_driver ROW CLIENT_FOLDER\n");
    return 2;
  }
  std::string sRow = argv[1], sFolder = argv[2];
  if (sRow == "client-logon")
    RowLogon(sFolder);
  else if (sRow == "client-wait")
    RowWait(sFolder, 20000);
  else if (sRow == "client-release")
    RowRelease();
  else if (sRow == "client-second")
    RowSecond(sFolder);
  else
    CHECK(false, "no such row %s", sRow.c_str());
  printf("%s %s\n", nFailures == 0 ? "PASS" : "FAIL", sRow.c_str());
  return nFailures == 0 ? 0 : 1;
}
