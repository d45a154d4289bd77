// The service's one worker thread: it waits on the stop and session-change
// events, the windows' processes and the pipe's instances, and ticks the
// session clocks once a second. Nothing else touches the records.
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>
#include "service/service.h"
#include "profile/profile.h"

#define WAIT_FIXED 2  // the stop and the session-change events come first
#define WAIT_FAILED_PAUSE_MS 100

int64_t ServiceNowMs(void) {
  // GetTickCount wraps after 49 days; its steps are added up instead.
  static DWORD nLast;
  static int64_t nTotal = 1;
  static int bStarted;
  DWORD nTick = GetTickCount();
  if (bStarted) nTotal += (DWORD)(nTick - nLast);
  bStarted = 1;
  nLast = nTick;
  return nTotal;
}

int32_t ServiceCalendarNow(void) { return (int32_t)time(NULL); }

// tolvek.exe beside the service, unless another window was named.
static void ChooseClient(ServiceGuard* pService, const WCHAR* wszClientExe) {
  WCHAR* wszTarget = pService->wszClientExe;
  if (wszClientExe != NULL && wszClientExe[0] != L'\0') {
    wcsncpy(wszTarget, wszClientExe, SERVICE_EXE_PATH_SIZE - 1);
    return;
  }
  DWORD nLen = GetModuleFileNameW(NULL, wszTarget, SERVICE_EXE_PATH_SIZE);
  if (nLen == 0 || nLen >= SERVICE_EXE_PATH_SIZE) {
    wszTarget[0] = L'\0';
    return;
  }
  WCHAR* pSlash = wcsrchr(wszTarget, L'\\');
  size_t nKeep = pSlash != NULL ? (size_t)(pSlash - wszTarget + 1) : 0;
  if (nKeep + wcslen(SERVICE_CLIENT_EXE) >= SERVICE_EXE_PATH_SIZE) {
    wszTarget[0] = L'\0';
    return;
  }
  wcscpy(wszTarget + nKeep, SERVICE_CLIENT_EXE);
}

int InitServiceGuard(ServiceGuard* pService, const WCHAR* wszClientExe,
                     int bConsole) {
  memset(pService, 0, sizeof *pService);
  pService->bConsole = bConsole;
  InitializeCriticalSection(&pService->csNotes);
  pService->hStop = CreateEventW(NULL, TRUE, FALSE, NULL);
  pService->hSessionChange = CreateEventW(NULL, FALSE, FALSE, NULL);
  if (pService->hStop == NULL || pService->hSessionChange == NULL) return 0;
  int bFolder = FindDataFolder(pService);
  ServiceLog(pService, "service démarré (%s)",
             bConsole ? "processus ordinaire" : "service");
  // The day is reckoned with the zone recorded at the installation, not
  // with the one a standard user may set since.
  if (HoldRecordedTimeZone())
    ServiceLog(pService, "fuseau horaire : celui de l'installation");
  else
    ServiceLog(pService, "fuseau horaire : aucun enregistré, celui de Windows");
  if (!bFolder) {
    ServiceLog(pService, "dossier des données introuvable : rien n'est lisible");
  } else {
    SecureDataFolder(pService);
    if (!ProfileWriteFits(pService->szIniPath))
      ServiceLog(pService, "chemin trop long pour écrire %s", pService->szIniPath);
  }
  ChooseClient(pService, wszClientExe);
  ServiceLog(pService, "fenêtre : %ls", pService->wszClientExe);
  OpenPipes(pService);
  int64_t nNowMs = ServiceNowMs();
  pService->nNextTickMs = nNowMs + SERVICE_TICK_MS;
  FindSessions(pService, nNowMs);
  KeepClientsRunning(pService, nNowMs);
  pService->nNextRetryMs = nNowMs + SERVICE_RETRY_MS;
  return 1;
}

void NoteSessionChange(ServiceGuard* pService, DWORD nEvent, DWORD nSessionId) {
  if (nEvent == WTS_SESSION_LOGOFF) {
    EnterCriticalSection(&pService->csNotes);
    if (pService->nLoggedOff < SERVICE_MAX_SESSIONS)
      pService->anLoggedOff[pService->nLoggedOff++] = nSessionId;
    LeaveCriticalSection(&pService->csNotes);
  }
  SetEvent(pService->hSessionChange);
}

// A second of every session's clock, and what it makes due: a window that
// never confirmed the request is replaced, a force carried out.
static void Tick(ServiceGuard* pService, int64_t nNowMs) {
  int32_t tNow = ServiceCalendarNow();
  int bForce = 0;
  for (int i = 0; i < SERVICE_MAX_SESSIONS; i++) {
    SessionGuard* pGuard = &pService->aSessions[i];
    if (!pGuard->bInUse) continue;
    int nPhase = pGuard->nPhase;
    TickSessionGuard(pGuard, pService->szIniPath, tNow, nNowMs);
    if (pGuard->nPhase != nPhase)
      ServiceLog(pService, "session %lu : %s", (unsigned long)pGuard->nSessionId,
                 SessionPhaseName(pGuard->nPhase));
    if (GuardConfirmOverdue(pGuard, nNowMs)) {
      ServiceLog(pService, "session %lu : demande d'arrêt non confirmée : nouvelle fenêtre",
                 (unsigned long)pGuard->nSessionId);
      StopClient(pGuard);
      pGuard->nNextStartMs = nNowMs;
    }
    if (GuardForceDue(pGuard, nNowMs)) bForce = 1;
  }
  ClosePipeIdlers(pService, nNowMs);
  if (bForce) ForceShutdown(pService);
}

// Milliseconds until the next thing the clock makes due.
static DWORD WaitLength(const ServiceGuard* pService, int64_t nNowMs) {
  int64_t nNext = pService->nNextTickMs;
  if (pService->nNextRetryMs < nNext) nNext = pService->nNextRetryMs;
  for (int i = 0; i < SERVICE_MAX_SESSIONS; i++) {
    const SessionGuard* pGuard = &pService->aSessions[i];
    if (pGuard->bInUse && pGuard->hClient == NULL &&
        GuardWantsClient(pGuard, pGuard->nNextStartMs) &&
        pGuard->nNextStartMs < nNext)
      nNext = pGuard->nNextStartMs;
  }
  return nNext > nNowMs ? (DWORD)(nNext - nNowMs) : 0;
}

// What the worker waits on, and which record each handle belongs to. The
// windows' processes come before the pipes, and the pipes start at another
// instance each time, so that a caller who floods the pipe delays nobody.
struct WaitSet {
  HANDLE ah[MAXIMUM_WAIT_OBJECTS];
  SessionGuard* apGuard[MAXIMUM_WAIT_OBJECTS];
  PipeConnection* apConn[MAXIMUM_WAIT_OBJECTS];
  DWORD n;
};

static void FillWaitSet(ServiceGuard* pService, WaitSet* pSet, int nRotate) {
  memset(pSet, 0, sizeof *pSet);
  pSet->ah[pSet->n++] = pService->hStop;
  pSet->ah[pSet->n++] = pService->hSessionChange;
  for (int i = 0; i < SERVICE_MAX_SESSIONS; i++) {
    SessionGuard* pGuard = &pService->aSessions[i];
    if (!pGuard->bInUse || pGuard->hClient == NULL) continue;
    pSet->apGuard[pSet->n] = pGuard;
    pSet->ah[pSet->n++] = pGuard->hClient;
  }
  for (int k = 0; k < SERVICE_PIPE_INSTANCES; k++) {
    PipeConnection* pConn = &pService->aPipes[(k + nRotate) % SERVICE_PIPE_INSTANCES];
    if (pConn->nState == PIPE_FREE || pConn->ov.hEvent == NULL) continue;
    pSet->apConn[pSet->n] = pConn;
    pSet->ah[pSet->n++] = pConn->ov.hEvent;
  }
}

void RunServiceLoop(ServiceGuard* pService) {
  WaitSet set;
  for (int nRotate = 0;; nRotate = (nRotate + 1) % SERVICE_PIPE_INSTANCES) {
    FillWaitSet(pService, &set, nRotate);
    DWORD nWait = WaitLength(pService, ServiceNowMs());
    DWORD nResult = WaitForMultipleObjects(set.n, set.ah, FALSE, nWait);
    int64_t nNowMs = ServiceNowMs();
    if (nResult == WAIT_FAILED) {
      // A handle closed under the wait: the next turn builds the set anew.
      ServiceLog(pService, "attente impossible (erreur %lu)",
                 (unsigned long)GetLastError());
      Sleep(WAIT_FAILED_PAUSE_MS);
      continue;
    }
    DWORD nIndex = nResult - WAIT_OBJECT_0;
    if (nIndex == 0) break;
    if (nIndex == 1) FindSessions(pService, nNowMs);
    if (nIndex >= WAIT_FIXED && nIndex < set.n) {
      if (set.apGuard[nIndex] != NULL)
        OnClientExit(pService, set.apGuard[nIndex], nNowMs);
      else
        OnPipeEvent(pService, set.apConn[nIndex]);
    }
    if (nNowMs >= pService->nNextTickMs) {
      Tick(pService, nNowMs);
      // Like a window timer's, late ticks merge rather than pile up.
      pService->nNextTickMs += SERVICE_TICK_MS;
      if (pService->nNextTickMs <= nNowMs)
        pService->nNextTickMs = nNowMs + SERVICE_TICK_MS;
    }
    if (nNowMs >= pService->nNextRetryMs) {
      FindSessions(pService, nNowMs);
      if (!pService->bPipesReady) OpenPipes(pService);
      pService->nNextRetryMs = nNowMs + SERVICE_RETRY_MS;
    }
    KeepClientsRunning(pService, nNowMs);
  }
}

// The stop: the minutes of every session so far go to the file, the
// windows go; a new start guards every session from its logon window.
void FreeServiceGuard(ServiceGuard* pService) {
  for (int i = 0; i < SERVICE_MAX_SESSIONS; i++) {
    SessionGuard* pGuard = &pService->aSessions[i];
    StopClient(pGuard);
    EndSessionGuard(pGuard, pService->szIniPath);
  }
  ClosePipes(pService);
  ServiceLog(pService, "service arrêté");
  if (pService->hStop != NULL) CloseHandle(pService->hStop);
  if (pService->hSessionChange != NULL) CloseHandle(pService->hSessionChange);
  DeleteCriticalSection(&pService->csNotes);
}
