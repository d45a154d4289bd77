// What the driver does on the host's side of Wine: X input and screenshots
// through Unix commands, the window that vetoes the shutdown request, and
// the user's own sign-out.
#include "e2e/e2e.h"

#include <stdio.h>
#include <tlhelp32.h>
#include "support/shutdown_veto.h"

#define SCRIPT_NAME_SIZE 64
#define SCREENSHOT_TIMEOUT_MS 20000

static std::string sHostOutUnix;
static int nScriptSerial;
static void (*pfnShutdownHook)(void);

std::string WinPath(const std::string& sUnixPath) {
  std::string s = "Z:" + sUnixPath;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

typedef char*(CDECL* UnixFileNameFn)(LPCWSTR);

std::string UnixPath(const std::string& sWinPath) {
  // Wine's own export; through void (*)(void), which any function type
  // may be cast from and to.
  UnixFileNameFn pfnUnixName = (UnixFileNameFn)(void (*)(void))GetProcAddress(
      GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
  if (!pfnUnixName) return "";
  std::wstring w(sWinPath.size() + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, sWinPath.c_str(), -1, &w[0], (int)w.size());
  char* szUnix = pfnUnixName(w.c_str());
  if (!szUnix) return "";
  std::string s = szUnix;
  HeapFree(GetProcessHeap(), 0, szUnix);
  return s;
}

void SetHostDirs(const std::string& sOutUnix) {
  sHostOutUnix = sOutUnix;
  CreateDirectoryA(WinPath(sOutUnix).c_str(), NULL);
}

std::string ShellQuote(const std::string& sText) {
  std::wstring w(sText.size() + 1, L'\0');
  int nWide = MultiByteToWideChar(1252, 0, sText.data(), (int)sText.size(), &w[0],
                                  (int)w.size());
  std::string sUtf8(nWide * 4 + 1, '\0');
  int nUtf8 = WideCharToMultiByte(CP_UTF8, 0, w.data(), nWide, &sUtf8[0],
                                  (int)sUtf8.size(), NULL, NULL);
  sUtf8.resize(nUtf8);
  std::string s = "'";
  for (char c : sUtf8)
    if (c == '\'') s += "'\\''";
    else s += c;
  return s + "'";
}

static bool WriteWhole(const std::string& sPath, const std::string& sBytes) {
  FILE* pFile = fopen(sPath.c_str(), "wb");
  if (!pFile) return false;
  bool bOk = fwrite(sBytes.data(), 1, sBytes.size(), pFile) == sBytes.size();
  return fclose(pFile) == 0 && bOk;
}

static int ReadStatus(const std::string& sPath) {
  FILE* pFile = fopen(sPath.c_str(), "rb");
  if (!pFile) return -1;
  int nStatus = -1;
  if (fscanf(pFile, "%d", &nStatus) != 1) nStatus = -1;
  fclose(pFile);
  return nStatus;
}

// Wine starts a Unix program from CreateProcess, but its handle cannot be
// waited for: the script leaves its exit status in a file instead.
int RunUnix(const std::string& sCommand, DWORD nTimeoutMs) {
  // Drivers of fresh prefixes run side by side with the same process ids
  // and share the out folder: the moment this driver first ran one tells
  // their scripts apart.
  static LARGE_INTEGER tFirst;
  if (tFirst.QuadPart == 0) QueryPerformanceCounter(&tFirst);
  char szName[SCRIPT_NAME_SIZE];
  snprintf(szName, sizeof szName, "/.host-%lu-%llx-%d", GetCurrentProcessId(),
           (unsigned long long)tFirst.QuadPart, ++nScriptSerial);
  std::string sScript = sHostOutUnix + szName + ".sh";
  std::string sStatus = sHostOutUnix + szName + ".status";
  std::string sBody = "export LC_ALL=C.UTF-8\n(" + sCommand + ") >/dev/null 2>&1\n"
                      "echo $? >'" + sStatus + ".part' && mv '" + sStatus +
                      ".part' '" + sStatus + "'\n";
  // A command that outlived its wait leaves its status behind; a later
  // driver with the same process id (a fresh prefix gives the same ids)
  // would take it for its own.
  DeleteFileA(WinPath(sStatus).c_str());
  if (!WriteWhole(WinPath(sScript), sBody)) return -1;
  std::string sLine = "/bin/sh " + sScript;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(NULL, &sLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
    return -1;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  DWORD tStart = GetTickCount();
  int nStatus = -1;
  while (GetTickCount() - tStart < nTimeoutMs) {
    if (GetFileAttributesA(WinPath(sStatus).c_str()) != INVALID_FILE_ATTRIBUTES) {
      nStatus = ReadStatus(WinPath(sStatus));
      break;
    }
    Pump(5);
  }
  DeleteFileA(WinPath(sScript).c_str());
  DeleteFileA(WinPath(sStatus).c_str());
  return nStatus;
}

// A PNG when ImageMagick is there, else the X dump itself.
std::string Screenshot(const std::string& sUnixBase) {
  std::string sPng = sUnixBase + ".png", sXwd = sUnixBase + ".xwd";
  if (RunUnix("xwd -root -display \"$DISPLAY\" -out " + ShellQuote(sXwd) +
                  " && convert xwd:" + ShellQuote(sXwd) + " png:" + ShellQuote(sPng) +
                  " && rm -f " + ShellQuote(sXwd),
              SCREENSHOT_TIMEOUT_MS) == 0)
    return sPng;
  return sXwd;
}

// ---- The veto ----

// Only the veto window's WM_QUERYENDSESSION counts as the shutdown request:
// it comes from Wine's end of session, never from the guard's own reports.
// The window lives on a thread of its own (support/shutdown_veto.h, which
// also tells how Wine delivers the request), so that a logoff can take it
// down and put it back; the counts run on across that.
static LONG nRequestsBefore;  // seen by the veto windows taken down
static LONG nRequestsJudged;  // counted already by a verdict

int ShutdownRequests() {
  return (int)(nRequestsBefore + shutdownSeen.nQueries - nRequestsJudged);
}

static void OnShutdownQuery(void) {
  if (ShutdownRequests() == 0 && pfnShutdownHook) pfnShutdownHook();
}

void CreateVetoWindow() { StartShutdownVeto(OnShutdownQuery); }

static void DropVetoWindow() {
  StopShutdownVeto();
  nRequestsBefore += shutdownSeen.nQueries;
  shutdownSeen.nQueries = 0;
}

void SetShutdownHook(void (*pfnHook)(void)) { pfnShutdownHook = pfnHook; }
void ResetShutdownRequests() { nRequestsJudged += ShutdownRequests(); }

// ---- The user's own sign-out ----

// ExitWindowsEx(EWX_LOGOFF) under Wine 8, measured with the project's
// prefix: it starts the same "wineboot --end-session --shutdown" as the
// shutdown request, so WM_QUERYENDSESSION comes with lParam 0 (no
// ENDSESSION_LOGOFF) and the processes that own windows are asked one at
// a time in process-id order (explorer.exe, which holds the desktop and
// the tray, is left alone). A process whose windows all agree gets
// WM_ENDSESSION TRUE and is terminated at once with exit code 0, before
// the next one is asked; the first refusal gets WM_ENDSESSION FALSE right
// after its answer and ends the round. Processes without a window are
// neither asked nor ended, and nothing else ends: when all agree, the
// prefix's session goes on.
//
// So the driver's veto window, which comes before the guard (a lower
// process id, though Wine reuses ids once many are free), would keep the
// guard from being asked: the driver takes it down, makes sure that the
// guard's are the only windows Wine will ask, makes the request itself,
// and waits for wineboot to end. A guard that agrees is ended; one that
// refuses runs on. The driver's own request is never counted as the
// guard's.

#define LOGOFF_WAIT_MS 15000  // an answer late by 5 s gets wineboot's end-task dialog
#define LOGOFF_SETTLE_MS 300
#define NO_WINDOW_WAIT_MS 2000
#define CLASS_NAME_SIZE 64
#define POLL_MS 20

static bool ProcessRunning(const char* szExe) {
  HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (hSnap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 pe = {};
  pe.dwSize = sizeof pe;
  bool bFound = false;
  for (BOOL b = Process32First(hSnap, &pe); b && !bFound; b = Process32Next(hSnap, &pe))
    bFound = lstrcmpiA(pe.szExeFile, szExe) == 0;
  CloseHandle(hSnap);
  return bFound;
}

struct OtherWindows {
  DWORD nGuardPid, nDesktopPid;
  std::string sSeen;
};

static BOOL CALLBACK NoteOtherWindow(HWND hWnd, LPARAM lParam) {
  OtherWindows* pOther = (OtherWindows*)lParam;
  DWORD nPid = 0;
  GetWindowThreadProcessId(hWnd, &nPid);
  if (nPid == pOther->nGuardPid || nPid == pOther->nDesktopPid) return TRUE;
  char szClass[CLASS_NAME_SIZE] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  pOther->sSeen += std::string(pOther->sSeen.empty() ? "" : ", ") + szClass + " of process " +
                   std::to_string(nPid) + (nPid == GetCurrentProcessId() ? " (the driver)" : "");
  return TRUE;
}

// The top-level windows, hidden ones included, that Wine would ask besides
// the guard's; the driver's own go a moment after its veto thread.
static std::string OtherWindowsAsked(DWORD nGuardPid) {
  OtherWindows other = {nGuardPid, 0, ""};
  GetWindowThreadProcessId(GetDesktopWindow(), &other.nDesktopPid);
  DWORD tStart = GetTickCount();
  for (;;) {
    other.sSeen.clear();
    EnumWindows(NoteOtherWindow, (LPARAM)&other);
    if (other.sSeen.empty() || GetTickCount() - tStart >= NO_WINDOW_WAIT_MS) return other.sSeen;
    Pump(POLL_MS);
  }
}

static void LogoffWithoutVeto(const std::function<void()>& fnWhile, LogoffSeen* pSeen) {
  DWORD tCall = GetTickCount();
  pSeen->bCalled = ExitWindowsEx(EWX_LOGOFF, 0) != 0;
  // wineboot carries the request out: it is over when wineboot has ended.
  while (pSeen->bCalled && ProcessRunning("wineboot.exe") &&
         GetTickCount() - tCall < LOGOFF_WAIT_MS) {
    fnWhile();
    Pump(POLL_MS);
  }
  pSeen->nEndMs = (long)(GetTickCount() - tCall);
  pSeen->bOver = pSeen->nEndMs < LOGOFF_WAIT_MS;
  DWORD tEnd = GetTickCount();
  while (GetTickCount() - tEnd < LOGOFF_SETTLE_MS) {
    fnWhile();
    Pump(POLL_MS);
  }
}

bool RequestLogoff(DWORD nGuardPid, const std::function<void()>& fnWhile, LogoffSeen* pSeen,
                   std::string* psError) {
  *pSeen = LogoffSeen();
  DropVetoWindow();
  std::string sOthers = OtherWindowsAsked(nGuardPid);
  if (sOthers.empty()) LogoffWithoutVeto(fnWhile, pSeen);
  else *psError = "Wine would ask other windows than the guard's: " + sOthers;
  CreateVetoWindow();
  return sOthers.empty();
}

void Pump(DWORD nMs) {
  DWORD tStart = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
  } while (GetTickCount() - tStart < nMs);
}
