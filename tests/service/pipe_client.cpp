// The service's test client: it says HELLO, logs on, releases, asks the
// state, floods the pipe with malformed and random frames, tries to be a
// second client, and kills the service's window in every way a child
// could. It speaks for the session through the stand-in window that the
// service started (the service answers no other program), and on
// connections of its own for what any program may try.
//   pipe_client ROW [ARGS]   one row of tests/service/rows.txt's table;
// prints one line per check and ends with "PASS ROW" or "FAIL ROW".
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/message_codes.h"
#include "config/config.h"
#include "config/local_date.h"
#include "profile/profile.h"
#include "protocol/pipe_protocol.h"
#include "service/row_report.h"
#include "service/pipe_link.h"
#include "support/fixture.h"
#include "support/host_command.h"
#include "support/shutdown_veto.h"

namespace {

// Read straight from the disk by the rows, so that what the service wrote is judged apart from
// what it answers on the pipe.
const char kIniPath[] = "C:\\ProgramData\\TOLVEK\\tolvek.ini";
const char kLogPath[] = "C:\\ProgramData\\TOLVEK\\tolvek-service.log";
const char kDataDir[] = "C:\\ProgramData\\TOLVEK";
const wchar_t kServiceName[] = L"TOLVEK";
const DWORD kWindowWaitMs = 15000;  // a timeout, not a target
const DWORD kBackWaitMs = 5000;     // for a killed window to come back
const DWORD kGoneWaitMs = 5000;
// Turns of each of the two floods in RowMalformed. Frames left out use up a turn, so the counts
// printed there can be lower than this.
const int kRandomFrames = 3000;


// The wall clock in milliseconds since 1970. A FILETIME counts units of 100 ns from 1601, so the
// division by 10000 gives milliseconds and the subtraction takes off the years from 1601 to 1970:
// 116444736000000000 units become 0.
int64_t UnixMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  int64_t n = ((int64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  return n / 10000 - INT64_C(11644473600000);
}

// --- The window that receives the stand-in's answers.

HWND hDriver;
// These two carry one answer from DriverProc to RelayRaw. Both run on the main thread, which made
// the window and sends the frames, so no lock is needed, but only one exchange can be under way at
// a time.
std::string sRelayAnswer;
bool bRelayAnswered;

// Runs inside RelayRaw's SendMessageTimeoutA: while that call waits, Windows delivers messages
// sent from other processes to this thread's windows.
LRESULT CALLBACK DriverProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_COPYDATA) {
    const COPYDATASTRUCT* pData = (const COPYDATASTRUCT*)lParam;
    if (pData->dwData != RELAY_ANSWER) return FALSE;
    // The sender's data is valid only while this message is handled, so the bytes are copied now.
    // The length goes with them because an answer may hold zero bytes.
    sRelayAnswer.assign((const char*)pData->lpData, pData->cbData);
    bRelayAnswered = true;
    return TRUE;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

void CreateDriverWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DriverProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "TolvekServiceDriver";
  RegisterClassA(&wc);
  hDriver = CreateWindowA(wc.lpszClassName, "driver", 0, 0, 0, 0, 0,
                          HWND_MESSAGE, NULL, wc.hInstance, NULL);
}

// --- The stand-in window.

struct StandIn {
  // The handle is where frames go; the process id tells a killed window from its successor. Both
  // are stale once the service has replaced the window, so rows go on with the pair that
  // KillAndWaitBack filled in.
  HWND hWnd = NULL;
  DWORD nPid = 0;
};

// The visible stand-in of a process other than nNotPid, waited for.
bool FindStandIn(StandIn* pFound, DWORD nNotPid, DWORD nWaitMs) {
  // The search runs at least once, even with a wait of 0. When the time runs out *pFound is left
  // as it was, which is why a caller can keep the old window's data in it.
  DWORD tStart = GetTickCount();
  do {
    HWND hWnd = NULL;
    // Passing the last handle back makes the search go on behind it, so several windows of the
    // class are all looked at, such as a dying one and its successor.
    while ((hWnd = FindWindowExA(NULL, hWnd, STAND_IN_CLASS, NULL)) != NULL) {
      DWORD nPid = 0;
      GetWindowThreadProcessId(hWnd, &nPid);
      // An nNotPid of 0 shuts out nobody, as no window belongs to process 0. A window that exists
      // but is not yet shown is passed over and looked at again on the next round.
      if (nPid == nNotPid || !IsWindowVisible(hWnd)) continue;
      pFound->hWnd = hWnd;
      pFound->nPid = nPid;
      return true;
    }
    // This step also limits how finely KillAndWaitBack can time the return of a window.
    Sleep(5);
  } while (Since(tStart) < nWaitMs);
  return false;
}

// One frame through the stand-in's connection: the answer's bytes, or
// false when the stand-in or its pipe failed.
bool RelayRaw(const StandIn& standIn, const std::string& sFrame,
              std::string* pAnswer) {
  // The frame goes out as it is, well formed or not, since the length travels beside it. The cast
  // only satisfies the structure's type; a receiver of WM_COPYDATA must treat the data as
  // read-only.
  COPYDATASTRUCT data = {RELAY_FRAME, (DWORD)sFrame.size(), (void*)sFrame.data()};
  // Cleared before the send, or the answer to an earlier frame would pass for the answer to this
  // one.
  bRelayAnswered = false;
  DWORD_PTR nResult = 0;
  if (!SendMessageTimeoutA(standIn.hWnd, WM_COPYDATA, (WPARAM)hDriver,
                           (LPARAM)&data, SMTO_NORMAL, RELAY_TIMEOUT_MS, &nResult) ||
      !nResult || !bRelayAnswered)
    return false;
  *pAnswer = sRelayAnswer;
  return true;
}

// Gives an empty string when the message cannot be encoded. The length is kept explicitly because
// a frame holds zero bytes.
std::string Frame(const PipeMessage& msg) {
  uint8_t aBuf[PROTO_FRAME_MAX];
  size_t nLen = 0;
  if (EncodeFrame(&msg, aBuf, &nLen) != PROTO_OK) return std::string();
  return std::string((const char*)aBuf, nLen);
}

// The decoded answer; nType 0 when none came or it did not decode.
PipeMessage Relay(const StandIn& standIn, const PipeMessage& request) {
  PipeMessage answer = {};
  std::string sAnswer;
  if (RelayRaw(standIn, Frame(request), &sAnswer))
    ProtoDecode((const uint8_t*)sAnswer.data(), sAnswer.size(), &answer);
  return answer;
}

// Starts from all zeros, so a field that a caller does not set goes out as zero and not as
// leftover memory.
PipeMessage Message(uint8_t nType) {
  PipeMessage msg = {};
  msg.nType = nType;
  return msg;
}
PipeMessage Logon(const char* szName, const char* szPassword) {
  PipeMessage msg = Message(PROTO_LOGON);
  strcpy(msg.szUserName, szName);
  strcpy(msg.szPassword, szPassword);
  return msg;
}
PipeMessage Release(const char* szUniversal) {
  PipeMessage msg = Message(PROTO_RELEASE);
  strcpy(msg.szUniversal, szUniversal);
  return msg;
}
// The process id is only a claim: RowSecondClient sends its own and also the window's, to see
// which error each one gets.
PipeMessage Hello(DWORD nPid) {
  PipeMessage msg = Message(PROTO_HELLO);
  msg.nProcessId = nPid;
  return msg;
}
// The type is tested along with the code, since nLogonCode says something only in a logon result.
bool Accepted(const PipeMessage& answer) {
  return answer.nType == PROTO_LOGON_RESULT && answer.nLogonCode == MSG_OK;
}
// A state answer in that phase; a relay that failed answers with nothing,
// whose zeroed phase would read as the wait's.
bool InPhase(const PipeMessage& state, uint8_t nPhase) {
  return state.nType == PROTO_STATE && state.nPhase == nPhase;
}
PipeMessage StateOf(const StandIn& standIn) {
  return Relay(standIn, Message(PROTO_STATE_QUERY));
}

// Polls the state until fnDone holds or nWaitMs pass; the last state.
PipeMessage StateWhen(const StandIn& standIn,
                      const std::function<bool(const PipeMessage&)>& fnDone,
                      DWORD nWaitMs) {
  // The state is asked for once before the clock is looked at. On a timeout the last state comes
  // back like any other, so callers test it again with a CHECK.
  DWORD tStart = GetTickCount();
  PipeMessage state = StateOf(standIn);
  while (!fnDone(state) && Since(tStart) < nWaitMs) {
    Sleep(100);
    state = StateOf(standIn);
  }
  return state;
}

// With a wait of 0 this only asks whether the process has ended by now.
bool ProcessGone(DWORD nPid, DWORD nWaitMs) {
  HANDLE hProcess = OpenProcess(SYNCHRONIZE, FALSE, nPid);
  // An id that can no longer be opened counts as gone. A process that has ended but is still held
  // open by someone can be opened; its handle is signalled, so the wait below returns at once.
  if (hProcess == NULL) return true;
  bool bGone = WaitForSingleObject(hProcess, nWaitMs) == WAIT_OBJECT_0;
  CloseHandle(hProcess);
  return bGone;
}

// Returns the command's exit code, or -1 when it could not be started. It waits without a limit,
// so it suits only commands that end by themselves.
int RunAndWait(const char* szCommand) {
  // CreateProcess may write into its command line, so it gets a copy of its own and not the
  // caller's constant text.
  std::string sLine = szCommand;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(NULL, &sLine[0], NULL, NULL, FALSE, CREATE_NO_WINDOW,
                      NULL, NULL, &si, &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD nCode = 0;
  GetExitCodeProcess(pi.hProcess, &nCode);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return (int)nCode;
}

// The ways a child can end the window, none of which says PROTO_END.
enum KillKind { KILL_TASKKILL_F, KILL_UNIX_9, KILL_WM_CLOSE, KILL_WM_QUIT };
const char* KillName(KillKind nKind) {
  switch (nKind) {
    case KILL_TASKKILL_F: return "taskkill /f";
    case KILL_UNIX_9: return "Linux kill -9";
    case KILL_WM_CLOSE: return "taskkill (WM_CLOSE)";
    default: return "posted WM_QUIT";
  }
}

// Tells nothing about success: the commands' results are dropped, and KillAndWaitBack judges by
// the process itself.
void Kill(const StandIn& standIn, KillKind nKind) {
  char szCommand[128];
  switch (nKind) {
    case KILL_TASKKILL_F:
      snprintf(szCommand, sizeof szCommand, "taskkill /f /pid %lu",
               (unsigned long)standIn.nPid);
      RunAndWait(szCommand);
      break;
    case KILL_UNIX_9:
      // The one stand-in of this prefix, found among the host's processes:
      // from Windows only its Windows process id is known.
      RunHostCommand(
          "for p in /proc/[0-9]*; do [ \"$(cat $p/comm 2>/dev/null)\" = " STAND_IN_EXE
          " ] && tr '\\0' '\\n' <$p/environ 2>/dev/null | grep -qxF \"WINEPREFIX=$WINEPREFIX\""
          " && kill -9 ${p#/proc/}; done",
          5000);
      break;
    // Without /f, taskkill asks the process to close and does not terminate it, so the window's
    // own handling of WM_CLOSE is what gets tried.
    case KILL_WM_CLOSE:
      snprintf(szCommand, sizeof szCommand, "taskkill /pid %lu",
               (unsigned long)standIn.nPid);
      RunAndWait(szCommand);
      break;
    case KILL_WM_QUIT:
      // A WM_QUIT taken from the queue makes GetMessage return zero, which ends an ordinary
      // message loop without any WM_CLOSE.
      PostMessageA(standIn.hWnd, WM_QUIT, 0, 0);
      break;
  }
}

// When the watched process ended, seen by a thread of its own: the
// kill's own command may return well after that.
struct EndWatch {
  // The handle is set before the thread starts. The other two fields are written by the thread and
  // may be read only after it has been waited for.
  HANDLE hProcess;
  DWORD tEnded;
  bool bEnded;
};
DWORD WINAPI WatchEnd(LPVOID pParam) {
  EndWatch* pWatch = (EndWatch*)pParam;
  // False when the process outlives kGoneWaitMs; tEnded is then the moment the watcher gave up.
  // The limit also bounds how long KillAndWaitBack can wait for the watcher.
  pWatch->bEnded = WaitForSingleObject(pWatch->hProcess, kGoneWaitMs) == WAIT_OBJECT_0;
  pWatch->tEnded = GetTickCount();
  return 0;
}

// Kills the window and waits for its successor; the time from the kill to
// the new visible window in *pBackMs, from the old one's end in *pGoneMs.
bool KillAndWaitBack(StandIn* pStandIn, KillKind nKind, DWORD* pBackMs,
                     DWORD* pGoneMs = nullptr) {
  // A copy, because FindStandIn overwrites *pStandIn with the successor while the old process id
  // is still needed for the messages.
  StandIn old = *pStandIn;
  // Opened before the kill, as the id may not open afterwards; the held handle keeps meaning the
  // old process. bEnded starts as true, so a process that cannot be opened counts as ended, as in
  // ProcessGone.
  EndWatch watch = {OpenProcess(SYNCHRONIZE, FALSE, old.nPid), 0, true};
  HANDLE hWatcher = watch.hProcess != NULL
                        ? CreateThread(NULL, 0, WatchEnd, &watch, 0, NULL)
                        : NULL;
  // Taken before the kill's command runs, so its start-up time is part of *pBackMs. If the kill
  // begins at 1000, the process ends at 1080 and the new window is seen at 1200, *pBackMs is 200
  // and *pGoneMs is 120.
  DWORD tKill = GetTickCount();
  Kill(old, nKind);
  // The old process id is shut out because its window may still be there when the search begins.
  bool bBack = FindStandIn(pStandIn, old.nPid, kBackWaitMs);
  DWORD tBack = GetTickCount();
  if (hWatcher != NULL) {
    // The thread writes into watch, which lies on this function's stack: it must have finished
    // before the fields are read and before the function returns.
    WaitForSingleObject(hWatcher, INFINITE);
    CloseHandle(hWatcher);
  }
  if (watch.hProcess != NULL) CloseHandle(watch.hProcess);
  CHECK(watch.bEnded, "%s ended the window (process %lu)", KillName(nKind),
        (unsigned long)old.nPid);
  *pBackMs = tBack - tKill;
  if (pGoneMs != nullptr) *pGoneMs = tBack - watch.tEnded;
  CHECK(bBack, "after %s a new window came, %lu ms after the kill",
        KillName(nKind), (unsigned long)*pBackMs);
  // Both halves are needed. Rows return on false, since *pStandIn may still be the killed window,
  // and the failed CHECK is already counted.
  return watch.bEnded && bBack;
}

// Written by the config code's own date formatter, so that it can be compared as text with a
// LogDate from the file.
std::string Today() {
  char szDate[CFG_WORK_SIZE];
  FormatLocalDate((int32_t)time(NULL), szDate, sizeof szDate);
  return szDate;
}

std::string IniString(const char* szSection, const char* szKey) {
  char szValue[CFG_WORK_SIZE] = "";
  // The default is a text that no expected date equals, so a missing key fails the comparison and
  // shows in the message as missing rather than empty.
  ProfileGetString(szSection, szKey, "<none>", szValue, sizeof szValue, kIniPath);
  return szValue;
}

void CheckDay(const char* szUser, int nMinutes, const std::string& sDate,
              const char* szWhen) {
  // A missing TimeUsed reads as -99, which cannot be mistaken for an expected count such as 0, 1
  // or 12.
  int nUsed = ProfileGetInt(szUser, "TimeUsed", -99, kIniPath);
  std::string sLogDate = IniString(szUser, "LogDate");
  CHECK(nUsed == nMinutes, "%s: %s's TimeUsed is %d (expected %d)", szWhen,
        szUser, nUsed, nMinutes);
  CHECK(sLogDate == sDate, "%s: %s's LogDate is %s (expected %s)", szWhen,
        szUser, sLogDate.c_str(), sDate.c_str());
}

StandIn FirstStandIn() {
  StandIn standIn;
  DWORD tStart = GetTickCount();
  // Ends the whole program when no window shows, so callers use the result without a test of their
  // own.
  bool bFound = FindStandIn(&standIn, 0, kWindowWaitMs);
  CHECK(bFound, "the service's window shows in the desktop (after %lu ms)",
        (unsigned long)Since(tStart));
  if (!bFound) {
    printf("FAIL: nothing to drive\n");
    exit(1);
  }
  return standIn;
}

// --- The service manager's view.

SC_HANDLE OpenOurService(DWORD nAccess) {
  SC_HANDLE hManager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
  if (hManager == NULL) return NULL;
  SC_HANDLE hService = OpenServiceW(hManager, kServiceName, nAccess);
  // The service handle stays good after the manager's is closed. The caller closes it. NULL stands
  // both for a manager that cannot be reached and for a service that cannot be opened.
  CloseServiceHandle(hManager);
  return hService;
}

// Gives 0 when the service cannot be opened. No service state has that value, so WaitServiceState
// simply goes on polling until its time is up.
DWORD ServiceState() {
  SC_HANDLE hService = OpenOurService(SERVICE_QUERY_STATUS);
  if (hService == NULL) return 0;
  SERVICE_STATUS status = {};
  QueryServiceStatus(hService, &status);
  CloseServiceHandle(hService);
  return status.dwCurrentState;
}

bool WaitServiceState(DWORD nState, DWORD nWaitMs) {
  DWORD tStart = GetTickCount();
  while (ServiceState() != nState) {
    if (Since(tStart) > nWaitMs) return false;
    Sleep(50);
  }
  return true;
}

// --- Rows.

void RowInstalled() {
  // This handle serves only the configuration checks. WaitServiceState opens its own for each
  // poll.
  SC_HANDLE hService = OpenOurService(SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
  CHECK(hService != NULL, "the service TOLVEK exists");
  if (hService == NULL) return;
  // QueryServiceConfigW puts the strings behind the structure in this same buffer, and the
  // structure points to them, so the buffer must outlive each use of pConfig. 8 KB is the most the
  // call can need.
  BYTE aBuf[8192];
  DWORD nNeeded = 0;
  QUERY_SERVICE_CONFIGW* pConfig = (QUERY_SERVICE_CONFIGW*)aBuf;
  CHECK(QueryServiceConfigW(hService, pConfig, sizeof aBuf, &nNeeded),
        "its configuration reads");
  CHECK(pConfig->dwStartType == SERVICE_AUTO_START, "automatic start (%lu)",
        (unsigned long)pConfig->dwStartType);
  CHECK(pConfig->dwServiceType == SERVICE_WIN32_OWN_PROCESS,
        "a process of its own (%lu)", (unsigned long)pConfig->dwServiceType);
  CHECK(wcscmp(pConfig->lpDisplayName, L"Gardien TOLVEK") == 0,
        "display name \"%ls\"", pConfig->lpDisplayName);
  // A NULL account name is taken as LocalSystem too, and the name is compared without regard to
  // case.
  CHECK(pConfig->lpServiceStartName == NULL ||
            _wcsicmp(pConfig->lpServiceStartName, L"LocalSystem") == 0,
        "runs as LocalSystem (%ls)",
        pConfig->lpServiceStartName ? pConfig->lpServiceStartName : L"null");
  // The quote after .exe is part of the pattern: it shows that the program's path is quoted, so
  // that a space in it could not split the command line, and that the option follows directly.
  CHECK(wcsstr(pConfig->lpBinaryPathName, L"tolvek-service.exe\" /client-exe ") != NULL,
        "command line %ls", pConfig->lpBinaryPathName);
  CloseServiceHandle(hService);
  CHECK(WaitServiceState(SERVICE_RUNNING, 5000), "the service runs");
  // Waiting for the window first means that the log is read from a service that is already at
  // work.
  FirstStandIn();
  std::string sLog = ReadFileOrEmpty(kLogPath);
  CHECK(sLog.find("service démarré (service)") != std::string::npos,
        "the log tells the start");
  CHECK(sLog.find("droits du dossier C:\\ProgramData\\TOLVEK : remis") != std::string::npos,
        "the log tells the folder's rights were set");
}

// Wine keeps no rights of a folder (it reads back others, made from the
// Unix mode): the service checks them at every start and sets them again.
void RowSecondStart() {
  FirstStandIn();
  std::string sLog = ReadFileOrEmpty(kLogPath);
  // The first mention is found here, and the search below starts one character behind it, so only
  // a second mention satisfies it. The log must therefore still hold both starts when this row
  // runs.
  size_t nFirst = sLog.find("droits du dossier C:\\ProgramData\\TOLVEK : remis");
  CHECK(nFirst != std::string::npos &&
            sLog.find("droits du dossier", nFirst + 1) != std::string::npos &&
            sLog.find("échec") == std::string::npos,
        "each start checked the folder's rights and set them");
}

void RowUninstalled() {
  SC_HANDLE hService = OpenOurService(SERVICE_QUERY_STATUS);
  DWORD nError = GetLastError();
  // The exact error is wanted: a NULL handle alone could also mean that access was denied or that
  // the manager did not answer.
  CHECK(hService == NULL && nError == ERROR_SERVICE_DOES_NOT_EXIST,
        "the service is gone (error %lu)", (unsigned long)nError);
  if (hService) CloseServiceHandle(hService);
  StandIn standIn;
  // Showing that nothing is there takes the full second, since FindStandIn returns early only when
  // it finds a window.
  CHECK(!FindStandIn(&standIn, 0, 1000), "and so is its window");
}

void RowWindow() {
  StandIn standIn = FirstStandIn();
  PipeMessage state = StateOf(standIn);
  CHECK(InPhase(state, PROTO_PHASE_WAITING) &&
            state.nMinutesLeft == PROTO_NO_MINUTES && state.bBlink == 1,
        "the state: waiting for a logon, no minutes, blinking (type %u phase %u)",
        state.nType, state.nPhase);
}

// alice: 30 minutes, last logon yesterday with 12 used; bob: spent today.
void RowLogon() {
  // Read from the file before anything is sent, and not worked out from the clock, so the later
  // checks compare with exactly what the service found there.
  std::string sYesterdayDate = IniString("alice", "LogDate");
  StandIn standIn = FirstStandIn();
  PipeMessage answer = Relay(standIn, Logon("alice", "wrong"));
  CHECK(answer.nType == PROTO_LOGON_RESULT && answer.nLogonCode == MSG_REFUSED,
        "a wrong password is refused (%u/%u)", answer.nType, answer.nLogonCode);
  // The password is the right one, so only the case of the name can be the cause of the refusal.
  answer = Relay(standIn, Logon("Alice", "pa ss"));
  CHECK(answer.nType == PROTO_LOGON_RESULT && answer.nLogonCode == MSG_REFUSED,
        "a name in another case is refused");
  // The two refused attempts must have left the account as it was, with its 12 minutes.
  CheckDay("alice", 12, sYesterdayDate, "before the logon");
  answer = Relay(standIn, Logon("alice", "pa ss"));
  CHECK(answer.nType == PROTO_LOGON_RESULT && Accepted(answer),
        "alice logs on (%u/%u)", answer.nType, answer.nLogonCode);
  // The 12 minutes belonged to another day, so they are expected to go to 0 at the logon. LogDate
  // is still expected to be the old date, here and after the release.
  CheckDay("alice", 0, sYesterdayDate, "a new day, at the logon");
  PipeMessage state = StateOf(standIn);
  // Either 29 or 30 is right, as a little of the first minute may have passed between the logon
  // and the question.
  CHECK(InPhase(state, PROTO_PHASE_LOGGED_ON) &&
            (state.nMinutesLeft == 29 || state.nMinutesLeft == 30) &&
            state.bBlink == 0,
        "logged on, %u minutes left of 30", state.nMinutesLeft);
  // The same name and password as the accepted logon, so the refusal can come only from the phase.
  answer = Relay(standIn, Logon("alice", "pa ss"));
  CHECK(answer.nType == PROTO_ERROR && answer.nError == PROTO_ERR_PHASE &&
            answer.nRefusedType == PROTO_LOGON,
        "a second logon is refused by the phase (%u/%u)", answer.nType,
        answer.nError);
  answer = Relay(standIn, Release("sesame"));
  CHECK(answer.nType == PROTO_RELEASE_RESULT && answer.nRelease == PROTO_RELEASE_DONE,
        "the universal password releases (%u/%u)", answer.nType, answer.nRelease);
  CHECK(ProcessGone(standIn.nPid, kGoneWaitMs), "the released window ends itself");
  StandIn next;
  // The released process is shut out by its id, and three seconds without another window count as
  // proof that the service has stopped replacing it.
  CHECK(!FindStandIn(&next, standIn.nPid, 3000),
        "no window comes back once released");
  CheckDay("alice", 0, sYesterdayDate, "after the release");
  std::string sLog = ReadFileOrEmpty(kLogPath);
  // The three texts are the passwords sent above: the right one, the universal one and the refused
  // one.
  CHECK(sLog.find("pa ss") == std::string::npos &&
            sLog.find("sesame") == std::string::npos &&
            sLog.find("wrong") == std::string::npos,
        "no password in the log");
}

void RowRestart() {
  StandIn standIn = FirstStandIn();
  // The logon comes first so that the checks in the loop can tell a session kept by the service
  // from one begun anew, which would be waiting for a logon.
  PipeMessage answer = Relay(standIn, Logon("alice", "pa ss"));
  CHECK(Accepted(answer), "alice logs on (answer %u, code %u)", answer.nType,
        answer.nLogonCode);
  const KillKind aKinds[] = {KILL_TASKKILL_F, KILL_UNIX_9, KILL_WM_CLOSE,
                             KILL_WM_QUIT};
  // Twenty kills in a row, five of each kind.
  for (int nRound = 0; nRound < 5; nRound++) {
    for (KillKind nKind : aKinds) {
      DWORD nBackMs = 0;
      // KillAndWaitBack stores the new window in standIn, so the next turn kills the successor.
      // After a failure there is nothing left to drive.
      if (!KillAndWaitBack(&standIn, nKind, &nBackMs)) return;
      printf("back-ms %s %lu\n", KillName(nKind), (unsigned long)nBackMs);
      PipeMessage state = StateOf(standIn);
      CHECK(InPhase(state, PROTO_PHASE_LOGGED_ON),
            "the new window finds alice still logged on (phase %u)", state.nPhase);
    }
  }
  std::string sLog = ReadFileOrEmpty(kLogPath);
  // The first and the last mention lie at the same place only if no second start was logged. A
  // service that had crashed and been started again would have written another one.
  CHECK(sLog.find("service démarré") == sLog.rfind("service démarré"),
        "the service itself ran on throughout");
}

// Not a test: the time from a kill to the window back, nRounds times
// each of taskkill /f and kill -9, for docs/benchmarks.md.
void MeasureRestart(int nRounds) {
  // nRounds must be at least 1, as the medians are read from filled lists.
  StandIn standIn = FirstStandIn();
  Relay(standIn, Logon("alice", "pa ss"));
  const KillKind aKinds[] = {KILL_TASKKILL_F, KILL_UNIX_9};
  for (KillKind nKind : aKinds) {
    std::vector<DWORD> fromKill, fromGone;
    for (int i = 0; i < nRounds; i++) {
      DWORD nBackMs = 0, nGoneMs = 0;
      if (!KillAndWaitBack(&standIn, nKind, &nBackMs, &nGoneMs)) return;
      fromKill.push_back(nBackMs);
      fromGone.push_back(nGoneMs);
      Sleep(600);  // the service starts a window at most twice a second
    }
    // The two lists are sorted apart, so the medians may come from different rounds. The entry at
    // size / 2 is the middle one of an odd count, index 2 of 5, and the upper of the two middle
    // ones of an even count, index 2 of 4.
    std::sort(fromKill.begin(), fromKill.end());
    std::sort(fromGone.begin(), fromGone.end());
    printf("%s: window back %lu ms after the kill, %lu ms after the end "
           "(medians of %d; slowest %lu and %lu ms)\n",
           KillName(nKind), (unsigned long)fromKill[fromKill.size() / 2],
           (unsigned long)fromGone[fromGone.size() / 2], nRounds,
           (unsigned long)fromKill.back(), (unsigned long)fromGone.back());
  }
}

// TimeForLog 12, EndTime 5, ForceTime 3. The driver holds the veto of the
// ordinary request; the service's forced end then ends the prefix, which
// the script judges from outside.
void RowLogonWaitEnd(const char* szStagePath) {
  // Started before the window is looked for, so that it is in place, and shutdownSeen is counting,
  // long before a shutdown request can come.
  StartShutdownVeto();
  StandIn standIn = FirstStandIn();
  DWORD tFirst = GetTickCount();
  PipeMessage state = StateOf(standIn);
  CHECK(InPhase(state, PROTO_PHASE_WAITING), "waiting for a logon");
  DWORD nBackMs = 0, tLastKill = 0;
  const KillKind aKinds[] = {KILL_TASKKILL_F, KILL_UNIX_9};
  for (KillKind nKind : aKinds) {
    // Lets part of the 12 s wait go by before each kill. With kills at about 2 s and 4 s, a wait
    // that goes on ends roughly 8 s after the second kill, well under the 12 s that a fresh one
    // would take.
    Sleep(2000);
    // Taken before the kill, so nSinceKill comes out slightly too long rather than too short, and
    // the test against 12000 stays strict.
    tLastKill = GetTickCount();
    if (!KillAndWaitBack(&standIn, nKind, &nBackMs)) return;
    state = StateOf(standIn);
    CHECK(InPhase(state, PROTO_PHASE_WAITING),
          "still waiting after %s (answer %u, phase %u, %lu ms after the first window)",
          KillName(nKind), state.nType, state.nPhase, (unsigned long)Since(tFirst));
  }
  // The limit of 20 s is longer than the whole logon wait, so even a wait that wrongly began again
  // would be seen, and then caught by the check on nSinceKill.
  state = StateWhen(standIn, [](const PipeMessage& s) {
    return InPhase(s, PROTO_PHASE_COUNTDOWN); }, 20000);
  DWORD nAtMs = Since(tFirst), nSinceKill = Since(tLastKill);
  CHECK(InPhase(state, PROTO_PHASE_COUNTDOWN),
        "the countdown began %lu ms after the first window", (unsigned long)nAtMs);
  // A wait counted again from the last kill would need the whole 12 s.
  CHECK(nSinceKill < 12000,
        "%lu ms after the last kill: the logon wait went on counting",
        (unsigned long)nSinceKill);
  // EndTime's 5 seconds appear here as at most 5000 ms. Some of them may be gone already because
  // the state is polled.
  CHECK(state.nCountdownMs > 0 && state.nCountdownMs <= 5000 && !state.bShutdownNow,
        "the window is to show a countdown of %u ms", state.nCountdownMs);
  // The new window must report less than this. If the old one read 4900, a countdown that goes on
  // gives perhaps 4600, while one begun again could be back near 5000.
  uint16_t nBefore = state.nCountdownMs;
  if (!KillAndWaitBack(&standIn, KILL_WM_CLOSE, &nBackMs)) return;
  state = StateOf(standIn);
  CHECK(InPhase(state, PROTO_PHASE_COUNTDOWN) && state.nCountdownMs < nBefore,
        "killed during the countdown, the new window goes on with it (%u ms left)",
        state.nCountdownMs);
  // A window that never makes the request is replaced by one that does.
  COPYDATASTRUCT deaf = {RELAY_DEAF, 0, NULL};
  SendMessageA(standIn.hWnd, WM_COPYDATA, (WPARAM)hDriver, (LPARAM)&deaf);
  DWORD tStart = GetTickCount();
  while (shutdownSeen.nQueries == 0 && Since(tStart) < 30000) Sleep(20);
  // Wall-clock time, because the script outside has to compare it with its own clock; a tick count
  // would mean nothing there. It is taken right after the loop has seen the query, so it is late
  // by about one polling step.
  int64_t nRequestMs = UnixMs();
  CHECK(shutdownSeen.nQueries > 0, "the ordinary shutdown request came, %lu ms "
        "after the deaf window", (unsigned long)Since(tStart));
  // No waiting is allowed: the request must come from a successor, so the deaf window has to be
  // gone by the time it is seen.
  CHECK(ProcessGone(standIn.nPid, 0), "the deaf window was ended by the service");
  std::string sLog = ReadFileOrEmpty(kLogPath);
  CHECK(sLog.find("non confirmée") != std::string::npos,
        "the log tells the request was not confirmed");
  // Written and closed before the long sleep, since the forced end takes this program down as
  // well. Binary mode keeps the line ends as single newlines.
  FILE* pStage = fopen(szStagePath, "wb");
  if (pStage != NULL) {
    fprintf(pStage, "request-ms %lld\nforce-ms 3000\n", (long long)nRequestMs);
    fclose(pStage);
  }
  // The count is printed and flushed here because a row that goes well is cut off in the sleep
  // below and does not reach main's PASS line; text still in the buffer would be lost.
  printf("waiting for the forced end (failures so far: %d)\n", nFailures);
  fflush(stdout);
  // The forced end is due 3 s after the request, so a minute is ample. Coming back from this sleep
  // is itself the failure.
  Sleep(60000);
  CHECK(false, "the prefix still runs a minute after the request");
}

// alice: 5 minutes. The minutes go to the file while the session runs.
void RowMinutesRun() {
  StandIn standIn = FirstStandIn();
  PipeMessage answer = Relay(standIn, Logon("alice", "pa ss"));
  CHECK(Accepted(answer), "alice logs on (answer %u, code %u)", answer.nType,
        answer.nLogonCode);
  DWORD tLogon = GetTickCount();
  // Waits until 61.5 s after the logon: past the first full minute with some room for the write,
  // and well short of the second, so exactly 1 is expected.
  Sleep(61500 - Since(tLogon));
  CheckDay("alice", 1, Today(), "a minute into the session");
}

// The service killed with its window, then "sc start", "sc stop" and
// "sc start" as an administrator types them.
void RowMinutesAfter() {
  // Follows on RowMinutesRun and uses the file it left. The check comes before the service is
  // started, so the minute must have been on the disk when everything was killed.
  CheckDay("alice", 1, Today(), "the window and the service killed");
  CHECK(RunAndWait("sc start TOLVEK") == 0, "sc start");
  StandIn standIn = FirstStandIn();
  // A killed service keeps no logon: alice was logged on before, yet the new session must wait
  // again. A killed window alone is another matter, as RowRestart shows.
  PipeMessage state = StateOf(standIn);
  CHECK(InPhase(state, PROTO_PHASE_WAITING),
        "the session starts again from the logon window (phase %u)", state.nPhase);
  PipeMessage answer = Relay(standIn, Logon("alice", "pa ss"));
  CHECK(Accepted(answer), "alice logs on again the same day (answer %u, code %u)",
        answer.nType, answer.nLogonCode);
  // LogDate is today's, so the minute stays, unlike in RowLogon, where the old date makes the
  // count go to 0.
  CheckDay("alice", 1, Today(), "the same day, at the logon");
  CHECK(RunAndWait("sc stop TOLVEK") == 0, "sc stop");
  CHECK(WaitServiceState(SERVICE_STOPPED, 10000), "the service stops");
  // The expected count goes from 1 to 0: after the stop the file is to hold the whole minutes of
  // the second session alone, not the sum of both.
  CheckDay("alice", 0, Today(), "stopped a few seconds into the second session");
  CHECK(ProcessGone(standIn.nPid, kGoneWaitMs), "its window went with it");
  CHECK(RunAndWait("sc start TOLVEK") == 0, "sc start again");
  StandIn next;
  // Searched with the old process id shut out, so only a window of a new process will do.
  CHECK(FindStandIn(&next, standIn.nPid, kWindowWaitMs), "a new window");
  state = StateOf(next);
  CHECK(InPhase(state, PROTO_PHASE_WAITING), "waiting for a logon again (phase %u)",
        state.nPhase);
  CheckDay("alice", 0, Today(), "after the new start");
}

// What any program may send on a connection of its own: every malformed
// frame gets the error the protocol gives it, and the service serves on.
bool ExpectError(HANDLE hPipe, const std::string& sFrame, int nHello,
                 const char* szLabel, bool bQuiet) {
  // A session of the client's own, with the state the service's connection should have. Running
  // the protocol's code on it gives the expected error, so the service is compared with the shared
  // rules and not with a list kept here.
  ProtoSession session = {nHello, PROTO_PHASE_WAITING};
  PipeMessage request, expected;
  int nResult = ProtoAcceptRequest((const uint8_t*)sFrame.data(), sFrame.size(),
                                   &session, &request, &expected);
  uint8_t aOut[PROTO_READ_SIZE];
  int nGot = PipeRoundTrip(hPipe, (const uint8_t*)sFrame.data(), sFrame.size(),
                           aOut, sizeof aOut);
  PipeMessage answer = {};
  // When the round trip fails nothing is decoded, and the -1 keeps bOk false.
  int nDecoded = nGot < 0 ? -1 : ProtoDecode(aOut, (size_t)nGot, &answer);
  // The frame must also be refused by the local session: one that would be accepted makes this
  // fail, so callers pass only frames that ought to give an error.
  bool bOk = nResult != PROTO_OK && nDecoded == PROTO_OK &&
             answer.nType == PROTO_ERROR && answer.nError == expected.nError &&
             answer.nRefusedType == expected.nRefusedType;
  // In quiet mode the good frames print nothing, which keeps thousands of them out of the report,
  // while a failure is still reported and counted.
  if (!bOk || !bQuiet)
    CHECK(bOk, "%s: error %u for type %u (expected %u for %u)", szLabel,
          answer.nError, answer.nRefusedType, expected.nError,
          expected.nRefusedType);
  return bOk;
}

// Builds the text byte by byte, so zeros in the list become part of it and do not end it.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += (char)b;
  return s;
}

// A frame of random bytes; with a chance, a header of ours before them, so
// that the payloads' decoding is reached too.
std::string RandomFrame() {
  static const uint8_t aTypes[] = {PROTO_HELLO, PROTO_LOGON, PROTO_RELEASE,
                                   PROTO_STATE_QUERY, PROTO_END, PROTO_STATE,
                                   PROTO_ERROR, 0x77};
  size_t nLen = (size_t)(rand() % 40);
  // About one frame in fifty may be much longer, up to 199 bytes over PROTO_READ_SIZE, so that
  // reads larger than the buffer occur too.
  if (rand() % 50 == 0) nLen = (size_t)(rand() % (PROTO_READ_SIZE + 200));
  std::string s;
  for (size_t i = 0; i < nLen; i++) s += (char)(rand() & 0xFF);
  // About half of the frames that are long enough get a header, written over their first random
  // bytes; the length of the frame does not change.
  if (rand() % 2 && nLen >= PROTO_HEADER_SIZE) {
    s[0] = PROTO_MAGIC_0;
    s[1] = PROTO_MAGIC_1;
    s[2] = PROTO_VERSION;
    s[3] = (char)aTypes[rand() % sizeof aTypes];
    // The stated length is one too small, right or one too large: 14 bytes of payload are
    // announced as 13, 14 or 15. With no payload, one too small wraps round, and the two bytes
    // below both become 0xFF, a length of 65535.
    size_t nPayload = nLen - PROTO_HEADER_SIZE + (size_t)(rand() % 3) - 1;
    // The low byte of the length comes first.
    s[4] = (char)(nPayload & 0xFF);
    s[5] = (char)(nPayload >> 8);
  }
  return s;
}

// Whether the frame is a request the service would carry out: the flood
// leaves those out, so that it changes nothing by design.
bool WouldAct(const std::string& sFrame) {
  // A state query counts as well, though it changes nothing: what matters here is that the frame
  // decodes and goes to the service, because the window's connection could get a real answer to
  // it.
  PipeMessage msg;
  return ProtoDecode((const uint8_t*)sFrame.data(), sFrame.size(), &msg) ==
             PROTO_OK &&
         ProtoDirection(msg.nType) == PROTO_TO_SERVICE;
}

void RowMalformed() {
  StandIn standIn = FirstStandIn();
  // Kept for two uses: to compare the session after the floods, and as a message in the wrong
  // direction at the end.
  PipeMessage before = StateOf(standIn);
  HANDLE hPipe = OpenServicePipe(5000);
  CHECK(hPipe != INVALID_HANDLE_VALUE, "a connection of its own");
  if (hPipe == INVALID_HANDLE_VALUE) return;
  std::string sQuery = Frame(Message(PROTO_STATE_QUERY));
  std::string sLong(PROTO_READ_SIZE + 500, 'x');
  std::string sLongOurs = Frame(Message(PROTO_STATE_QUERY)) + std::string(1500, 0);
  // The table holds no expected errors; ExpectError works them out for each frame.
  const struct {
    const char* szLabel;
    std::string sFrame;
  } rows[] = {
      {"empty", std::string()},
      {"short header", Bytes({0x54, 0x4B, 1})},
      {"magic", Bytes({0x54, 0x4C, 1, 4, 0, 0})},
      {"version", Bytes({0x54, 0x4B, 2, 4, 0, 0})},
      {"unknown type", Bytes({0x54, 0x4B, 1, 0x42, 0, 0})},
      {"payload over the maximum", Bytes({0x54, 0x4B, 1, 4, 0xFF, 0x03})},
      {"a byte after the frame", sQuery + "z"},
      {"payload ends inside a field", Bytes({0x54, 0x4B, 1, 2, 1, 0, 3})},
      {"text with a NUL", Bytes({0x54, 0x4B, 1, 3, 2, 0, 1, 0})},
      {"field past its type", Bytes({0x54, 0x4B, 1, 5, 2, 0, 0, 0})},
      {"end reason out of range", Bytes({0x54, 0x4B, 1, 5, 1, 0, 9})},
      {"a type of the service's own", Frame(Message(PROTO_STATE))},
      {"a request before HELLO", sQuery},
      {"a logon before HELLO", Frame(Logon("alice", "pa ss"))},
      {"longer than any frame", sLong},
      {"ours, then longer than any frame", sLongOurs},
  };
  // The 0 says that this connection has not said HELLO, so the well-formed requests in the table
  // must be refused as well.
  for (const auto& row : rows) ExpectError(hPipe, row.sFrame, 0, row.szLabel, false);
  // A fixed seed gives the same frames on each run with the same C library, so a failure can be
  // repeated. The second flood carries on in the sequence and thus sends other frames than the
  // first.
  srand(20261224);
  int nDirect = 0, nRelayed = 0;
  DWORD tStart = GetTickCount();
  for (int i = 0; i < kRandomFrames; i++) {
    std::string sFrame = RandomFrame();
    PipeMessage msg;
    // A HELLO that decodes is the second-client row's matter.
    if (ProtoDecode((const uint8_t*)sFrame.data(), sFrame.size(), &msg) == PROTO_OK &&
        msg.nType == PROTO_HELLO)
      continue;
    nDirect++;
    // nFailures counts for the whole program, so the flood goes on past a few bad answers to show
    // more of them, and stops at the first one that brings the total above 5.
    if (!ExpectError(hPipe, sFrame, 0, "random, direct", true) && nFailures > 5)
      break;
  }
  CHECK(nFailures == 0, "direct: %d random frames answered as the protocol says, "
        "in %lu ms", nDirect, (unsigned long)Since(tStart));
  tStart = GetTickCount();
  for (int i = 0; i < kRandomFrames; i++) {
    std::string sFrame = RandomFrame();
    // The window's connection has said HELLO, so a decodable request could be carried out there.
    // The direct flood needs only to leave out HELLO, as the others are refused without one.
    if (WouldAct(sFrame)) continue;
    // The 1 stands for the HELLO that the window has already said; the phase is the one in which
    // the session waits for a logon.
    ProtoSession session = {1, PROTO_PHASE_WAITING};
    PipeMessage request, expected;
    ProtoAcceptRequest((const uint8_t*)sFrame.data(), sFrame.size(), &session,
                       &request, &expected);
    std::string sAnswer;
    PipeMessage answer = {};
    bool bGot = RelayRaw(standIn, sFrame, &sAnswer) &&
                ProtoDecode((const uint8_t*)sAnswer.data(), sAnswer.size(),
                            &answer) == PROTO_OK;
    nRelayed++;
    if (!bGot || answer.nType != PROTO_ERROR || answer.nError != expected.nError) {
      CHECK(false, "random, through the window: error %u (expected %u)",
            answer.nError, expected.nError);
      break;
    }
  }
  CHECK(nFailures == 0, "through the window: %d random frames answered as the "
        "protocol says, in %lu ms", nRelayed, (unsigned long)Since(tStart));
  PipeMessage after = StateOf(standIn);
  CHECK(after.nType == PROTO_STATE && after.nPhase == before.nPhase &&
            after.nMinutesLeft == before.nMinutesLeft,
        "the window's session is as it was (phase %u)", after.nPhase);
  PipeMessage answer;
  // A state is the service's own kind of message, so sending one back must give the direction
  // error. Getting that precise answer shows that the connection survived the flood.
  CHECK(PipeAsk(hPipe, &before, &answer) == PROTO_OK &&
            answer.nType == PROTO_ERROR && answer.nError == PROTO_ERR_DIRECTION,
        "the own connection is still served");
  CloseHandle(hPipe);
  // Left to the end because it changes the phase that the checks above rely on.
  answer = Relay(standIn, Logon("alice", "pa ss"));
  CHECK(Accepted(answer),
        "alice logs on: no attempt was spent by the flood");
}

// A HELLO on a connection of its own, answered as *pAnswer: ProtoDecode's
// result.
int AskDirect(HANDLE hPipe, const PipeMessage& request, PipeMessage* pAnswer) {
  // Rows use one answer for several questions; clearing it keeps an earlier reply from being read
  // as this one's when the exchange fails.
  memset(pAnswer, 0, sizeof *pAnswer);
  return PipeAsk(hPipe, &request, pAnswer);
}

void RowSecondClient() {
  StandIn standIn = FirstStandIn();
  HANDLE hPipe = OpenServicePipe(5000);
  CHECK(hPipe != INVALID_HANDLE_VALUE, "a connection of its own");
  PipeMessage answer;
  // The process id is true here, so the refusal comes from the session having its client already.
  int nResult = AskDirect(hPipe, Hello(GetCurrentProcessId()), &answer);
  CHECK(nResult == PROTO_OK && answer.nType == PROTO_ERROR &&
            answer.nError == PROTO_ERR_HELLO_AGAIN &&
            answer.nRefusedType == PROTO_HELLO,
        "a HELLO from another program of the session is refused (%u/%u)",
        answer.nType, answer.nError);
  // Here the id belongs to the window and not to the sender, and the error must be the one for a
  // bad value, not the one for a second HELLO.
  nResult = AskDirect(hPipe, Hello(standIn.nPid), &answer);
  CHECK(nResult == PROTO_OK && answer.nType == PROTO_ERROR &&
            answer.nError == PROTO_ERR_VALUE,
        "a HELLO in the window's name is refused (%u/%u)", answer.nType,
        answer.nError);
  // Neither refused HELLO may count: the connection must still be treated as one that has said
  // none.
  nResult = AskDirect(hPipe, Logon("alice", "pa ss"), &answer);
  CHECK(nResult == PROTO_OK && answer.nType == PROTO_ERROR &&
            answer.nError == PROTO_ERR_NO_HELLO,
        "and it cannot log on (%u/%u)", answer.nType, answer.nError);
  CloseHandle(hPipe);
  // Sent over the window's own connection with its true id, so only the repetition is wrong.
  answer = Relay(standIn, Hello(standIn.nPid));
  CHECK(answer.nType == PROTO_ERROR && answer.nError == PROTO_ERR_HELLO_AGAIN,
        "the window's own second HELLO is refused (%u/%u)", answer.nType,
        answer.nError);
  answer = Relay(standIn, Logon("alice", "pa ss"));
  CHECK(Accepted(answer), "the window is still the session's client");
}

void ExpectRelease(const StandIn& standIn, const char* szWord, int nRelease,
                   int nPauseLow, int nPauseHigh, const char* szLabel) {
  // The pause is tested as a range because it runs down in whole seconds while the question is on
  // its way. A range of 0 to 0 demands that no pause is reported.
  PipeMessage answer = Relay(standIn, Release(szWord));
  CHECK(answer.nType == PROTO_RELEASE_RESULT && answer.nRelease == nRelease &&
            answer.nPauseSeconds >= nPauseLow && answer.nPauseSeconds <= nPauseHigh,
        "%s: release %u, pause %u s", szLabel, answer.nRelease,
        answer.nPauseSeconds);
}

void RowPause() {
  StandIn standIn = FirstStandIn();
  ExpectRelease(standIn, "nope1", PROTO_RELEASE_WRONG, 0, 0, "first wrong");
  ExpectRelease(standIn, "nope2", PROTO_RELEASE_WRONG, 0, 0, "second wrong");
  // Taken before the third wrong try, which starts the pause, so the sleep further down is
  // reckoned from a moment just before it began.
  DWORD tThird = GetTickCount();
  // The answer to the try that starts the pause still reports 0 seconds; the pause shows only in
  // the answer to the next try.
  ExpectRelease(standIn, "nope3", PROTO_RELEASE_WRONG, 0, 0, "third wrong");
  ExpectRelease(standIn, "sesame", PROTO_RELEASE_PAUSED, 28, 30,
                "the right one during the pause, refused unread");
  DWORD nBackMs;
  if (!KillAndWaitBack(&standIn, KILL_TASKKILL_F, &nBackMs)) return;
  // The low limit leaves room for the kill and the new window. Any value from 20 to 30 shows that
  // the pause went on, since a pause lost with the window would have let the right password
  // through.
  ExpectRelease(standIn, "sesame", PROTO_RELEASE_PAUSED, 20, 30,
                "a new window is still paused");
  PipeMessage state = StateOf(standIn);
  CHECK(InPhase(state, PROTO_PHASE_WAITING), "nothing released (phase %u)",
        state.nPhase);
  // Sleeps for what is left of 30.5 s since the third try, half a second more than the first
  // pause.
  Sleep(30500 - Since(tThird));
  ExpectRelease(standIn, "nope4", PROTO_RELEASE_WRONG, 0, 0,
                "after the pause a try is read again");
  // One wrong try after the pause is enough to start the next, so even the right password is
  // turned away, now for twice as long.
  ExpectRelease(standIn, "sesame", PROTO_RELEASE_PAUSED, 58, 60,
                "the next pause is 60 s");
}

void RowNoIni() {
  StandIn standIn = FirstStandIn();
  std::string sLog = ReadFileOrEmpty(kLogPath);
  CHECK(sLog.find("configuration illisible") != std::string::npos,
        "the log tells the file cannot be read");
  PipeMessage state = StateOf(standIn);
  CHECK(InPhase(state, PROTO_PHASE_WAITING), "the session waits for a logon");
  ExpectRelease(standIn, "sesame", PROTO_RELEASE_WRONG, 0, 0,
                "without a universal password nothing releases");
  // The code differs from the refusal of a wrong password, and the attempt has an effect: the
  // state asked for next must already be in the countdown.
  PipeMessage answer = Relay(standIn, Logon("alice", "pa ss"));
  CHECK(answer.nType == PROTO_LOGON_RESULT && answer.nLogonCode == MSG_NO_USERS,
        "no account logs on (%u/%u)", answer.nType, answer.nLogonCode);
  state = StateOf(standIn);
  CHECK(InPhase(state, PROTO_PHASE_COUNTDOWN) && state.nCountdownMs > 25000,
        "the end begins with the usual countdown (%u ms)", state.nCountdownMs);
  // A deaf window does not make the shutdown request, so the state that orders it can still be
  // read.
  COPYDATASTRUCT deaf = {RELAY_DEAF, 0, NULL};
  SendMessageA(standIn.hWnd, WM_COPYDATA, (WPARAM)hDriver, (LPARAM)&deaf);
  // The 40 s must outlast the countdown. A relay that fails gives a zeroed state, whose flag is 0,
  // so polling simply goes on.
  state = StateWhen(standIn, [](const PipeMessage& s) { return s.bShutdownNow != 0; },
                    40000);
  CHECK(state.bShutdownNow == 1, "then the window is told to shut Windows down");
}

void RowUniversalOnly() {
  StandIn standIn = FirstStandIn();
  // Tried before the right word, because a release that succeeds ends the window.
  ExpectRelease(standIn, "Sesame", PROTO_RELEASE_WRONG, 0, 0, "another case");
  PipeMessage answer = Relay(standIn, Release("sesame"));
  CHECK(answer.nType == PROTO_RELEASE_RESULT && answer.nRelease == PROTO_RELEASE_DONE,
        "the universal password still releases a broken file's guard");
  CHECK(ProcessGone(standIn.nPid, kGoneWaitMs), "the released window ends itself");
  StandIn next;
  CHECK(!FindStandIn(&next, standIn.nPid, 3000), "and does not come back");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printf("pipe_client ROW [ARGS]\n");
    return 2;
  }
  // Comes before the rows because each frame they relay names this window as the one to answer.
  CreateDriverWindow();
  std::string sRow = argv[1];
  if (sRow == "installed") RowInstalled();
  else if (sRow == "second-start") RowSecondStart();
  else if (sRow == "uninstalled") RowUninstalled();
  else if (sRow == "window") RowWindow();
  else if (sRow == "logon") RowLogon();
  else if (sRow == "restart") RowRestart();
  else if (sRow == "logon-wait-end" && argc > 2) RowLogonWaitEnd(argv[2]);
  else if (sRow == "minutes-run") RowMinutesRun();
  else if (sRow == "minutes-after") RowMinutesAfter();
  else if (sRow == "malformed") RowMalformed();
  else if (sRow == "second-client") RowSecondClient();
  else if (sRow == "pause") RowPause();
  else if (sRow == "no-ini") RowNoIni();
  else if (sRow == "universal-only") RowUniversalOnly();
  else if (sRow == "measure-restart" && argc > 2) MeasureRestart(atoi(argv[2]));
  else {
    // Exit code 2 means that the call was wrong and no row ran, while 1 means a failed check or a
    // missing window.
    printf("unknown row %s\n", sRow.c_str());
    return 2;
  }
  // nFailures is shared by the whole run, so one failed CHECK in the row or in a helper makes the
  // row fail.
  printf("%s %s\n", nFailures == 0 ? "PASS" : "FAIL", sRow.c_str());
  return nFailures == 0 ? 0 : 1;
}
