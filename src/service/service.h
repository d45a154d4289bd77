// The guard's service: the records it keeps for each Windows session, its
// pipe connections, and the parts of the program that share them. Only the
// service's one worker thread touches these records.
#ifndef TOLVEK_SERVICE_H
#define TOLVEK_SERVICE_H

#include <windows.h>
#include <stdint.h>
#include "common/end_outcome.h"
#include "config/config.h"
#include "core/release_pause.h"
#include "core/rules.h"
#include "protocol/pipe_protocol.h"

#define SERVICE_NAME L"TOLVEK"
#define SERVICE_DISPLAY_NAME L"Gardien TOLVEK"
#define SERVICE_DATA_FOLDER "TOLVEK"         // under the all-users data folder
#define SERVICE_LOG_NAME "tolvek-service.log"
#define SERVICE_CLIENT_EXE L"tolvek.exe"     // beside the service's own exe
#define SERVICE_CLIENT_ARG L"/client"
#define SERVICE_PIPE_NAME L"\\\\.\\pipe\\TOLVEK"
#define SERVICE_EXE_PATH_SIZE MAX_PATH
#define SERVICE_COMMAND_SIZE (2 * MAX_PATH + 64)

#define SERVICE_MAX_SESSIONS 8      // Windows sessions guarded at once
#define SERVICE_PIPE_INSTANCES 16   // connections served at once
#define SERVICE_TICK_MS 1000        // the session clock's tick
#define SERVICE_RETRY_MS 2000       // sessions looked for, windows restarted
#define SERVICE_RESTART_GAP_MS 500  // the least time between two starts of a window
#define SERVICE_CONFIRM_GRACE_MS 5000   // for the window to confirm its request
#define SERVICE_SESSION_END_GRACE_MS 15000  // a session said to end, yet still there
#define SERVICE_HELLO_IDLE_MS 10000  // a connection silent without a HELLO is closed
#define SERVICE_FORCE_RETRY_MS 30000 // a forced shutdown that left Windows running

// A configuration that cannot be read still guards: nobody logs on, the
// logon wait runs its usual length and the end is forced a minute after
// the request, as the installer writes it.
#define SERVICE_FALLBACK_TESTS 3
#define SERVICE_FALLBACK_TIME_FOR_LOG 30
#define SERVICE_FALLBACK_END_TIME_MS 30000
#define SERVICE_FALLBACK_FORCE_TIME 60

// The whole guard of one Windows session. The moments are the calendar
// clock's seconds (the session's length, as the rules count it) and the
// service's own milliseconds, which only go forward (the countdown, the
// pauses, the restarts).
struct SessionGuard {
  int bInUse;
  DWORD nSessionId;
  GuardConfig config;        // the settings, then the accounts of the last attempt
  int bSettingsRead;         // else the fallback settings above
  int bUniversalKnown;       // a universal password could be read
  uint8_t nPendingMessage;   // a message box for the window's next state
  int nPhase;                // PROTO_PHASE_...
  int bWaitCounting;         // the logon wait counts: a window was started
  uint32_t nLogonTicks;      // ticks of the logon wait so far
  int32_t nAttempts;         // logon attempts counted
  int bReleased;             // the universal password was typed
  TickVerdict nLastVerdict;
  // The logged-on account, kept by name: the table is rebuilt at every try.
  char szUser[CFG_TEXT_SIZE];
  int32_t tLogon;
  char szLogonDate[CFG_LOGDATE_SIZE];  // as the accounts store it
  double dLimitSeconds;      // how long the session may last
  int nUsedAtLogon;          // the day's time: the day's minutes before it
  double dElapsed;           // as of the last tick
  int nMinutesRecorded;      // the last figure written (or tried)
  int bWarned, bWarnPending; // the warning, delivered once
  // The end.
  EndOutcome end;
  int64_t nEndStartMs;       // the countdown began
  int nCountdownMs;          // its length as the window shows it
  int64_t nRequestDueMs;     // the window is to make the ordinary request
  int bRequestMade;          // it confirmed it, or the service stopped waiting
  int64_t nNextForceMs;      // 0: no forced shutdown pending
  ReleaseStreak streak;      // wrong universal passwords
  // The window that is the guard's face in the session.
  HANDLE hClient;
  DWORD nClientPid;
  int bClientEnded;          // the running window has said it ends
  int64_t nNextStartMs;      // no start before this
  int64_t nLastStartMs;
  int nStarts;
};

// One instance of the pipe and what is known of whoever is connected.
enum { PIPE_FREE, PIPE_LISTENING, PIPE_READING, PIPE_DRAINING, PIPE_WRITING };
struct PipeConnection {
  HANDLE hPipe;
  OVERLAPPED ov;             // with its own event
  int nState;
  uint8_t aIn[PROTO_READ_SIZE];
  uint8_t aOut[PROTO_FRAME_MAX];
  DWORD nOut;
  ProtoSession proto;
  DWORD nClientPid;          // from the pipe, never from a message
  DWORD nSessionId;
  int nGuard;                // the session guard after its HELLO, else -1
  int64_t nLastMs;           // its last message
};

// The service as a whole: where it keeps its data, whom it starts, and
// the events its worker waits on besides the pipes and the windows.
struct ServiceGuard {
  char szDataDir[CFG_PATH_SIZE];
  char szIniPath[CFG_PATH_SIZE];
  char szLogPath[CFG_PATH_SIZE];
  WCHAR wszClientExe[SERVICE_EXE_PATH_SIZE];
  int bConsole;              // a plain process: windows started directly
  HANDLE hStop;
  HANDLE hSessionChange;
  SessionGuard aSessions[SERVICE_MAX_SESSIONS];
  PipeConnection aPipes[SERVICE_PIPE_INSTANCES];
  int bPipesReady;
  CRITICAL_SECTION csNotes;  // the logoffs, noted by the control handler
  DWORD anLoggedOff[SERVICE_MAX_SESSIONS];
  int nLoggedOff;
  int64_t nNextTickMs;
  int64_t nNextRetryMs;
};

// The service's clock: milliseconds since it started, never going back.
int64_t ServiceNowMs(void);
// The calendar clock, in seconds.
int32_t ServiceCalendarNow(void);

// Data folder and log (data_folder.cpp).
int FindDataFolder(ServiceGuard* pService);
void SecureDataFolder(ServiceGuard* pService);
// Whether a folder's rights are the data folder's: protected from
// inheritance, and only allowing entries for SYSTEM and the administrators.
int DataFolderDaclIsOurs(PSECURITY_DESCRIPTOR pSd, PACL pDacl);
void ServiceLog(const ServiceGuard* pService, const char* szFormat, ...);

// The guard of one session (session_guard.cpp). nNowMs is the service's
// clock, tNow the calendar's.
void BeginSessionGuard(SessionGuard* pGuard, DWORD nSessionId,
                       const char* szIniPath, int64_t nNowMs);
void EndSessionGuard(SessionGuard* pGuard, const char* szIniPath);
void TickSessionGuard(SessionGuard* pGuard, const char* szIniPath,
                      int32_t tNow, int64_t nNowMs);
void GuardLogon(SessionGuard* pGuard, const char* szIniPath,
                const PipeMessage* pRequest, int32_t tNow, int64_t nNowMs,
                PipeMessage* pAnswer);
void GuardRelease(SessionGuard* pGuard, const char* szIniPath,
                  const PipeMessage* pRequest, int64_t nNowMs,
                  PipeMessage* pAnswer);
// PROTO_OK with the state as the answer, or PROTO_ERR_PHASE for an end
// that the session's phase does not call for (nothing changes then).
int GuardClientEnd(SessionGuard* pGuard, int nReason, int64_t nNowMs,
                   PipeMessage* pAnswer);
void GuardState(SessionGuard* pGuard, int64_t nNowMs, PipeMessage* pAnswer);
// The phase in the log's words.
const char* SessionPhaseName(int nPhase);
// Whether a window should run in the session now.
int GuardWantsClient(const SessionGuard* pGuard, int64_t nNowMs);
// The window of the end never confirmed: stop waiting for it. Returns 1
// when the caller is to start a window anew for the request.
int GuardConfirmOverdue(SessionGuard* pGuard, int64_t nNowMs);
// The forced shutdown is due now; the next one is scheduled.
int GuardForceDue(SessionGuard* pGuard, int64_t nNowMs);

// Windows sessions and their windows (client_launch.cpp).
void FindSessions(ServiceGuard* pService, int64_t nNowMs);
void ForgetSession(ServiceGuard* pService, DWORD nSessionId);
void KeepClientsRunning(ServiceGuard* pService, int64_t nNowMs);
void OnClientExit(ServiceGuard* pService, SessionGuard* pGuard,
                  int64_t nNowMs);
void StopClient(SessionGuard* pGuard);
void ForceShutdown(ServiceGuard* pService);

// The pipe (pipe_server.cpp).
int OpenPipes(ServiceGuard* pService);
void ClosePipes(ServiceGuard* pService);
void OnPipeEvent(ServiceGuard* pService, PipeConnection* pConn);
void ClosePipeIdlers(ServiceGuard* pService, int64_t nNowMs);
void UnbindSession(ServiceGuard* pService, int nGuard);

// The worker (service_loop.cpp): runs until hStop is set.
// The zone the day is reckoned with (time_zone.cpp). Recorded at the
// installation under HKLM: 1 when written.
int RecordTimeZone(void);
// Removed with the service.
void ForgetTimeZone(void);
// Makes every local moment of this process use the recorded zone: 1, or 0
// when none is recorded (the current zone is used then).
int HoldRecordedTimeZone(void);

int InitServiceGuard(ServiceGuard* pService, const WCHAR* wszClientExe,
                     int bConsole);
void RunServiceLoop(ServiceGuard* pService);
void FreeServiceGuard(ServiceGuard* pService);
// A session change seen by the control handler, for the worker.
void NoteSessionChange(ServiceGuard* pService, DWORD nEvent, DWORD nSessionId);

#endif
