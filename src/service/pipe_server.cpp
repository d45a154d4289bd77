// The pipe \\.\pipe\TOLVEK: its instances, each request through the
// protocol's one call, and who may speak for a session. The caller's
// process and session come from the pipe, never from a message.
#include "service/service.h"
#include <sddl.h>
#include <string.h>

// The interactive users may read and write, never create an instance
// (FILE_CREATE_PIPE_INSTANCE is left out of their rights); the system may
// do everything. Read: FILE_GENERIC_READ; write: FILE_WRITE_DATA and
// FILE_WRITE_ATTRIBUTES, which the message read mode needs.
#define PIPE_USER_RIGHTS L"0x0012018b"
#define PIPE_SDDL                                              \
  L"D:P(A;;GA;;;SY)(A;;" PIPE_USER_RIGHTS L";;;BA)(A;;" PIPE_USER_RIGHTS \
  L";;;IU)"
#define PIPE_REJECT_REMOTE 0x00000008  // PIPE_REJECT_REMOTE_CLIENTS, Vista on
#define PIPE_CANCEL_WAIT_MS 1000

typedef BOOL(WINAPI* PipeClientIdFn)(HANDLE, PULONG);

static PipeClientIdFn PipeClientFunction(const char* szName) {
  HMODULE hKernel = GetModuleHandleA("kernel32.dll");
  return hKernel ? (PipeClientIdFn)(void*)GetProcAddress(hKernel, szName) : NULL;
}

static HANDLE CreateInstance(ServiceGuard* pService, int bFirst,
                             SECURITY_ATTRIBUTES* pSa) {
  DWORD nOpen = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                (bFirst ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  DWORD nMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT;
  HANDLE hPipe = CreateNamedPipeW(SERVICE_PIPE_NAME, nOpen,
                                  nMode | PIPE_REJECT_REMOTE,
                                  SERVICE_PIPE_INSTANCES, PROTO_FRAME_MAX,
                                  PROTO_READ_SIZE, 0, pSa);
  // XP knows no refusal of remote clients; the rights refuse them there.
  if (hPipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
    hPipe = CreateNamedPipeW(SERVICE_PIPE_NAME, nOpen, nMode,
                             SERVICE_PIPE_INSTANCES, PROTO_FRAME_MAX,
                             PROTO_READ_SIZE, 0, pSa);
  if (hPipe == INVALID_HANDLE_VALUE)
    ServiceLog(pService, "tube : création impossible (erreur %lu)",
               (unsigned long)GetLastError());
  return hPipe;
}

// Waits for the next caller. A caller that came between the creation and
// this call is already connected: its event is set by hand.
static void Listen(PipeConnection* pConn) {
  memset(&pConn->proto, 0, sizeof pConn->proto);
  pConn->nGuard = -1;
  pConn->nClientPid = 0;
  pConn->nSessionId = 0;
  HANDLE hEvent = pConn->ov.hEvent;
  memset(&pConn->ov, 0, sizeof pConn->ov);
  pConn->ov.hEvent = hEvent;
  ResetEvent(hEvent);
  pConn->nState = PIPE_LISTENING;
  if (ConnectNamedPipe(pConn->hPipe, &pConn->ov)) return;
  DWORD nError = GetLastError();
  if (nError == ERROR_NO_DATA) {
    // A caller came and went before this call: make room, listen again.
    DisconnectNamedPipe(pConn->hPipe);
    if (ConnectNamedPipe(pConn->hPipe, &pConn->ov)) return;
    nError = GetLastError();
  }
  if (nError == ERROR_PIPE_CONNECTED) SetEvent(hEvent);
  else if (nError != ERROR_IO_PENDING) pConn->nState = PIPE_FREE;
}

// Ends what is under way on the instance and waits for the next caller.
// Only a read or write still pending is cancelled and waited for (and
// never long): one that failed at once never started.
static void Recycle(PipeConnection* pConn) {
  if (pConn->nState == PIPE_READING || pConn->nState == PIPE_DRAINING ||
      pConn->nState == PIPE_WRITING) {
    DWORD nBytes;
    CancelIo(pConn->hPipe);
    WaitForSingleObject(pConn->ov.hEvent, PIPE_CANCEL_WAIT_MS);
    GetOverlappedResult(pConn->hPipe, &pConn->ov, &nBytes, FALSE);
  }
  DisconnectNamedPipe(pConn->hPipe);
  Listen(pConn);
}

// The same when nothing is pending: the last read or write has completed,
// or failed at once and so never started.
static void RecycleIdle(PipeConnection* pConn) {
  pConn->nState = PIPE_FREE;
  Recycle(pConn);
}

int OpenPipes(ServiceGuard* pService) {
  PSECURITY_DESCRIPTOR pSd = NULL;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          PIPE_SDDL, SDDL_REVISION_1, &pSd, NULL)) {
    ServiceLog(pService, "tube : droits illisibles (erreur %lu)",
               (unsigned long)GetLastError());
    return 0;
  }
  SECURITY_ATTRIBUTES sa = {sizeof sa, pSd, FALSE};
  int bReady = 1;
  for (int i = 0; i < SERVICE_PIPE_INSTANCES && bReady; i++) {
    PipeConnection* pConn = &pService->aPipes[i];
    pConn->hPipe = CreateInstance(pService, i == 0, &sa);
    pConn->ov.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
    bReady = pConn->hPipe != INVALID_HANDLE_VALUE && pConn->ov.hEvent != NULL;
    if (bReady) Listen(pConn);
  }
  LocalFree(pSd);
  if (!bReady) ClosePipes(pService);
  pService->bPipesReady = bReady;
  if (bReady) ServiceLog(pService, "tube : prêt");
  return bReady;
}

void ClosePipes(ServiceGuard* pService) {
  for (int i = 0; i < SERVICE_PIPE_INSTANCES; i++) {
    PipeConnection* pConn = &pService->aPipes[i];
    if (pConn->hPipe != NULL && pConn->hPipe != INVALID_HANDLE_VALUE) {
      // Whatever is pending (a connect, a read) ends before its record goes.
      if (pConn->nState != PIPE_FREE && CancelIo(pConn->hPipe))
        WaitForSingleObject(pConn->ov.hEvent, PIPE_CANCEL_WAIT_MS);
      DisconnectNamedPipe(pConn->hPipe);
      CloseHandle(pConn->hPipe);
    }
    if (pConn->ov.hEvent != NULL) CloseHandle(pConn->ov.hEvent);
    memset(pConn, 0, sizeof *pConn);
  }
  pService->bPipesReady = 0;
}

// Reads the next message in nState: PIPE_READING for a request,
// PIPE_DRAINING for the rest of one too long for any frame, read and
// thrown away before its one answer goes.
static void StartRead(PipeConnection* pConn, int nState) {
  pConn->nState = nState;
  ResetEvent(pConn->ov.hEvent);
  if (ReadFile(pConn->hPipe, pConn->aIn, sizeof pConn->aIn, NULL, &pConn->ov))
    return;
  DWORD nError = GetLastError();
  if (nError != ERROR_IO_PENDING && nError != ERROR_MORE_DATA)
    RecycleIdle(pConn);
}

static void StartWrite(PipeConnection* pConn) {
  pConn->nState = PIPE_WRITING;
  ResetEvent(pConn->ov.hEvent);
  if (WriteFile(pConn->hPipe, pConn->aOut, pConn->nOut, NULL, &pConn->ov))
    return;
  if (GetLastError() != ERROR_IO_PENDING) RecycleIdle(pConn);
}

static void OnConnected(PipeConnection* pConn) {
  static PipeClientIdFn pfnClientPid, pfnClientSession;
  static int bLooked;
  if (!bLooked) {
    // Vista and later; on XP the HELLO's process id is all there is.
    pfnClientPid = PipeClientFunction("GetNamedPipeClientProcessId");
    pfnClientSession = PipeClientFunction("GetNamedPipeClientSessionId");
    bLooked = 1;
  }
  ULONG nPid = 0, nSession = 0;
  if (pfnClientPid != NULL) pfnClientPid(pConn->hPipe, &nPid);
  if (pfnClientSession == NULL || !pfnClientSession(pConn->hPipe, &nSession)) {
    DWORD nFromPid = 0;
    if (nPid != 0 && ProcessIdToSessionId(nPid, &nFromPid)) nSession = nFromPid;
  }
  pConn->nClientPid = nPid;
  pConn->nSessionId = nSession;
  pConn->nLastMs = ServiceNowMs();
  StartRead(pConn, PIPE_READING);
}

static int GuardOfSession(ServiceGuard* pService, DWORD nSessionId) {
  for (int i = 0; i < SERVICE_MAX_SESSIONS; i++)
    if (pService->aSessions[i].bInUse &&
        pService->aSessions[i].nSessionId == nSessionId)
      return i;
  return -1;
}

// A session speaks through the one window the service started there, on
// one connection at a time; a window that lies about its process id, or
// any other program, is refused.
static void OnHello(ServiceGuard* pService, PipeConnection* pConn,
                    const PipeMessage* pRequest, PipeMessage* pAnswer) {
  if (pConn->nClientPid == 0) pConn->nClientPid = pRequest->nProcessId;
  if (pRequest->nProcessId != pConn->nClientPid) {
    ProtoMakeError(PROTO_ERR_VALUE, PROTO_HELLO, pAnswer);
    ServiceLog(pService, "tube : HELLO refusé, processus %lu se dit %lu",
               (unsigned long)pConn->nClientPid,
               (unsigned long)pRequest->nProcessId);
    return;
  }
  int nGuard = GuardOfSession(pService, pConn->nSessionId);
  int bTaken = 0;
  for (int i = 0; i < SERVICE_PIPE_INSTANCES; i++)
    if (pService->aPipes[i].nGuard == nGuard && &pService->aPipes[i] != pConn)
      bTaken = 1;
  if (nGuard < 0 || bTaken ||
      pService->aSessions[nGuard].nClientPid != pConn->nClientPid) {
    ProtoMakeError(PROTO_ERR_HELLO_AGAIN, PROTO_HELLO, pAnswer);
    ServiceLog(pService, "tube : HELLO refusé au processus %lu, session %lu",
               (unsigned long)pConn->nClientPid,
               (unsigned long)pConn->nSessionId);
    return;
  }
  pConn->proto.bHelloDone = 1;
  pConn->nGuard = nGuard;
  GuardState(&pService->aSessions[nGuard], ServiceNowMs(), pAnswer);
}

static void Dispatch(ServiceGuard* pService, PipeConnection* pConn,
                     const PipeMessage* pRequest, PipeMessage* pAnswer) {
  if (pRequest->nType == PROTO_HELLO) {
    OnHello(pService, pConn, pRequest, pAnswer);
    return;
  }
  SessionGuard* pGuard = &pService->aSessions[pConn->nGuard];
  int64_t nNowMs = ServiceNowMs();
  switch (pRequest->nType) {
    case PROTO_LOGON:
      GuardLogon(pGuard, pService->szIniPath, pRequest, ServiceCalendarNow(),
                 nNowMs, pAnswer);
      ServiceLog(pService, "session %lu : connexion de \"%s\", résultat %u",
                 (unsigned long)pGuard->nSessionId, pRequest->szUserName,
                 (unsigned)pAnswer->nLogonCode);
      break;
    case PROTO_RELEASE:
      GuardRelease(pGuard, pService->szIniPath, pRequest, nNowMs, pAnswer);
      ServiceLog(pService, "session %lu : libération, résultat %u (pause %u s)",
                 (unsigned long)pGuard->nSessionId, (unsigned)pAnswer->nRelease,
                 (unsigned)pAnswer->nPauseSeconds);
      break;
    case PROTO_END:
      if (GuardClientEnd(pGuard, pRequest->nEndReason, nNowMs, pAnswer) !=
          PROTO_OK)
        ProtoMakeError(PROTO_ERR_PHASE, PROTO_END, pAnswer);
      else
        ServiceLog(pService, "session %lu : la fenêtre finit (raison %u)",
                   (unsigned long)pGuard->nSessionId,
                   (unsigned)pRequest->nEndReason);
      break;
    default:  // PROTO_STATE_QUERY
      GuardState(pGuard, nNowMs, pAnswer);
      break;
  }
}

// One pipe message of nLen bytes: one answer, and on a refusal nothing
// else changes.
static void OnMessage(ServiceGuard* pService, PipeConnection* pConn,
                      size_t nLen) {
  pConn->nLastMs = ServiceNowMs();
  ProtoSession session = pConn->proto;
  session.nPhase = pConn->nGuard >= 0
                       ? pService->aSessions[pConn->nGuard].nPhase
                       : PROTO_PHASE_WAITING;
  PipeMessage request, answer;
  if (ProtoAcceptRequest(pConn->aIn, nLen, &session, &request, &answer) ==
      PROTO_OK)
    Dispatch(pService, pConn, &request, &answer);
  size_t nOut = 0;
  if (ProtoEncode(&answer, pConn->aOut, sizeof pConn->aOut, &nOut) != PROTO_OK) {
    ProtoMakeError(PROTO_ERR_VALUE, request.nType, &answer);
    ProtoEncode(&answer, pConn->aOut, sizeof pConn->aOut, &nOut);
  }
  pConn->nOut = (DWORD)nOut;
}

void OnPipeEvent(ServiceGuard* pService, PipeConnection* pConn) {
  DWORD nBytes = 0;
  BOOL bDone = GetOverlappedResult(pConn->hPipe, &pConn->ov, &nBytes, FALSE);
  DWORD nError = bDone ? ERROR_SUCCESS : GetLastError();
  if (nError == ERROR_IO_INCOMPLETE) return;
  switch (pConn->nState) {
    case PIPE_LISTENING:
      if (bDone || nError == ERROR_PIPE_CONNECTED) OnConnected(pConn);
      else RecycleIdle(pConn);
      break;
    case PIPE_READING:
      if (bDone) {
        OnMessage(pService, pConn, nBytes);
        StartWrite(pConn);
      } else if (nError == ERROR_MORE_DATA) {
        // Longer than any frame: refused with the full buffer's length.
        OnMessage(pService, pConn, sizeof pConn->aIn);
        StartRead(pConn, PIPE_DRAINING);
      } else {
        RecycleIdle(pConn);
      }
      break;
    case PIPE_DRAINING:
      if (bDone) StartWrite(pConn);
      else if (nError == ERROR_MORE_DATA) StartRead(pConn, PIPE_DRAINING);
      else RecycleIdle(pConn);
      break;
    case PIPE_WRITING:
      if (bDone) StartRead(pConn, PIPE_READING);
      else RecycleIdle(pConn);
      break;
  }
}

// A caller that never said HELLO must not keep an instance from the
// window; an instance that could not listen tries again.
void ClosePipeIdlers(ServiceGuard* pService, int64_t nNowMs) {
  for (int i = 0; i < SERVICE_PIPE_INSTANCES; i++) {
    PipeConnection* pConn = &pService->aPipes[i];
    if (pConn->nState == PIPE_FREE && pService->bPipesReady)
      Recycle(pConn);
    else if (pConn->nState == PIPE_READING && !pConn->proto.bHelloDone &&
             nNowMs - pConn->nLastMs > SERVICE_HELLO_IDLE_MS)
      Recycle(pConn);
  }
}

void UnbindSession(ServiceGuard* pService, int nGuard) {
  for (int i = 0; i < SERVICE_PIPE_INSTANCES; i++)
    if (pService->aPipes[i].nGuard == nGuard) Recycle(&pService->aPipes[i]);
}
