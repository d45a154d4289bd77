// The window's end of the service's pipe: the connection with its checks
// (message mode, the server's process against the service's), bounded
// writes and reads with a time limit, and the connection made again after
// a break.
#include "client/pipe_link.h"

#include <string.h>
#include <wchar.h>

#define WIDE_TEXT(x) L##x
#define WIDEN(x) WIDE_TEXT(x)

typedef BOOL(WINAPI* PipeServerPidFn)(HANDLE, PULONG);

DWORD ServiceProcessId(void) {
  DWORD nPid = 0;
  SC_HANDLE hManager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
  if (hManager == NULL) return 0;
  SC_HANDLE hService =
      OpenServiceW(hManager, LINK_SERVICE_NAME, SERVICE_QUERY_STATUS);
  if (hService != NULL) {
    SERVICE_STATUS_PROCESS status;
    DWORD nNeeded = 0;
    if (QueryServiceStatusEx(hService, SC_STATUS_PROCESS_INFO,
                             (LPBYTE)&status, sizeof status, &nNeeded) &&
        status.dwCurrentState == SERVICE_RUNNING)
      nPid = status.dwProcessId;
    CloseServiceHandle(hService);
  }
  CloseServiceHandle(hManager);
  return nPid;
}

int LinkInit(PipeLink* pLink, const WCHAR* wszPipeName,
             ServicePidSource pfnServicePid) {
  memset(pLink, 0, sizeof *pLink);
  pLink->hPipe = INVALID_HANDLE_VALUE;
  if (wszPipeName == NULL) wszPipeName = WIDEN(PROTO_PIPE_NAME);
  if (wcslen(wszPipeName) >= LINK_PIPE_NAME_SIZE) return 0;
  wcscpy(pLink->wszPipeName, wszPipeName);
  pLink->pfnServicePid = pfnServicePid ? pfnServicePid : ServiceProcessId;
  pLink->ov.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
  return pLink->ov.hEvent != NULL;
}

static void ClosePipe(PipeLink* pLink) {
  if (pLink->hPipe == INVALID_HANDLE_VALUE) return;
  CloseHandle(pLink->hPipe);
  pLink->hPipe = INVALID_HANDLE_VALUE;
}

void LinkFree(PipeLink* pLink) {
  ClosePipe(pLink);
  if (pLink->ov.hEvent != NULL) CloseHandle(pLink->ov.hEvent);
  pLink->ov.hEvent = NULL;
}

int LinkLost(int nResult) {
  return nResult == LINK_NO_PIPE || nResult == LINK_NOT_SERVICE ||
         nResult == LINK_UNWELCOME;
}

// Opens the pipe, waiting a little for a service that is not listening
// yet or whose instances are all busy. Identification only: a server
// may learn who calls, never act as the caller.
static int OpenPipe(PipeLink* pLink) {
  DWORD nStart = GetTickCount();
  for (;;) {
    pLink->hPipe = CreateFileW(
        pLink->wszPipeName, GENERIC_READ | GENERIC_WRITE, 0, NULL,
        OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
        NULL);
    if (pLink->hPipe != INVALID_HANDLE_VALUE) return LINK_OK;
    DWORD nError = GetLastError();
    DWORD nSpent = GetTickCount() - nStart;
    if (nSpent >= LINK_CONNECT_MS) return LINK_NO_PIPE;
    if (nError == ERROR_PIPE_BUSY)
      WaitNamedPipeW(pLink->wszPipeName, LINK_CONNECT_MS - nSpent);
    else if (nError == ERROR_FILE_NOT_FOUND)
      Sleep(LINK_RETRY_MS);
    else
      return LINK_NO_PIPE;
  }
}

// A pipe that a user created before the service would otherwise hear the
// password. Before Vista there is no asking a pipe for its server: the
// service must then at least be running.
static int ServedByService(PipeLink* pLink) {
  static PipeServerPidFn pfnServerPid;
  static int bLooked;
  if (!bLooked) {
    HMODULE hKernel = GetModuleHandleA("kernel32.dll");
    if (hKernel != NULL)
      pfnServerPid = (PipeServerPidFn)(void*)GetProcAddress(
          hKernel, "GetNamedPipeServerProcessId");
    bLooked = 1;
  }
  DWORD nService = pLink->pfnServicePid();
  if (nService == 0) return 0;
  if (pfnServerPid == NULL) return 1;
  ULONG nServer = 0;
  return pfnServerPid(pLink->hPipe, &nServer) && nServer == nService;
}

// Waits for the overlapped call just started (bStarted its return) to end,
// at most LINK_ANSWER_MS: ERROR_SUCCESS with *pnBytes, the call's error
// (ERROR_MORE_DATA: the message goes on), or WAIT_TIMEOUT, the call
// cancelled.
static DWORD Complete(PipeLink* pLink, BOOL bStarted, DWORD* pnBytes) {
  *pnBytes = 0;
  if (!bStarted) {
    DWORD nError = GetLastError();
    if (nError != ERROR_IO_PENDING && nError != ERROR_MORE_DATA) return nError;
  }
  if (WaitForSingleObject(pLink->ov.hEvent, LINK_ANSWER_MS) != WAIT_OBJECT_0) {
    CancelIo(pLink->hPipe);
    GetOverlappedResult(pLink->hPipe, &pLink->ov, pnBytes, TRUE);
    return WAIT_TIMEOUT;
  }
  if (GetOverlappedResult(pLink->hPipe, &pLink->ov, pnBytes, FALSE))
    return ERROR_SUCCESS;
  return GetLastError();
}

static DWORD ReadPart(PipeLink* pLink, DWORD* pnBytes) {
  BOOL bStarted =
      ReadFile(pLink->hPipe, pLink->aIn, sizeof pLink->aIn, NULL, &pLink->ov);
  return Complete(pLink, bStarted, pnBytes);
}

// Reads one whole pipe message into aIn: its length, or -1 when the pipe
// failed. A message longer than the buffer is read to its end and given
// the buffer's length, which no frame has.
static int ReadMessage(PipeLink* pLink) {
  DWORD nBytes = 0;
  DWORD nError = ReadPart(pLink, &nBytes);
  if (nError == ERROR_SUCCESS) return (int)nBytes;
  while (nError == ERROR_MORE_DATA) {
    nError = ReadPart(pLink, &nBytes);
    if (nError == ERROR_SUCCESS) return (int)sizeof pLink->aIn;
  }
  return -1;
}

// The request written, its answer read and checked. *pbDelivered says
// whether the service may have seen the request.
static int Exchange(PipeLink* pLink, const PipeMessage* pRequest,
                    PipeMessage* pAnswer, int* pbDelivered) {
  *pbDelivered = 0;
  memset(pAnswer, 0, sizeof *pAnswer);
  size_t nLen = 0;
  if (ProtoEncode(pRequest, pLink->aOut, sizeof pLink->aOut, &nLen) != PROTO_OK)
    return LINK_BAD_ANSWER;
  DWORD nBytes = 0;
  BOOL bStarted =
      WriteFile(pLink->hPipe, pLink->aOut, (DWORD)nLen, NULL, &pLink->ov);
  DWORD nError = Complete(pLink, bStarted, &nBytes);
  if (nError != ERROR_SUCCESS || nBytes != nLen) {
    *pbDelivered = nError == WAIT_TIMEOUT;
    ClosePipe(pLink);
    return LINK_BROKEN;
  }
  *pbDelivered = 1;
  int nGot = ReadMessage(pLink);
  if (nGot < 0) {
    ClosePipe(pLink);
    return LINK_BROKEN;
  }
  if (ProtoDecode(pLink->aIn, (size_t)nGot, pAnswer) != PROTO_OK)
    return LINK_BAD_ANSWER;
  if (pAnswer->nType == PROTO_ERROR) return LINK_REFUSED;
  if (pAnswer->nType != ProtoAnswerType(pRequest->nType)) {
    memset(pAnswer, 0, sizeof *pAnswer);
    return LINK_BAD_ANSWER;
  }
  return LINK_OK;
}

int LinkConnect(PipeLink* pLink, PipeMessage* pState) {
  memset(pState, 0, sizeof *pState);
  ClosePipe(pLink);
  int nResult = OpenPipe(pLink);
  if (nResult != LINK_OK) return nResult;
  DWORD nMode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pLink->hPipe, &nMode, NULL, NULL)) {
    ClosePipe(pLink);
    return LINK_BROKEN;
  }
  if (!ServedByService(pLink)) {
    ClosePipe(pLink);
    return LINK_NOT_SERVICE;
  }
  PipeMessage hello;
  memset(&hello, 0, sizeof hello);
  hello.nType = PROTO_HELLO;
  hello.nProcessId = GetCurrentProcessId();
  int bDelivered;
  nResult = Exchange(pLink, &hello, pState, &bDelivered);
  if (nResult == LINK_REFUSED) nResult = LINK_UNWELCOME;
  if (nResult != LINK_OK) {
    ClosePipe(pLink);
    memset(pState, 0, sizeof *pState);
  }
  return nResult;
}

int LinkAsk(PipeLink* pLink, const PipeMessage* pRequest,
            PipeMessage* pAnswer) {
  for (int nTry = 0;; nTry++) {
    if (pLink->hPipe == INVALID_HANDLE_VALUE) {
      int nResult = LinkConnect(pLink, pAnswer);
      if (nResult != LINK_OK) return nResult;
    }
    int bDelivered;
    int nResult = Exchange(pLink, pRequest, pAnswer, &bDelivered);
    if (nResult != LINK_BROKEN || bDelivered || nTry > 0) return nResult;
  }
}
