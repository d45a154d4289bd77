// The Windows sessions the service guards and the window it keeps running
// in each: found at the start, on session changes and on a retry timer;
// started in the user's desktop with the user's token; started again when
// it ends without saying so.
#include "service/service.h"
#include <wtsapi32.h>
#include <userenv.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include "common/shutdown_privilege.h"

#define NO_SESSION 0xFFFFFFFF
#define CLIENT_STOP_WAIT_MS 2000

typedef BOOL(WINAPI* QueryUserTokenFn)(ULONG, PHANDLE);

static WCHAR wszDesktop[] = L"winsta0\\default";

// XP has it too, but it lives in a library the service loads only here.
static QueryUserTokenFn QueryUserToken(void) {
  static QueryUserTokenFn pfnQuery;
  static int bLooked;
  if (!bLooked) {
    HMODULE hWts = LoadLibraryW(L"wtsapi32.dll");
    if (hWts != NULL)
      pfnQuery = (QueryUserTokenFn)(void*)GetProcAddress(hWts, "WTSQueryUserToken");
    bLooked = 1;
  }
  return pfnQuery;
}

static SessionGuard* GuardOf(ServiceGuard* pService, DWORD nSessionId) {
  for (int i = 0; i < SERVICE_MAX_SESSIONS; i++)
    if (pService->aSessions[i].bInUse &&
        pService->aSessions[i].nSessionId == nSessionId)
      return &pService->aSessions[i];
  return NULL;
}

static void TakeLogoffs(ServiceGuard* pService) {
  DWORD anIds[SERVICE_MAX_SESSIONS];
  EnterCriticalSection(&pService->csNotes);
  int nIds = pService->nLoggedOff;
  memcpy(anIds, pService->anLoggedOff, sizeof anIds);
  pService->nLoggedOff = 0;
  LeaveCriticalSection(&pService->csNotes);
  for (int i = 0; i < nIds; i++) ForgetSession(pService, anIds[i]);
}

// The console's session is the one a person sits at. Under Wine it is
// always 1 and no change is ever notified: the retry timer is what runs.
void FindSessions(ServiceGuard* pService, int64_t nNowMs) {
  TakeLogoffs(pService);
  DWORD nSessionId = WTSGetActiveConsoleSessionId();
  if (nSessionId == NO_SESSION || GuardOf(pService, nSessionId) != NULL) return;
  for (int i = 0; i < SERVICE_MAX_SESSIONS; i++) {
    SessionGuard* pGuard = &pService->aSessions[i];
    if (pGuard->bInUse) continue;
    BeginSessionGuard(pGuard, nSessionId, pService->szIniPath, nNowMs);
    ServiceLog(pService, "session %lu : gardée (%s)", (unsigned long)nSessionId,
               pGuard->bSettingsRead ? "configuration lue"
                                     : "configuration illisible : réglages de secours");
    return;
  }
}

void StopClient(SessionGuard* pGuard) {
  if (pGuard->hClient == NULL) return;
  TerminateProcess(pGuard->hClient, 0);
  WaitForSingleObject(pGuard->hClient, CLIENT_STOP_WAIT_MS);
  CloseHandle(pGuard->hClient);
  pGuard->hClient = NULL;
  pGuard->nClientPid = 0;
}

void ForgetSession(ServiceGuard* pService, DWORD nSessionId) {
  SessionGuard* pGuard = GuardOf(pService, nSessionId);
  if (pGuard == NULL) return;
  ServiceLog(pService, "session %lu : terminée", (unsigned long)nSessionId);
  StopClient(pGuard);
  UnbindSession(pService, (int)(pGuard - pService->aSessions));
  EndSessionGuard(pGuard, pService->szIniPath);
}

// The user's primary token, or, for the service run as a plain process,
// none: the window then starts in this process's own desktop.
static int UserToken(ServiceGuard* pService, SessionGuard* pGuard,
                     HANDLE* phToken) {
  *phToken = NULL;
  if (pService->bConsole) return 1;
  QueryUserTokenFn pfnQuery = QueryUserToken();
  HANDLE hUser = NULL;
  // Fails with ERROR_NO_TOKEN until someone has logged on to Windows.
  if (pfnQuery == NULL || !pfnQuery(pGuard->nSessionId, &hUser)) return 0;
  BOOL bDone = DuplicateTokenEx(hUser, MAXIMUM_ALLOWED, NULL,
                                SecurityIdentification, TokenPrimary, phToken);
  CloseHandle(hUser);
  return bDone;
}

static void ClientFolder(const WCHAR* wszExe, WCHAR* wszFolder) {
  wcsncpy(wszFolder, wszExe, SERVICE_EXE_PATH_SIZE - 1);
  wszFolder[SERVICE_EXE_PATH_SIZE - 1] = L'\0';
  WCHAR* pSlash = wcsrchr(wszFolder, L'\\');
  if (pSlash != NULL) *pSlash = L'\0';
}

static BOOL CreateClient(ServiceGuard* pService, HANDLE hToken,
                         PROCESS_INFORMATION* pPi) {
  WCHAR wszLine[SERVICE_COMMAND_SIZE];
  WCHAR wszFolder[SERVICE_EXE_PATH_SIZE];
  _snwprintf(wszLine, SERVICE_COMMAND_SIZE, L"\"%ls\" %ls",
             pService->wszClientExe, SERVICE_CLIENT_ARG);
  wszLine[SERVICE_COMMAND_SIZE - 1] = L'\0';
  ClientFolder(pService->wszClientExe, wszFolder);
  STARTUPINFOW si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.lpDesktop = wszDesktop;
  if (hToken == NULL)
    return CreateProcessW(pService->wszClientExe, wszLine, NULL, NULL, FALSE, 0,
                          NULL, wszFolder, &si, pPi);
  void* pEnvironment = NULL;
  if (!CreateEnvironmentBlock(&pEnvironment, hToken, FALSE)) pEnvironment = NULL;
  BOOL bDone = CreateProcessAsUserW(
      hToken, pService->wszClientExe, wszLine, NULL, NULL, FALSE,
      CREATE_UNICODE_ENVIRONMENT, pEnvironment, wszFolder, &si, pPi);
  DWORD nError = GetLastError();
  if (pEnvironment != NULL) DestroyEnvironmentBlock(pEnvironment);
  SetLastError(nError);
  return bDone;
}

static void StartClient(ServiceGuard* pService, SessionGuard* pGuard,
                        int64_t nNowMs) {
  HANDLE hToken = NULL;
  pGuard->nNextStartMs = nNowMs + SERVICE_RETRY_MS;
  if (!UserToken(pService, pGuard, &hToken)) return;
  // Someone is logged on to Windows: from now on the logon wait counts,
  // whether or not the window starts.
  pGuard->bWaitCounting = 1;
  PROCESS_INFORMATION pi;
  BOOL bDone = CreateClient(pService, hToken, &pi);
  DWORD nError = GetLastError();
  if (hToken != NULL) CloseHandle(hToken);
  if (!bDone) {
    ServiceLog(pService, "session %lu : fenêtre impossible à lancer (erreur %lu)",
               (unsigned long)pGuard->nSessionId, (unsigned long)nError);
    return;
  }
  CloseHandle(pi.hThread);
  pGuard->hClient = pi.hProcess;
  pGuard->nClientPid = pi.dwProcessId;
  pGuard->bClientEnded = 0;
  pGuard->nLastStartMs = nNowMs;
  pGuard->nStarts++;
  ServiceLog(pService, "session %lu : fenêtre lancée (processus %lu, lancement %d)",
             (unsigned long)pGuard->nSessionId, (unsigned long)pi.dwProcessId,
             pGuard->nStarts);
}

void KeepClientsRunning(ServiceGuard* pService, int64_t nNowMs) {
  for (int i = 0; i < SERVICE_MAX_SESSIONS; i++) {
    SessionGuard* pGuard = &pService->aSessions[i];
    if (pGuard->hClient == NULL && GuardWantsClient(pGuard, nNowMs))
      StartClient(pService, pGuard, nNowMs);
  }
}

// The exit code says nothing (every kind of kill gives 0 under Wine): only
// an end announced over the pipe is a legitimate one.
void OnClientExit(ServiceGuard* pService, SessionGuard* pGuard,
                  int64_t nNowMs) {
  DWORD nPid = pGuard->nClientPid;
  CloseHandle(pGuard->hClient);
  pGuard->hClient = NULL;
  pGuard->nClientPid = 0;
  int nGuard = (int)(pGuard - pService->aSessions);
  // Its connection no longer speaks for the session, even before the pipe
  // reports it broken: its process id may soon be another program's.
  for (int i = 0; i < SERVICE_PIPE_INSTANCES; i++) {
    PipeConnection* pConn = &pService->aPipes[i];
    if (pConn->nGuard != nGuard || pConn->nClientPid != nPid) continue;
    pConn->nGuard = -1;
    pConn->proto.bHelloDone = 0;
  }
  if (pGuard->bClientEnded) {
    ServiceLog(pService, "session %lu : fenêtre finie (processus %lu)",
               (unsigned long)pGuard->nSessionId, (unsigned long)nPid);
    return;
  }
  int64_t nEarliest = pGuard->nLastStartMs + SERVICE_RESTART_GAP_MS;
  pGuard->nNextStartMs = nEarliest > nNowMs ? nEarliest : nNowMs;
  ServiceLog(pService, "session %lu : fenêtre finie sans l'annoncer (processus %lu) : relancée",
             (unsigned long)pGuard->nSessionId, (unsigned long)nPid);
}

// Windows still runs well after the ordinary request: nobody is asked any
// more. InitiateSystemShutdownEx is a service's way on Windows; Wine only
// has it as a stub, and there the forced ExitWindowsEx ends the whole
// prefix, which is how the tests see it.
void ForceShutdown(ServiceGuard* pService) {
  ServiceLog(pService, "arrêt forcé de Windows");
  EnableShutdownPrivilege();
  InitiateSystemShutdownExW(NULL, NULL, 0, TRUE, FALSE,
                            SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_FLAG_PLANNED);
  ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE,
                SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_FLAG_PLANNED);
}
