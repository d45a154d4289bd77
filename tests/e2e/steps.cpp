// The steps of a scenario: start the guard, act as a person (clicks and keys
// through xdotool, the tray event as the shell posts it), and check what the
// person sees and what the guard leaves behind.
#include "e2e/e2e.h"

#include <functional>
#include <sstream>
#include <stdio.h>
#include <stdlib.h>
#include "resource.h"

#define WM_TRAYNOTIFY_MSG (WM_USER + 100)  // the guard's tray callback, 1124
#define WM_RELEASEGUARD_MSG (WM_USER + 101)  // the supervisor's release, 1125
#define TMP_NAME "__GUTMP__.tmp"
#define INI_NAME "tolvek.ini"
#define WAIT_WINDOW_MS 10000
#define WAIT_BOX_MS 10000
#define WAIT_EXIT_MS 20000
#define WAIT_FILE_MS 3000
#define WAIT_GONE_MS 5000
#define WAIT_SHOW_MS 5000
#define SHUTDOWN_WAIT_MS 5000
#define SHUTDOWN_SETTLE_MS 700
#define NO_SHUTDOWN_WAIT_MS 1500
#define FORCED_MARGIN_MS 10000     // the longest wait beyond ForceTime
#define FORCED_AFTER_EXIT_MS 5000  // a guard that ended has forced by then
#define NO_WINDOW_WAIT_MS 2000
#define FORCED_FILE_SUFFIX "-forced.txt"
#define UNIX_EPOCH_FILETIME 116444736000000000ULL
#define SECOND_INSTANCE_MS 10000
#define INPUT_TIMEOUT_MS 10000
#define SETTLE_MS 150
#define KEY_SETTLE_MS 300
#define FOCUS_WAIT_MS 5000
#define READY_WAIT_MS 5000
#define TYPE_DELAY_MS 30
#define POLL_MS 20
#define TRAY_WATCH_MS 2600
#define TRAY_GONE_MS 2000
#define NUMBER_SIZE 32
#define READ_CHUNK_SIZE 4096
#define TASKKILL_WAIT_MS 10000
#define KILL_WAIT_MS 10000
#define LINUX_COMM_SIZE 15
#define LINUX_FOUND_BASE 10  // the kill script's status: this plus the processes found
#define WAIT_TIP_MS 5000

struct ControlName {
  const char* szName;
  int nId;
  int nKind;
};

#define CONTROL_NAME(name, kind) {#name, name, kind}
static const ControlName aControls[] = {
    CONTROL_NAME(IDC_LOGON_ABOUT, WK_LOGON),
    CONTROL_NAME(IDC_LOGON_NAME, WK_LOGON),
    CONTROL_NAME(IDC_LOGON_ENTER, WK_LOGON),
    CONTROL_NAME(IDC_LOGON_PASSWORD, WK_LOGON),
    CONTROL_NAME(IDC_SUP_ABOUT, WK_SUPERVISOR),
    CONTROL_NAME(IDC_SUP_PASSWORD, WK_SUPERVISOR),
    CONTROL_NAME(IDC_SUP_VALIDATE, WK_SUPERVISOR),
    CONTROL_NAME(IDC_SUP_MINUTES, WK_SUPERVISOR),
    CONTROL_NAME(IDC_ABOUT_OK, WK_ABOUT),
    CONTROL_NAME(IDC_ABOUT_COMPANY, WK_ABOUT),
    CONTROL_NAME(IDC_ABOUT_DESCRIPTION, WK_ABOUT),
    CONTROL_NAME(IDC_ABOUT_PRODUCTVERSION, WK_ABOUT),
    CONTROL_NAME(IDC_ABOUT_TRADEMARKS, WK_ABOUT),
    CONTROL_NAME(IDC_ABOUT_OSVERSION, WK_ABOUT),
    CONTROL_NAME(IDC_ABOUT_RUNNINGON, WK_ABOUT),
    CONTROL_NAME(IDC_CD_MESSAGE, WK_COUNTDOWN),
    CONTROL_NAME(IDC_CD_LABEL, WK_COUNTDOWN),
    CONTROL_NAME(IDC_CD_SECONDS, WK_COUNTDOWN),
};

// ---- Failures ----

static std::string StepText(const Step& step) {
  std::string s;
  for (const std::string& sArg : step.args) s += (s.empty() ? "" : " ") + Escaped(sArg);
  return s;
}

static bool Fail(Run* pRun, const Step& step, const std::string& sWhat) {
  std::ostringstream out;
  out << "line " << step.nLine << " `" << StepText(step) << "`: " << sWhat;
  if (pRun->bStarted) out << "\n    " << DescribeScreen(pRun->pi.dwProcessId);
  pRun->sFailure = out.str();
  return false;
}

static std::string Quoted(const std::string& s) { return "\"" + Escaped(s) + "\""; }

static bool Mismatch(Run* pRun, const Step& step, const std::string& sWhat,
                     const std::string& sExpected, const std::string& sSeen) {
  return Fail(pRun, step, sWhat + ": expected " + Quoted(sExpected) + ", saw " +
                              Quoted(sSeen));
}

static bool ContainsNoCase(std::string sText, std::string sPart) {
  for (std::string* ps : {&sText, &sPart})
    for (char& c : *ps) c = (char)tolower((unsigned char)c);
  return sText.find(sPart) != std::string::npos;
}

// ---- Observing the guard ----

static DWORD GuardPid(Run* pRun) { return pRun->pi.dwProcessId; }

// Notes the guard's end and the countdown's closing, whatever step runs.
static void Observe(Run* pRun) {
  if (!pRun->bStarted) return;
  if (!pRun->bExited && WaitForSingleObject(pRun->pi.hProcess, 0) == WAIT_OBJECT_0) {
    GetExitCodeProcess(pRun->pi.hProcess, &pRun->nExitCode);
    pRun->bExited = true;
    pRun->bEndedInLogoff = pRun->bInLogoff;
  }
  bool bOpen = !pRun->bExited && FindKind(GuardPid(pRun), WK_COUNTDOWN, false);
  if (bOpen) pRun->bCountdownSeen = true;
}

static bool IsExpectedBox(Run* pRun, HWND hBox) {
  for (HWND h : pRun->boxesExpected)
    if (h == hBox) return true;
  return false;
}

// A dialog of the guard that no step expects and that reads as a box on
// two looks a poll apart: a window being torn down loses its controls
// before it goes, and for that moment reads as a box without a text.
static HWND NewBox(Run* pRun) {
  for (HWND hDlg : GuardDialogs(GuardPid(pRun), false)) {
    if (ClassifyDialog(hDlg) != WK_BOX || IsExpectedBox(pRun, hDlg)) continue;
    Pump(POLL_MS);
    if (IsWindow(hDlg) && IsWindowVisible(hDlg) && ClassifyDialog(hDlg) == WK_BOX) return hDlg;
  }
  return NULL;
}

// Waits for fnDone, pumping the driver's own messages. A message box that
// no step expects fails the wait at once: a person would have seen it. On
// time out, fnTimedOut makes the failure.
static bool WaitOr(Run* pRun, const Step& step, const std::function<bool()>& fnDone, DWORD nMs,
                   bool bStrayBoxes, const std::string& sWhat,
                   const std::function<bool()>& fnTimedOut) {
  DWORD tStart = GetTickCount();
  for (;;) {
    Observe(pRun);
    if (fnDone()) return true;
    HWND hStray = bStrayBoxes && pRun->bStarted && !pRun->bExited ? NewBox(pRun) : NULL;
    if (hStray)
      return Fail(pRun, step, "unexpected message box " + Quoted(CaptionText(hStray)) +
                                  " " + Quoted(BoxText(hStray)) + " while waiting for " +
                                  sWhat);
    if (GetTickCount() - tStart >= nMs) return fnTimedOut();
    Pump(POLL_MS);
  }
}

static bool WaitUntil(Run* pRun, const Step& step, const std::function<bool()>& fnDone,
                      DWORD nMs, bool bStrayBoxes, const std::string& sWhat) {
  return WaitOr(pRun, step, fnDone, nMs, bStrayBoxes, sWhat,
                [&] { return Fail(pRun, step, "timed out waiting for " + sWhat); });
}

static bool NeedGuard(Run* pRun, const Step& step) {
  Observe(pRun);
  if (!pRun->bStarted) return Fail(pRun, step, "the guard has not been started");
  return true;
}

static DWORD Seconds(const std::string& s) { return (DWORD)(atof(s.c_str()) * 1000); }

static bool ArgCount(Run* pRun, const Step& step, size_t nMin, size_t nMax) {
  if (step.args.size() - 1 >= nMin && step.args.size() - 1 <= nMax) return true;
  return Fail(pRun, step, "wrong number of arguments");
}

static bool KindArg(Run* pRun, const Step& step, size_t i, int* pnKind) {
  *pnKind = i < step.args.size() ? KindFromName(step.args[i]) : WK_NONE;
  if (*pnKind != WK_NONE) return true;
  return Fail(pRun, step, "unknown window kind");
}

// The control named in the table, in the visible window of its kind.
static bool ControlArg(Run* pRun, const Step& step, HWND* phCtl, int* pnKind) {
  for (const ControlName& c : aControls) {
    if (step.args[1] != c.szName) continue;
    HWND hDlg = FindKind(GuardPid(pRun), c.nKind, false);
    if (!hDlg) return Fail(pRun, step, std::string("no ") + KindName(c.nKind) + " window showing");
    *phCtl = GetDlgItem(hDlg, c.nId);
    if (pnKind) *pnKind = c.nKind;
    if (*phCtl) return true;
    return Fail(pRun, step, "the window has no such control");
  }
  return Fail(pRun, step, "unknown control name (use the names of res/resource.h)");
}

// ---- The scenario's folder and its tolvek.ini ----

// Another program holding the file open for reading only: the guard can
// still read it but cannot open it for writing.
static void LockIni(Run* pRun) {
  pRun->hLock = CreateFileA(pRun->sIniPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

static void UnlockIni(Run* pRun) {
  if (pRun->hLock && pRun->hLock != INVALID_HANDLE_VALUE) CloseHandle(pRun->hLock);
  pRun->hLock = NULL;
}

static bool WriteIni(Run* pRun) {
  UnlockIni(pRun);
  SetFileAttributesA(pRun->sIniPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(pRun->sIniPath.c_str());
  pRun->sWritten = "<missing>";
  if (pRun->ini.bAbsent) return true;
  std::string sBytes = IniRender(pRun->ini);
  FILE* pFile = fopen(pRun->sIniPath.c_str(), "wb");
  if (!pFile) return false;
  fwrite(sBytes.data(), 1, sBytes.size(), pFile);
  fclose(pFile);
  pRun->sWritten = sBytes;
  if (pRun->ini.bReadOnly) SetFileAttributesA(pRun->sIniPath.c_str(), FILE_ATTRIBUTE_READONLY);
  if (pRun->ini.bLocked) LockIni(pRun);
  std::string sTmp = pRun->sDir + "\\" TMP_NAME;
  if (pRun->ini.bTempDir && !CreateDirectoryA(sTmp.c_str(), NULL) &&
      GetLastError() != ERROR_ALREADY_EXISTS)
    return false;
  return true;
}

static std::string ReadBytes(const std::string& sPath) {
  FILE* pFile = fopen(sPath.c_str(), "rb");
  if (!pFile) return "<missing>";
  std::string s;
  char aBuf[READ_CHUNK_SIZE];
  size_t n;
  while ((n = fread(aBuf, 1, sizeof aBuf, pFile)) > 0) s.append(aBuf, n);
  fclose(pFile);
  return s;
}

static bool StepIni(Run* pRun, const Step& step) {
  const std::vector<std::string>& a = step.args;
  IniModel* pIni = &pRun->ini;
  if (a.size() == 5 && a[1] == "set") IniSet(pIni, a[2], a[3], ExpandDates(a[4]));
  else if (a.size() == 4 && a[1] == "del") IniDelete(pIni, a[2], a[3]);
  else if (a.size() == 3 && a[1] == "del") IniDelete(pIni, a[2], "");
  else if (a.size() == 3 && a[1] == "drop-from") IniTruncate(pIni, a[2]);
  else if (a.size() == 2 && a[1] == "absent") pIni->bAbsent = true;
  else if (a.size() == 2 && a[1] == "readonly") pIni->bReadOnly = true;
  else if (a.size() == 2 && a[1] == "locked") pIni->bLocked = true;
  else if (a.size() == 2 && a[1] == "gutmp-dir") pIni->bTempDir = true;
  else return Fail(pRun, step, "expected ini set S K V | del S [K] | drop-from S | absent | readonly | locked | gutmp-dir");
  if (pRun->bStarted && !WriteIni(pRun)) return Fail(pRun, step, "cannot rewrite tolvek.ini");
  return true;
}

// ---- Starting the guard ----

// The driver's environment with NAME=VALUE pairs put in (each replacing a
// variable of that name, case ignored), as a block for CreateProcess: the
// guard's C runtime reads it, while Wine's own time zone comes from the
// Unix side and stays as it is.
static std::string EnvironmentWith(const std::vector<std::string>& pairs) {
  std::vector<std::string> vars;
  LPCH pEnv = GetEnvironmentStringsA();
  for (LPCH p = pEnv; *p; p += lstrlenA(p) + 1) vars.push_back(p);
  FreeEnvironmentStringsA(pEnv);
  for (const std::string& sPair : pairs) {
    std::string sName = sPair.substr(0, sPair.find('=') + 1);
    std::vector<std::string> kept;
    for (const std::string& sVar : vars)
      if (lstrcmpiA(sVar.substr(0, sName.size()).c_str(), sName.c_str()) != 0) kept.push_back(sVar);
    kept.push_back(sPair);
    vars = kept;
  }
  std::string sBlock;
  for (const std::string& sVar : vars) sBlock += sVar + '\0';
  return sBlock + '\0';
}

static bool StartGuardProcess(Run* pRun, PROCESS_INFORMATION* pPi,
                              const std::vector<std::string>& env) {
  std::string sLine = "\"" + pRun->sGuardExe + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  std::string sEnv = env.empty() ? "" : EnvironmentWith(env);
  return CreateProcessA(pRun->sGuardExe.c_str(), &sLine[0], NULL, NULL, FALSE, 0,
                        env.empty() ? NULL : &sEnv[0], pRun->sDir.c_str(), &si, pPi) != 0;
}

// Wall-clock milliseconds since 1970, the clock the Unix side reads.
static unsigned long long EpochMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER n;
  n.LowPart = ft.dwLowDateTime;
  n.HighPart = ft.dwHighDateTime;
  return (n.QuadPart - UNIX_EPOCH_FILETIME) / 10000;
}

static Run* pWatchedRun;  // the run whose guard the shutdown hook looks at

static void NoteScreenAtShutdown(void) {
  if (pWatchedRun && pWatchedRun->bStarted) {
    pWatchedRun->tShutdownMs = EpochMs();
    pWatchedRun->bCountdownAtShutdown =
        FindKind(GuardPid(pWatchedRun), WK_COUNTDOWN, false) != NULL;
  }
}

// Another start after the guard has ended: the new guard finds tolvek.ini
// as the first one left it (the model takes it), and every later step
// looks at the new process, its windows and its boxes.
static bool PrepareStartAgain(Run* pRun, const Step& step) {
  Observe(pRun);
  if (!pRun->bExited) return Fail(pRun, step, "the guard is still running");
  if (!pRun->bSawExit) return Fail(pRun, step, "expect-exit must judge the guard's end first");
  std::string sBytes = ReadBytes(pRun->sIniPath);
  if (sBytes == "<missing>") pRun->ini.bAbsent = true;
  else if (!IniFromFile(sBytes, &pRun->ini))
    return Fail(pRun, step, "tolvek.ini is not in the writer's shape: " + Quoted(sBytes));
  pRun->sWritten = sBytes;
  CloseHandle(pRun->pi.hProcess);
  CloseHandle(pRun->pi.hThread);
  pRun->pi = PROCESS_INFORMATION();
  pRun->bExited = false;
  pRun->nExitCode = 0;
  pRun->sKilled.clear();
  pRun->bEndedInLogoff = false;
  pRun->boxesExpected.clear();
  pRun->hBox = NULL;
  pRun->bCountdownSeen = false;
  pRun->bCountdownAtShutdown = false;
  pRun->bSawExit = pRun->bSawShutdown = pRun->bSawFile = false;
  return true;
}

// "start" or "start env NAME=VALUE...": the pairs, their words expanded.
static bool EnvArgs(Run* pRun, const Step& step, std::vector<std::string>* pEnv) {
  if (step.args.size() == 1) return true;
  if (step.args[1] != "env" || step.args.size() == 2)
    return Fail(pRun, step, "expected start [env NAME=VALUE...]");
  for (size_t i = 2; i < step.args.size(); i++) {
    if (step.args[i].find('=') == std::string::npos || step.args[i][0] == '=')
      return Fail(pRun, step, "expected NAME=VALUE");
    pEnv->push_back(ExpandDates(step.args[i]));
  }
  return true;
}

static bool StepStart(Run* pRun, const Step& step) {
  std::vector<std::string> env;
  if (!EnvArgs(pRun, step, &env)) return false;
  if (pRun->bStarted) {
    if (!PrepareStartAgain(pRun, step)) return false;
  } else {
    if (!WriteIni(pRun)) return Fail(pRun, step, "cannot write " + pRun->sIniPath);
    ResetShutdownRequests();
  }
  pWatchedRun = pRun;
  SetShutdownHook(NoteScreenAtShutdown);
  if (!StartGuardProcess(pRun, &pRun->pi, env))
    return Fail(pRun, step, "cannot start " + pRun->sGuardExe);
  pRun->bStarted = true;
  // Wine asks for the end of a session process by process in id order:
  // the driver's veto must come before the guard (support/shutdown_veto.h).
  if (pRun->pi.dwProcessId < GetCurrentProcessId())
    return Fail(pRun, step, "Wine gave the guard a lower process id than the driver's (ids are "
                            "reused once many are free): its shutdown request would reach it "
                            "before the veto; start a new Wine session");
  pRun->tMark = GetTickCount();
  return true;
}

// The exit code of a child that was given its time, or STILL_ACTIVE for
// one that had not ended and is now ended by force; its handles closed.
static DWORD EndChild(PROCESS_INFORMATION* pPi) {
  DWORD nCode = STILL_ACTIVE;
  GetExitCodeProcess(pPi->hProcess, &nCode);
  if (nCode == STILL_ACTIVE) TerminateProcess(pPi->hProcess, 1);
  CloseHandle(pPi->hProcess);
  CloseHandle(pPi->hThread);
  return nCode;
}

// A second guard in the same folder: it must end at once with code 0,
// never showing a window, while the first goes on.
static bool StepSecondInstance(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step)) return false;
  PROCESS_INFORMATION pi = {};
  if (!StartGuardProcess(pRun, &pi, {})) return Fail(pRun, step, "cannot start the second guard");
  DWORD tStart = GetTickCount();
  size_t nSeen = 0;
  std::string sSeen;
  while (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0 &&
         GetTickCount() - tStart < SECOND_INSTANCE_MS) {
    std::vector<HWND> list = GuardDialogs(pi.dwProcessId, false);
    if (list.size() > nSeen) {
      nSeen = list.size();
      sSeen = DescribeScreen(pi.dwProcessId);
    }
    Pump(POLL_MS);
  }
  DWORD nCode = EndChild(&pi);
  if (nCode == STILL_ACTIVE) return Fail(pRun, step, "the second guard did not end");
  if (nCode != 0) return Mismatch(pRun, step, "second guard's exit code", "0", std::to_string(nCode));
  if (nSeen) return Fail(pRun, step, "the second guard showed windows: " + sSeen);
  Observe(pRun);
  if (pRun->bExited) return Fail(pRun, step, "the first guard ended as well");
  return true;
}

// ---- Ending the guard from outside, and the user's sign-out ----

// A program of the prefix, run without a console and waited for; its exit
// code, or -1.
static int RunWindowsProgram(Run* pRun, std::string sLine, DWORD nMs) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(NULL, &sLine[0], NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL, &si, &pi))
    return -1;
  DWORD tStart = GetTickCount();
  while (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0 && GetTickCount() - tStart < nMs) {
    Observe(pRun);
    Pump(POLL_MS);
  }
  DWORD nCode = EndChild(&pi);
  return nCode == STILL_ACTIVE ? -1 : (int)nCode;
}

static std::string BaseName(const std::string& sPath) {
  size_t i = sPath.find_last_of("\\/");
  return i == std::string::npos ? sPath : sPath.substr(i + 1);
}

// kill -9 of the Linux process behind the guard: the Wine process of the
// guard's program whose current folder is the scenario's (Wine keeps the
// Unix one in step with the Windows one, and each scenario's folder, in
// this prefix, is its own; Wine's path for it goes through the prefix's
// drive links). The name Linux keeps is 15 bytes at most.
static bool KillFromLinux(Run* pRun, const Step& step) {
  std::string sUnixDir = UnixPath(pRun->sDir);
  if (sUnixDir.empty()) return Fail(pRun, step, "Wine gives no Unix path for " + pRun->sDir);
  std::string sComm = BaseName(pRun->sGuardExe).substr(0, LINUX_COMM_SIZE);
  std::string sCmd =
      "d=$(cd " + ShellQuote(sUnixDir) + " && pwd -P) || exit 1; "
      "n=0; for p in /proc/[0-9]*; do "
      "[ \"$(readlink \"$p/cwd\")\" = \"$d\" ] || continue; "
      "[ \"$(cat \"$p/comm\")\" = " + ShellQuote(sComm) + " ] || continue; "
      "case \"$(readlink \"$p/exe\")\" in */wine*) ;; *) continue ;; esac; "
      "n=$((n + 1)); pid=${p#/proc/}; done; "
      "[ \"$n\" = 1 ] || exit $((" + std::to_string(LINUX_FOUND_BASE) + " + n)); "
      "kill -9 \"$pid\"";
  int nStatus = RunUnix(sCmd, INPUT_TIMEOUT_MS);
  if (nStatus == 0) return true;
  if (nStatus >= LINUX_FOUND_BASE)
    return Fail(pRun, step, std::to_string(nStatus - LINUX_FOUND_BASE) + " Linux processes named " +
                                sComm + " run in " + sUnixDir + ", expected 1");
  return Fail(pRun, step, "the kill from Linux failed (status " + std::to_string(nStatus) + ")");
}

// The prefix's own taskkill, as a child would run it.
static bool Taskkill(Run* pRun, const Step& step, bool bForce) {
  char szSystem[MAX_PATH] = "";
  GetSystemDirectoryA(szSystem, sizeof szSystem);
  std::string sLine = "\"" + std::string(szSystem) + "\\taskkill.exe\"" + (bForce ? " /f" : "") +
                      " /pid " + std::to_string(GuardPid(pRun));
  int nCode = RunWindowsProgram(pRun, sLine, TASKKILL_WAIT_MS);
  if (nCode != 0) return Fail(pRun, step, sLine + " ended with code " + std::to_string(nCode));
  return true;
}

static bool PostQuit(Run* pRun, const Step& step) {
  HWND hLogon = FindKind(GuardPid(pRun), WK_LOGON, true);
  DWORD nThread = hLogon ? GetWindowThreadProcessId(hLogon, NULL) : pRun->pi.dwThreadId;
  if (PostThreadMessageA(nThread, WM_QUIT, 0, 0)) return true;
  return Fail(pRun, step, "cannot post WM_QUIT to the guard's thread");
}

// force: "taskkill /f /pid N" (the prefix's own taskkill, as a child
// would run it); close: taskkill without /f, which posts WM_CLOSE to the
// guard's windows; quit: WM_QUIT posted to the thread of its logon window;
// linux: kill -9 of its Linux process. After force and linux the guard is
// gone at once (expect-exit killed); after close and quit it ends as it
// answers them.
static bool StepKillGuard(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1)) return false;
  if (pRun->bExited)
    return Fail(pRun, step, "the guard has already ended (exit code " +
                                std::to_string(pRun->nExitCode) + ")");
  const std::string& sHow = step.args[1];
  bool bDone;
  if (sHow == "force" || sHow == "close") bDone = Taskkill(pRun, step, sHow == "force");
  else if (sHow == "quit") bDone = PostQuit(pRun, step);
  else if (sHow == "linux") bDone = KillFromLinux(pRun, step);
  else return Fail(pRun, step, "expected kill-guard force|close|quit|linux");
  if (!bDone) return false;
  if (sHow == "close" || sHow == "quit") {
    Pump(SETTLE_MS);
    return true;
  }
  pRun->sKilled = sHow;
  return WaitOr(pRun, step, [&] { return pRun->bExited; }, KILL_WAIT_MS, false,
                "the guard to be gone",
                [&] { return Fail(pRun, step, "the guard still runs after kill-guard " + sHow); });
}

// The user's own sign-out (how Wine carries it out: host.cpp). yes: the
// guard agreed, and Wine ended it at once (exit code 0: expect-exit
// logoff); no: it refused, and runs on.
static bool StepLogoff(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1)) return false;
  const std::string& sWant = step.args[1];
  if (sWant != "yes" && sWant != "no") return Fail(pRun, step, "expected logoff yes|no");
  if (pRun->bExited) return Fail(pRun, step, "the guard has already ended");
  LogoffSeen seen;
  std::string sError;
  pRun->bInLogoff = true;
  bool bMade = RequestLogoff(GuardPid(pRun), [&] { Observe(pRun); }, &seen, &sError);
  Observe(pRun);
  pRun->bInLogoff = false;
  if (!bMade) return Fail(pRun, step, sError);
  if (!seen.bCalled) return Fail(pRun, step, "ExitWindowsEx(EWX_LOGOFF, 0) failed");
  if (!seen.bOver)
    return Fail(pRun, step, "wineboot was still delivering the logoff after " +
                                std::to_string(seen.nEndMs / 1000) + " s");
  std::string sSeen = pRun->bEndedInLogoff ? "yes" : "no";
  if (sSeen != sWant) return Mismatch(pRun, step, "the guard agreed", sWant, sSeen);
  return true;
}

// ---- Windows ----

static bool StepWaitWindow(Run* pRun, const Step& step) {
  int nKind;
  if (!NeedGuard(pRun, step) || !KindArg(pRun, step, 1, &nKind)) return false;
  DWORD nMs = step.args.size() > 2 ? Seconds(step.args[2]) : WAIT_WINDOW_MS;
  DWORD nNotBefore = 0;
  if (step.args.size() == 5 && step.args[3] == "not-before") nNotBefore = Seconds(step.args[4]);
  else if (!ArgCount(pRun, step, 1, 2)) return false;
  std::string sWhat = std::string("the ") + KindName(nKind) + " window";
  if (!WaitUntil(pRun, step,
                 [&] { return pRun->bExited || FindKind(GuardPid(pRun), nKind, false); }, nMs,
                 nKind != WK_BOX, sWhat))
    return false;
  if (pRun->bExited)
    return Fail(pRun, step, "the guard ended (exit code " + std::to_string(pRun->nExitCode) +
                                ") before showing " + sWhat);
  DWORD nAfter = GetTickCount() - pRun->tMark;
  if (nAfter < nNotBefore)
    return Fail(pRun, step, sWhat + " came after " + std::to_string(nAfter) +
                                " ms, expected not before " + std::to_string(nNotBefore) + " ms");
  return true;
}

static std::string VisibleKinds(Run* pRun) {
  std::string s;
  for (HWND hDlg : GuardDialogs(GuardPid(pRun), false))
    s += (s.empty() ? "" : " ") + std::string(KindName(ClassifyDialog(hDlg)));
  return s.empty() ? "none" : s;
}

static bool StepExpectWindows(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step)) return false;
  std::string sExpected;
  for (size_t i = 1; i < step.args.size(); i++) sExpected += (i > 1 ? " " : "") + step.args[i];
  // Showing and hiding take a moment under Wine: wait for the expected set.
  std::string sSeen;
  DWORD tStart = GetTickCount();
  while ((sSeen = VisibleKinds(pRun)) != sExpected && GetTickCount() - tStart < WAIT_SHOW_MS)
    Pump(POLL_MS);
  if (sSeen != sExpected) return Mismatch(pRun, step, "windows showing", sExpected, sSeen);
  return true;
}

static bool StepExpectHidden(Run* pRun, const Step& step) {
  int nKind;
  if (!NeedGuard(pRun, step) || !KindArg(pRun, step, 1, &nKind)) return false;
  HWND hDlg = NULL;
  if (!WaitUntil(pRun, step,
                 [&] {
                   hDlg = FindKind(GuardPid(pRun), nKind, true);
                   return hDlg && !IsWindowVisible(hDlg);
                 },
                 WAIT_GONE_MS, true, "the window to hide"))
    return false;
  return true;
}

static bool StepExpectGone(Run* pRun, const Step& step) {
  int nKind;
  if (!NeedGuard(pRun, step) || !KindArg(pRun, step, 1, &nKind)) return false;
  DWORD nMs = step.args.size() > 2 ? Seconds(step.args[2]) : WAIT_GONE_MS;
  return WaitUntil(pRun, step,
                   [&] { return pRun->bExited || !FindKind(GuardPid(pRun), nKind, false); },
                   nMs, true, std::string("the ") + KindName(nKind) + " window to close");
}

static bool StepClose(Run* pRun, const Step& step) {
  int nKind;
  if (!NeedGuard(pRun, step) || !KindArg(pRun, step, 1, &nKind)) return false;
  HWND hDlg = FindKind(GuardPid(pRun), nKind, true);
  if (!hDlg) return Fail(pRun, step, "no such window");
  PostMessageA(hDlg, WM_CLOSE, 0, 0);
  Pump(SETTLE_MS);
  return true;
}

// A DLL that the guard has loaded, and the folder it came from: Windows
// loads the common controls 6 from their side-by-side assembly
// (...\winsxs\x86_microsoft.windows.common-controls_..._6.0...) only for a
// program whose manifest asks for them, the older ones from system32.
static bool StepExpectModule(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 2, 2)) return false;
  std::string sPath;
  if (!LoadedModule(GuardPid(pRun), step.args[1], &sPath))
    return Fail(pRun, step, "the guard has not loaded " + step.args[1]);
  if (!ContainsNoCase(sPath, step.args[2]))
    return Mismatch(pRun, step, "path of " + step.args[1], step.args[2], sPath);
  return true;
}

// The shell's notification for the tray icon: the mouse moving over it.
static bool StepTray(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step)) return false;
  HWND hLogon = FindKind(GuardPid(pRun), WK_LOGON, true);
  if (!hLogon) return Fail(pRun, step, "no logon window to notify");
  PostMessageA(hLogon, WM_TRAYNOTIFY_MSG, IDI_GUARD, WM_MOUSEMOVE);
  Pump(SETTLE_MS);
  return true;
}

// The release message sent by another program instead of the supervisor
// window: the guard must ignore it.
static bool StepForeignRelease(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step)) return false;
  HWND hLogon = FindKind(GuardPid(pRun), WK_LOGON, true);
  if (!hLogon) return Fail(pRun, step, "no logon window to send to");
  SendMessageTimeoutA(hLogon, WM_RELEASEGUARD_MSG, 0, 0, SMTO_NORMAL,
                      SETTLE_MS, NULL);
  PostMessageA(hLogon, WM_RELEASEGUARD_MSG, 0, 0);
  Pump(SETTLE_MS);
  return true;
}

// none: no icon; steady: the normal picture throughout; blinking: both
// pictures in turn, a step a second.
static bool StepExpectTray(Run* pRun, const Step& step) {
  if (!ArgCount(pRun, step, 1, 1)) return false;
  const std::string& sWant = step.args[1];
  if (sWant == "none") {
    if (!WaitUntil(pRun, step, [&] { return TrayIconWindow() == NULL; }, TRAY_GONE_MS, false,
                   "the tray icon to go"))
      return Fail(pRun, step, "a tray icon is showing");
    return true;
  }
  if (sWant != "steady" && sWant != "blinking") return Fail(pRun, step, "expected none, steady or blinking");
  // The shell shows a new icon a moment after the guard adds it.
  if (!WaitUntil(pRun, step, [] { return TrayIconWindow() != NULL; }, WAIT_WINDOW_MS, true,
                 "the tray icon"))
    return false;
  int nRed = 0, nPlain = 0, nMissing = 0;
  DWORD tStart = GetTickCount();
  bool bOk = WaitUntil(pRun, step,
                       [&] {
                         HWND hIcon = TrayIconWindow();
                         if (!hIcon) nMissing++;
                         else if (TrayIconRedPixels(hIcon) > 0) nRed++;
                         else nPlain++;
                         return GetTickCount() - tStart >= TRAY_WATCH_MS;
                       },
                       TRAY_WATCH_MS * 2, true, "the tray icon");
  if (!bOk) return false;
  std::string sSeen = nMissing ? "no icon at times" : !nPlain ? "the blink picture only"
                      : nRed ? "blinking" : "steady";
  if (sSeen != sWant) return Mismatch(pRun, step, "tray icon", sWant, sSeen);
  return true;
}

// The tray icon's tip, read from the tooltip of Wine's tray (never by
// moving the mouse there: every tray event opens the supervisor window).
// The tip changes each minute: the step waits a few seconds for the text.
static bool StepExpectTip(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1)) return false;
  std::string sSeen, sError;
  bool bRead = false;
  return WaitOr(pRun, step,
                [&] {
                  HWND hIcon = TrayIconWindow();
                  if (!hIcon) sError = "no tray icon is showing";
                  bRead = hIcon && TrayTipText(hIcon, &sSeen, &sError);
                  return bRead && sSeen == step.args[1];
                },
                WAIT_TIP_MS, true, "the tray tip",
                [&] {
                  if (bRead) return Mismatch(pRun, step, "tray tip", step.args[1], sSeen);
                  return Fail(pRun, step, "cannot read the tray tip: " + sError);
                });
}

// ---- Texts and states of controls ----

static bool StepExpectText(Run* pRun, const Step& step) {
  HWND hCtl;
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 2, 2) ||
      !ControlArg(pRun, step, &hCtl, NULL))
    return false;
  std::string sSeen = ControlText(hCtl);
  if (sSeen != step.args[2]) return Mismatch(pRun, step, "text", step.args[2], sSeen);
  return true;
}

static bool StepExpectCaption(Run* pRun, const Step& step) {
  int nKind;
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 2, 2) || !KindArg(pRun, step, 1, &nKind))
    return false;
  HWND hDlg = FindKind(GuardPid(pRun), nKind, false);
  if (!hDlg) return Fail(pRun, step, "no such window showing");
  std::string sSeen = CaptionText(hDlg);
  if (sSeen != step.args[2]) return Mismatch(pRun, step, "caption", step.args[2], sSeen);
  return true;
}

static bool StepExpectEnabled(Run* pRun, const Step& step) {
  HWND hCtl;
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 2, 2) ||
      !ControlArg(pRun, step, &hCtl, NULL))
    return false;
  std::string sSeen = IsWindowEnabled(hCtl) ? "yes" : "no";
  if (sSeen != step.args[2]) return Mismatch(pRun, step, "enabled", step.args[2], sSeen);
  return true;
}

static HWND GuardFocus(Run* pRun) {
  GUITHREADINFO gti = {};
  gti.cbSize = sizeof gti;
  if (!GetGUIThreadInfo(pRun->pi.dwThreadId, &gti)) return NULL;
  return gti.hwndFocus;
}

static std::string DescribeControl(HWND hCtl) {
  if (!hCtl) return "nothing";
  for (const ControlName& c : aControls)
    if (GetDlgCtrlID(hCtl) == c.nId && ClassifyDialog(GetParent(hCtl)) == c.nKind) return c.szName;
  return "control " + std::to_string(GetDlgCtrlID(hCtl));
}

static bool StepExpectFocus(Run* pRun, const Step& step) {
  HWND hCtl;
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1) ||
      !ControlArg(pRun, step, &hCtl, NULL))
    return false;
  HWND hFocus = NULL;
  WaitUntil(pRun, step, [&] { return (hFocus = GuardFocus(pRun)) == hCtl; }, FOCUS_WAIT_MS,
            true, "the focus");
  if (hFocus != hCtl) return Mismatch(pRun, step, "focus", step.args[1], DescribeControl(hFocus));
  return true;
}

// ---- A person's input ----

static bool ClickAt(Run* pRun, const Step& step, HWND hWnd) {
  RECT r;
  GetWindowRect(hWnd, &r);
  POINT ptTarget = {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, pt;
  // "mousemove --sync" waits for a motion that never comes when the
  // pointer is there already (the last scenario's click, say).
  std::string sCmd = "xdotool click 1";
  if (!GetCursorPos(&pt) || pt.x != ptTarget.x || pt.y != ptTarget.y) {
    char szMove[NUMBER_SIZE * 2];
    snprintf(szMove, sizeof szMove, "%ld %ld", ptTarget.x, ptTarget.y);
    sCmd = std::string("xdotool mousemove --sync ") + szMove + " click 1";
  }
  if (RunUnix(sCmd, INPUT_TIMEOUT_MS) != 0) return Fail(pRun, step, "xdotool failed");
  return true;
}

static bool IsEdit(HWND hWnd) {
  char szClass[NUMBER_SIZE] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  return lstrcmpiA(szClass, "Edit") == 0;
}

static bool StepClick(Run* pRun, const Step& step) {
  HWND hCtl;
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1) ||
      !ControlArg(pRun, step, &hCtl, NULL) || !ClickAt(pRun, step, hCtl))
    return false;
  // A click in a field gives it the focus; wait for that before typing.
  if (IsEdit(hCtl) && IsWindowEnabled(hCtl)) {
    DWORD tStart = GetTickCount();
    while (GuardFocus(pRun) != hCtl && GetTickCount() - tStart < FOCUS_WAIT_MS) Pump(POLL_MS);
    if (GuardFocus(pRun) != hCtl)
      return Mismatch(pRun, step, "focus after the click", step.args[1],
                      DescribeControl(GuardFocus(pRun)));
  }
  Pump(SETTLE_MS);
  return true;
}

static bool EndsWith(const std::string& s, const std::string& sEnd) {
  return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

static bool StepType(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1)) return false;
  std::string sCmd = "xdotool type --delay " + std::to_string(TYPE_DELAY_MS) + " " +
                     ShellQuote(step.args[1]);
  if (RunUnix(sCmd, INPUT_TIMEOUT_MS) != 0) return Fail(pRun, step, "xdotool failed");
  HWND hFocus = GuardFocus(pRun);
  if (!hFocus || !IsEdit(hFocus)) return true;
  // The keys reach the field through X and Wine; the field must then hold
  // what a person typed, accents included.
  DWORD tStart = GetTickCount();
  std::string sSeen;
  while (!EndsWith(sSeen = ControlText(hFocus), step.args[1]) &&
         GetTickCount() - tStart < FOCUS_WAIT_MS)
    Pump(POLL_MS);
  if (!EndsWith(sSeen, step.args[1]))
    return Mismatch(pRun, step, "text of the focused field after typing", "..." + step.args[1], sSeen);
  return true;
}

static HWND GuardActive(Run* pRun) {
  GUITHREADINFO gti = {};
  gti.cbSize = sizeof gti;
  if (!GetGUIThreadInfo(pRun->pi.dwThreadId, &gti)) return NULL;
  return gti.hwndActive;
}

// Keys go to the active window. Under Wine without a window manager, hiding
// or closing a window holds the guard's thread for a moment: a person would
// wait until the window in front is active and answering before typing.
static bool WaitInputReady(Run* pRun, const Step& step) {
  HWND hFront = NULL;
  if (!WaitUntil(pRun, step,
                 [&] {
                   std::vector<HWND> list = GuardDialogs(GuardPid(pRun), false);
                   hFront = list.empty() ? NULL : list[0];
                   return pRun->bExited || (hFront && GuardActive(pRun) == hFront);
                 },
                 READY_WAIT_MS, false, "the guard's window in front to be active"))
    return false;
  DWORD_PTR nResult;
  if (hFront && !SendMessageTimeoutA(hFront, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, READY_WAIT_MS,
                                     &nResult))
    return Fail(pRun, step, "the guard does not answer");
  return true;
}

static bool StepKey(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 20) || !WaitInputReady(pRun, step))
    return false;
  // Without a window manager X gives the keys to the window under the
  // pointer: bring it over the active window, as its focus would.
  std::string sCmd = "xdotool";
  RECT r;
  POINT pt, ptCentre;
  HWND hActive = GuardActive(pRun);
  if (hActive && GetClientRect(hActive, &r) && GetCursorPos(&pt)) {
    MapWindowPoints(hActive, NULL, (POINT*)&r, 2);
    ptCentre.x = (r.left + r.right) / 2;
    ptCentre.y = (r.top + r.bottom) / 2;
    char szMove[NUMBER_SIZE * 2];
    snprintf(szMove, sizeof szMove, " mousemove --sync %ld %ld", ptCentre.x, ptCentre.y);
    if (!PtInRect(&r, pt)) sCmd += szMove;
  }
  sCmd += " key --delay 60";
  for (size_t i = 1; i < step.args.size(); i++) sCmd += " " + ShellQuote(step.args[i]);
  if (RunUnix(sCmd, INPUT_TIMEOUT_MS) != 0) return Fail(pRun, step, "xdotool failed");
  Pump(KEY_SETTLE_MS);
  return true;
}

// ---- Message boxes ----

static int CountButtons(HWND hBox, bool* pbOk) {
  int nButtons = 0;
  *pbOk = false;
  for (HWND h = GetWindow(hBox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char szClass[NUMBER_SIZE] = "";
    GetClassNameA(h, szClass, sizeof szClass);
    if (lstrcmpiA(szClass, "Button") != 0 || !IsWindowVisible(h)) continue;
    nButtons++;
    if (GetDlgCtrlID(h) == IDOK) *pbOk = true;
  }
  return nButtons;
}

static bool HasVisibleIcon(HWND hBox) {
  for (HWND h = GetWindow(hBox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if ((GetWindowLongA(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(h) &&
        SendMessageA(h, STM_GETICON, 0, 0))
      return true;
  return false;
}

// Every box of the guard: its caption and text byte for byte, an OK button
// only, no icon, owned by the logon window.
static bool StepExpectBox(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 2, 2)) return false;
  HWND hBox = NULL;
  if (!WaitUntil(pRun, step, [&] { return pRun->bExited || (hBox = NewBox(pRun)) != NULL; },
                 WAIT_BOX_MS, false, "a message box"))
    return false;
  if (!hBox) return Fail(pRun, step, "the guard ended without showing the box");
  pRun->boxesExpected.push_back(hBox);
  pRun->hBox = hBox;
  std::string sCaption = CaptionText(hBox), sText = BoxText(hBox);
  if (sCaption != step.args[1]) return Mismatch(pRun, step, "box caption", step.args[1], sCaption);
  if (sText != step.args[2]) return Mismatch(pRun, step, "box text", step.args[2], sText);
  bool bOk;
  if (CountButtons(hBox, &bOk) != 1 || !bOk) return Fail(pRun, step, "the box has other buttons than OK");
  if (HasVisibleIcon(hBox)) return Fail(pRun, step, "the box shows an icon");
  HWND hLogon = FindKind(GuardPid(pRun), WK_LOGON, true);
  if (GetWindow(hBox, GW_OWNER) != hLogon) return Fail(pRun, step, "the box is not owned by the logon window");
  return true;
}

static bool StepPressOk(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step)) return false;
  HWND hBox = pRun->hBox;
  if (!hBox || !IsWindow(hBox)) return Fail(pRun, step, "no expected box is open");
  if (!ClickAt(pRun, step, GetDlgItem(hBox, IDOK))) return false;
  pRun->hBox = NULL;
  return WaitUntil(pRun, step, [&] { return !IsWindow(hBox) || !IsWindowVisible(hBox); },
                   WAIT_GONE_MS, false, "the box to close");
}

// ---- The countdown ----

// Reads the seconds as they change until the window closes: a person sees
// each figure for a second, so none is missed at this rate.
static bool StepExpectCountdown(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1)) return false;
  if (step.args[1] == "none") {
    if (!pRun->bExited) return Fail(pRun, step, "expect-exit must come first");
    if (pRun->bCountdownSeen) return Fail(pRun, step, "a countdown was shown");
    return true;
  }
  HWND hDlg = NULL;
  if (!WaitUntil(pRun, step,
                 [&] { return pRun->bExited || (hDlg = FindKind(GuardPid(pRun), WK_COUNTDOWN, false)); },
                 WAIT_WINDOW_MS, true, "the countdown"))
    return false;
  if (!hDlg) return Fail(pRun, step, "the guard ended without a countdown");
  std::string sFigures, sLast;
  HWND hSeconds = GetDlgItem(hDlg, IDC_CD_SECONDS);
  DWORD nMs = WAIT_WINDOW_MS + 1000 * 40;
  if (!WaitUntil(pRun, step,
                 [&] {
                   if (!IsWindow(hDlg) || !IsWindowVisible(hDlg)) return true;
                   std::string s;
                   // A read that the closing window cuts short shows nothing.
                   bool bRead = ReadControlText(hSeconds, &s);
                   if (bRead && IsWindow(hDlg) && IsWindowVisible(hDlg) && s != sLast) {
                     sFigures += (sFigures.empty() ? "" : " ") + s;
                     sLast = s;
                   }
                   return false;
                 },
                 nMs, true, "the countdown to end"))
    return false;
  if (sFigures != step.args[1]) return Mismatch(pRun, step, "countdown figures", step.args[1], sFigures);
  return true;
}

// ---- Time ----

static bool StepPause(Run* pRun, const Step& step) {
  if (!ArgCount(pRun, step, 1, 1)) return false;
  DWORD nMs = Seconds(step.args[1]);
  DWORD tStart = GetTickCount();
  bool bStray = false;
  // Only a stray box ends a pause early.
  WaitUntil(pRun, step,
            [&] {
              bStray = pRun->bStarted && !pRun->bExited && NewBox(pRun);
              return bStray || GetTickCount() - tStart >= nMs;
            },
            nMs + 1000, false, "the pause");
  if (bStray) return WaitUntil(pRun, step, [] { return false; }, 0, true, "the pause to end");
  return true;
}

static bool StepMark(Run* pRun, const Step&) {
  pRun->tMark = GetTickCount();
  return true;
}

// ---- What the guard leaves behind ----

// The end as the table names it: CODE, killed or logoff.
static bool JudgeEnd(Run* pRun, const Step& step, const std::string& sWant) {
  std::string sCode = std::to_string(pRun->nExitCode);
  if (sWant == "killed") {
    if (pRun->sKilled.empty())
      return Fail(pRun, step, "the guard ended by itself (exit code " + sCode + "), not by kill-guard");
  } else if (!pRun->sKilled.empty()) {
    return Fail(pRun, step, "kill-guard " + pRun->sKilled + " ended the guard (exit code " + sCode +
                                "): expect-exit killed");
  } else if (sWant == "logoff") {
    if (!pRun->bEndedInLogoff)
      return Fail(pRun, step, "the guard did not end during a logoff (exit code " + sCode + ")");
    if (pRun->nExitCode != 0) return Mismatch(pRun, step, "exit code at the logoff", "0", sCode);
  } else if (sCode != sWant) {
    return Mismatch(pRun, step, "exit code", sWant, sCode);
  }
  return true;
}

// CODE: the exit code; killed: kill-guard force or linux ended it (the
// code is then Wine's and not looked at); logoff: it ended while a logoff
// was delivered, with the exit code 0 Wine gives a program that agreed.
static bool StepExpectExit(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 2)) return false;
  DWORD nMs = step.args.size() > 2 ? Seconds(step.args[2]) : WAIT_EXIT_MS;
  if (!WaitUntil(pRun, step, [&] { return pRun->bExited; }, nMs, true, "the guard to end"))
    return false;
  pRun->bSawExit = true;
  if (!JudgeEnd(pRun, step, step.args[1])) return false;
  // Whatever the way it ended, the guard leaves no tray icon behind (Wine
  // removes the icon of a program that is gone).
  if (!WaitUntil(pRun, step, [&] { return TrayIconWindow() == NULL; }, TRAY_GONE_MS, false,
                 "the tray icon to go"))
    return Fail(pRun, step, "the guard ended and left its tray icon");
  return true;
}

// The guard's shutdown requests since the last expect-shutdown (a second
// start does not clear them); the driver's own logoffs never count.
static bool StepExpectShutdown(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1)) return false;
  if (!pRun->bExited) return Fail(pRun, step, "expect-exit must come first");
  pRun->bSawShutdown = true;
  if (step.args[1] == "no") {
    Pump(NO_SHUTDOWN_WAIT_MS);
    if (ShutdownRequests() != 0) return Fail(pRun, step, "Windows was asked to shut down");
    return true;
  }
  DWORD tStart = GetTickCount();
  while (ShutdownRequests() == 0 && GetTickCount() - tStart < SHUTDOWN_WAIT_MS) Pump(POLL_MS);
  if (ShutdownRequests() == 0) return Fail(pRun, step, "no shutdown request reached the driver");
  Pump(SHUTDOWN_SETTLE_MS);
  if (ShutdownRequests() != 1)
    return Mismatch(pRun, step, "shutdown requests", "1", std::to_string(ShutdownRequests()));
  if (pRun->bCountdownAtShutdown)
    return Fail(pRun, step, "the shutdown was asked while the countdown was still showing");
  ResetShutdownRequests();
  return true;
}

struct WindowCount {
  DWORD nPid;
  int nWindows;
};

static BOOL CALLBACK CountWindowOf(HWND hWnd, LPARAM lParam) {
  WindowCount* pCount = (WindowCount*)lParam;
  DWORD nPid = 0;
  GetWindowThreadProcessId(hWnd, &nPid);
  if (nPid == pCount->nPid) pCount->nWindows++;
  return TRUE;
}

// Top-level windows of the process, hidden ones included: Windows asks
// each of them at the end of the session.
static int TopLevelWindows(DWORD nPid) {
  WindowCount count = {nPid, 0};
  EnumWindows(CountWindowOf, (LPARAM)&count);
  return count.nWindows;
}

static bool WriteForcedStage(Run* pRun, unsigned long long tRequestMs, DWORD nForceMs) {
  std::string sPath = WinPath(pRun->sOutUnix + "/" + pRun->sName + FORCED_FILE_SUFFIX);
  FILE* pFile = fopen(sPath.c_str(), "wb");
  if (!pFile) return false;
  fprintf(pFile, "request-ms %llu\nforce-ms %lu\n", tRequestMs, (unsigned long)nForceMs);
  return fclose(pFile) == 0;
}

// The forced request as Wine carries it out: ExitWindowsEx with EWX_FORCE
// runs "wineboot --kill --shutdown", which asks nobody and terminates every
// process of the prefix, this driver included. So the driver sets the
// stage (the ordinary request vetoed once, the guard still running with no
// window and no icon), leaves the request's time in OUT/NAME-forced.txt
// and waits to be ended; own_prefix.sh, outside the prefix, judges the end
// it sees. Any end that does not come, or comes as a second ordinary
// request, fails here.
static bool StepExpectForcedEnd(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step) || !ArgCount(pRun, step, 1, 1)) return false;
  if (!pRun->bOwnPrefix)
    return Fail(pRun, step, "a forced end ends every program of the prefix: mark the scenario own-prefix");
  DWORD nForceMs = Seconds(step.args[1]);
  if (!WaitUntil(pRun, step, [] { return ShutdownRequests() > 0; }, SHUTDOWN_WAIT_MS, true,
                 "the ordinary shutdown request"))
    return false;
  Pump(SHUTDOWN_SETTLE_MS);
  Observe(pRun);
  if (ShutdownRequests() != 1)
    return Mismatch(pRun, step, "shutdown requests", "1", std::to_string(ShutdownRequests()));
  if (pRun->bExited)
    return Fail(pRun, step, "the guard ended after the ordinary request (exit code " +
                                std::to_string(pRun->nExitCode) + ") instead of waiting to force it");
  if (!WaitUntil(pRun, step, [&] { return TopLevelWindows(GuardPid(pRun)) == 0; },
                 NO_WINDOW_WAIT_MS, false, "the guard to keep no window"))
    return false;
  if (TrayIconWindow()) return Fail(pRun, step, "the guard's tray icon is still showing");
  if (!WriteForcedStage(pRun, pRun->tShutdownMs, nForceMs))
    return Fail(pRun, step, "cannot write " FORCED_FILE_SUFFIX " in the output folder");
  printf("waiting for the forced end of the Wine session\n");
  fflush(stdout);
  DWORD tStart = GetTickCount(), tExit = 0;
  for (;;) {
    Pump(POLL_MS);
    Observe(pRun);
    if (ShutdownRequests() > 1)
      return Fail(pRun, step, "WM_QUERYENDSESSION came again: the second request was not forced");
    if (pRun->bExited && !tExit) tExit = GetTickCount();
    if (tExit && GetTickCount() - tExit > FORCED_AFTER_EXIT_MS)
      return Fail(pRun, step, "the guard ended (exit code " + std::to_string(pRun->nExitCode) +
                                  ") and the Wine session went on");
    if (GetTickCount() - tStart > nForceMs + FORCED_MARGIN_MS)
      return Fail(pRun, step, "no forced end within " +
                                  std::to_string((nForceMs + FORCED_MARGIN_MS) / 1000) +
                                  " s of the vetoed request");
  }
}

static std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t nStart = 0;
  while (nStart < s.size()) {
    size_t nEnd = s.find('\n', nStart);
    nEnd = nEnd == std::string::npos ? s.size() : nEnd + 1;
    lines.push_back(s.substr(nStart, nEnd - nStart));
    nStart = nEnd;
  }
  return lines;
}

// Names the first line that differs, then shows the whole file as seen.
static bool FileMismatch(Run* pRun, const Step& step, const std::string& sExpected,
                         const std::string& sSeen) {
  std::vector<std::string> a = SplitLines(sExpected), b = SplitLines(sSeen);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  std::string sA = i < a.size() ? a[i] : "<end of file>";
  std::string sB = i < b.size() ? b[i] : "<end of file>";
  return Fail(pRun, step, "tolvek.ini, line " + std::to_string(i + 1) + ": expected " +
                              Quoted(sA) + ", saw " + Quoted(sB) + "\n    whole file seen: " +
                              Quoted(sSeen));
}

// The names in a folder, "." and ".." left out.
static std::vector<std::string> FolderNames(const std::string& sDir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE hFind = FindFirstFileA((sDir + "\\*").c_str(), &fd);
  if (hFind == INVALID_HANDLE_VALUE) return names;
  do {
    std::string sName = fd.cFileName;
    if (sName != "." && sName != "..") names.push_back(sName);
  } while (FindNextFileA(hFind, &fd));
  FindClose(hFind);
  return names;
}

// With the folder __GUTMP__.tmp put there by the table, the scenario's
// folder holds that folder, still empty, tolvek.ini, and nothing else.
static std::string FolderProblem(Run* pRun) {
  std::string sTmp = pRun->sDir + "\\" TMP_NAME, sOthers;
  DWORD nAttributes = GetFileAttributesA(sTmp.c_str());
  if (nAttributes == INVALID_FILE_ATTRIBUTES || !(nAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return "the folder " TMP_NAME " is gone";
  std::vector<std::string> inside = FolderNames(sTmp);
  if (!inside.empty()) return "the folder " TMP_NAME " now holds " + Quoted(inside[0]);
  for (const std::string& sName : FolderNames(pRun->sDir))
    if (sName != TMP_NAME && sName != INI_NAME) sOthers += " " + Quoted(sName);
  if (!sOthers.empty()) return "the scenario's folder also holds" + sOthers;
  return "";
}

static bool StepExpectFile(Run* pRun, const Step& step) {
  if (!NeedGuard(pRun, step)) return false;
  const std::vector<std::string>& a = step.args;
  std::string sExpected;
  if (a.size() == 2 && a[1] == "unchanged") {
    sExpected = pRun->sWritten;
  } else if (a.size() >= 4 && (a.size() - 1) % 3 == 0) {
    IniModel ini = pRun->ini;
    for (size_t i = 1; i + 2 < a.size(); i += 3) IniSet(&ini, a[i], a[i + 1], ExpandDates(a[i + 2]));
    sExpected = IniRender(ini);
  } else {
    return Fail(pRun, step, "expected expect-file unchanged | SECTION KEY VALUE...");
  }
  pRun->bSawFile = pRun->bExited;
  // While the guard runs its write may still be under way: give it time.
  std::string sSeen;
  DWORD tStart = GetTickCount();
  while ((sSeen = ReadBytes(pRun->sIniPath)) != sExpected && !pRun->bExited &&
         GetTickCount() - tStart < WAIT_FILE_MS) {
    Pump(POLL_MS);
    Observe(pRun);
  }
  if (sSeen != sExpected) return FileMismatch(pRun, step, sExpected, sSeen);
  if (!pRun->bExited) return true;
  std::string sProblem = pRun->ini.bTempDir ? FolderProblem(pRun) : "";
  if (!sProblem.empty()) return Fail(pRun, step, sProblem);
  std::string sTmp = pRun->sDir + "\\" TMP_NAME;
  if (!pRun->ini.bTempDir && GetFileAttributesA(sTmp.c_str()) != INVALID_FILE_ATTRIBUTES)
    return Fail(pRun, step, TMP_NAME " was left in the folder");
  return true;
}

// ---- The interpreter ----

struct StepVerb {
  const char* szVerb;
  bool (*pfnRun)(Run*, const Step&);
};

static const StepVerb aVerbs[] = {
    {"ini", StepIni},
    {"start", StepStart},
    {"second-instance", StepSecondInstance},
    {"kill-guard", StepKillGuard},
    {"logoff", StepLogoff},
    {"wait-window", StepWaitWindow},
    {"expect-windows", StepExpectWindows},
    {"expect-hidden", StepExpectHidden},
    {"expect-gone", StepExpectGone},
    {"close", StepClose},
    {"expect-module", StepExpectModule},
    {"tray", StepTray},
    {"foreign-release", StepForeignRelease},
    {"expect-tray", StepExpectTray},
    {"expect-tip", StepExpectTip},
    {"expect-text", StepExpectText},
    {"expect-caption", StepExpectCaption},
    {"expect-enabled", StepExpectEnabled},
    {"expect-focus", StepExpectFocus},
    {"click", StepClick},
    {"type", StepType},
    {"key", StepKey},
    {"expect-box", StepExpectBox},
    {"press-ok", StepPressOk},
    {"expect-countdown", StepExpectCountdown},
    {"pause", StepPause},
    {"mark", StepMark},
    {"expect-exit", StepExpectExit},
    {"expect-shutdown", StepExpectShutdown},
    {"expect-forced-end", StepExpectForcedEnd},
    {"expect-file", StepExpectFile},
};

static bool RunStep(Run* pRun, const Step& step) {
  for (const StepVerb& v : aVerbs)
    if (step.args[0] == v.szVerb) return v.pfnRun(pRun, step);
  return Fail(pRun, step, "unknown step");
}

static void PrepareFolder(Run* pRun) {
  char szTemp[MAX_PATH] = "";
  GetTempPathA(sizeof szTemp, szTemp);
  std::string sBase = std::string(szTemp) + "tolvek-e2e";
  CreateDirectoryA(sBase.c_str(), NULL);
  pRun->sDir = sBase + "\\" + pRun->sName;
  CreateDirectoryA(pRun->sDir.c_str(), NULL);
  pRun->sIniPath = pRun->sDir + "\\" INI_NAME;
  std::string sTmp = pRun->sDir + "\\" TMP_NAME;
  SetFileAttributesA(pRun->sIniPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(pRun->sIniPath.c_str());
  DeleteFileA(sTmp.c_str());
  for (const std::string& sName : FolderNames(sTmp))
    DeleteFileA((sTmp + "\\" + sName).c_str());
  RemoveDirectoryA(sTmp.c_str());
}

static void EndGuard(Run* pRun) {
  if (!pRun->bStarted) return;
  Observe(pRun);
  if (!pRun->bExited) {
    TerminateProcess(pRun->pi.hProcess, 1);
    WaitForSingleObject(pRun->pi.hProcess, WAIT_EXIT_MS);
  }
  CloseHandle(pRun->pi.hProcess);
  CloseHandle(pRun->pi.hThread);
  UnlockIni(pRun);
  SetFileAttributesA(pRun->sIniPath.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A guard of an earlier run still holding the single-instance mutex would
// make this one end at once: wait for it, then give up clearly.
static bool NoOtherGuard(Run* pRun, const Scenario& sc) {
  DWORD tStart = GetTickCount();
  for (;;) {
    HANDLE hMutex = OpenMutexA(SYNCHRONIZE, FALSE, "TOLVEK_MUTEX");
    if (!hMutex) return true;
    CloseHandle(hMutex);
    if (GetTickCount() - tStart > WAIT_EXIT_MS) break;
    Pump(POLL_MS * 10);
  }
  Step step = {sc.nLine, {"scenario", sc.sName}};
  return Fail(pRun, step, "another guard holds TOLVEK_MUTEX in this Wine prefix");
}

bool RunScenario(const Table& table, const Scenario& sc, Run* pRun) {
  PrepareFolder(pRun);
  pRun->bOwnPrefix = sc.bOwnPrefix;
  IniFromBase(table.baseIni, &pRun->ini);
  bool bOk = NoOtherGuard(pRun, sc);
  for (size_t i = 0; bOk && i < sc.steps.size(); i++) bOk = RunStep(pRun, sc.steps[i]);
  if (bOk && !(pRun->bSawExit && pRun->bSawShutdown && pRun->bSawFile)) {
    Step step = {sc.nLine, {"scenario", sc.sName}};
    bOk = Fail(pRun, step, "a scenario ends with expect-exit, expect-shutdown and expect-file");
  }
  return bOk;
}

void FinishScenario(Run* pRun) {
  EndGuard(pRun);
  pWatchedRun = NULL;
}
