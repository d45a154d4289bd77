// The stand-in for the service's end of the pipe: one instance, overlapped
// calls that a stop interrupts, one connection after another.
#include "support/fake_service.h"

#include <string.h>

#include "common/message_codes.h"

#define FAKE_BUFFER_SIZE 4096  // more than any frame: long answers fit

PipeMessage FakeState(uint8_t nPhase, uint16_t nMinutesLeft,
                      uint16_t nCountdownMs) {
  PipeMessage msg;
  memset(&msg, 0, sizeof msg);
  msg.nType = PROTO_STATE;
  msg.nPhase = nPhase;
  msg.nMinutesLeft = nMinutesLeft;
  msg.nCountdownMs = nCountdownMs;
  return msg;
}

PipeMessage FakeError(uint8_t nError, uint8_t nRefusedType) {
  PipeMessage msg;
  ProtoMakeError(nError, nRefusedType, &msg);
  return msg;
}

std::wstring FakePipeName() {
  static int nMade;
  wchar_t wszName[64];
  _snwprintf(wszName, 64, L"\\\\.\\pipe\\TOLVEK-test-%lu-%d",
             (unsigned long)GetCurrentProcessId(), ++nMade);
  wszName[63] = L'\0';
  return wszName;
}

FakeService::FakeService(const std::wstring& wsPipeName)
    : wsName(wsPipeName), hStop(CreateEventW(NULL, TRUE, FALSE, NULL)) {
  state = FakeState(PROTO_PHASE_WAITING);
  SetLogonResult(MSG_OK);
  SetReleaseResult(PROTO_RELEASE_WRONG);
}

FakeService::~FakeService() {
  Stop();
  CloseHandle(hStop);
}

void FakeService::Start(DWORD nDelayMs) {
  ResetEvent(hStop);
  thread = std::thread([this, nDelayMs] { Serve(nDelayMs); });
}

void FakeService::Stop() {
  SetEvent(hStop);
  if (thread.joinable()) thread.join();
}

void FakeService::SetState(const PipeMessage& newState) {
  std::lock_guard<std::mutex> lock(mutex);
  state = newState;
  bStateOnce = false;
}

void FakeService::SetStateOnce(const PipeMessage& newState) {
  std::lock_guard<std::mutex> lock(mutex);
  state = newState;
  bStateOnce = true;
}

void FakeService::SetLogonResult(uint8_t nCode, uint16_t nNextStart) {
  std::lock_guard<std::mutex> lock(mutex);
  memset(&logonResult, 0, sizeof logonResult);
  logonResult.nType = PROTO_LOGON_RESULT;
  logonResult.nLogonCode = nCode;
  logonResult.nNextStart = nNextStart;
}

void FakeService::SetReleaseResult(uint8_t nRelease, uint16_t nPauseSeconds) {
  std::lock_guard<std::mutex> lock(mutex);
  memset(&releaseResult, 0, sizeof releaseResult);
  releaseResult.nType = PROTO_RELEASE_RESULT;
  releaseResult.nRelease = nRelease;
  releaseResult.nPauseSeconds = nPauseSeconds;
}

std::vector<FakeRequest> FakeService::Requests() {
  std::lock_guard<std::mutex> lock(mutex);
  return requests;
}

std::vector<uint8_t> FakeService::RequestTypes() {
  std::vector<uint8_t> types;
  for (const FakeRequest& request : Requests())
    types.push_back(request.msg.nType);
  return types;
}

int FakeService::Connections() {
  std::lock_guard<std::mutex> lock(mutex);
  return nConnections;
}

bool FakeService::WaitForEnded(int nWanted, DWORD nWaitMs) {
  DWORD nStart = GetTickCount();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (nEnded >= nWanted) return true;
    }
    if (GetTickCount() - nStart > nWaitMs) return false;
    Sleep(10);
  }
}

FakeReply FakeService::DefaultReply(const FakeRequest& request) {
  std::lock_guard<std::mutex> lock(mutex);
  FakeReply reply;
  switch (request.msg.nType) {
    case PROTO_LOGON:
      reply.msg = logonResult;
      break;
    case PROTO_RELEASE:
      reply.msg = releaseResult;
      break;
    default:
      reply.msg = state;
      if (bStateOnce) {
        state.nMessage = MSG_OK;
        state.bWarnNow = 0;
      }
      break;
  }
  if (request.nDecode != PROTO_OK)
    reply.msg = FakeError((uint8_t)request.nDecode, 0);
  return reply;
}

// Waits for the overlapped call to end; false when it failed or the test
// stops the stand-in (the call is then cancelled).
bool FakeService::Wait(HANDLE hPipe, OVERLAPPED* pOv, DWORD* pnBytes) {
  HANDLE ahWait[2] = {pOv->hEvent, hStop};
  if (WaitForMultipleObjects(2, ahWait, FALSE, INFINITE) != WAIT_OBJECT_0) {
    CancelIo(hPipe);
    GetOverlappedResult(hPipe, pOv, pnBytes, TRUE);
    return false;
  }
  return GetOverlappedResult(hPipe, pOv, pnBytes, FALSE) != FALSE;
}

bool FakeService::Send(HANDLE hPipe, OVERLAPPED* pOv, const std::string& sBytes) {
  DWORD nBytes = 0;
  BOOL bStarted = WriteFile(hPipe, sBytes.data(), (DWORD)sBytes.size(), NULL, pOv);
  if (!bStarted && GetLastError() != ERROR_IO_PENDING) return false;
  return Wait(hPipe, pOv, &nBytes);
}

static std::string Encoded(const PipeMessage& msg) {
  uint8_t aBuf[PROTO_FRAME_MAX];
  size_t nLen = 0;
  ProtoEncode(&msg, aBuf, sizeof aBuf, &nLen);
  return std::string((const char*)aBuf, nLen);
}

void FakeService::ServeConnection(HANDLE hPipe, OVERLAPPED* pOv) {
  int nConnection;
  {
    std::lock_guard<std::mutex> lock(mutex);
    nConnection = ++nConnections;
  }
  for (;;) {
    char aBuf[FAKE_BUFFER_SIZE];
    DWORD nBytes = 0;
    BOOL bStarted = ReadFile(hPipe, aBuf, sizeof aBuf, NULL, pOv);
    if (!bStarted && GetLastError() != ERROR_IO_PENDING) return;
    if (!Wait(hPipe, pOv, &nBytes)) return;
    FakeRequest request;
    request.sRaw.assign(aBuf, nBytes);
    request.nDecode = ProtoDecode((const uint8_t*)aBuf, nBytes, &request.msg);
    request.nConnection = nConnection;
    {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(request);
    }
    if (onArrival) onArrival(request);
    FakeReply reply = onRequest ? onRequest(request) : DefaultReply(request);
    switch (reply.nKind) {
      case FakeReply::SILENT:
        continue;
      case FakeReply::HANG_UP:
        return;
      case FakeReply::RAW:
        if (!Send(hPipe, pOv, reply.sRaw)) return;
        break;
      default:
        if (!Send(hPipe, pOv, Encoded(reply.msg))) return;
        if (reply.nKind == FakeReply::ANSWER_HANG_UP) return;
        break;
    }
  }
}

void FakeService::Serve(DWORD nDelayMs) {
  if (WaitForSingleObject(hStop, nDelayMs) == WAIT_OBJECT_0) return;
  OVERLAPPED ov;
  memset(&ov, 0, sizeof ov);
  ov.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
  while (WaitForSingleObject(hStop, 0) != WAIT_OBJECT_0) {
    HANDLE hPipe = CreateNamedPipeW(
        wsName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
        FAKE_BUFFER_SIZE, FAKE_BUFFER_SIZE, 0, NULL);
    if (hPipe == INVALID_HANDLE_VALUE) break;
    DWORD nBytes = 0;
    BOOL bConnected = ConnectNamedPipe(hPipe, &ov);
    DWORD nError = bConnected ? ERROR_PIPE_CONNECTED : GetLastError();
    if (nError == ERROR_PIPE_CONNECTED ||
        (nError == ERROR_IO_PENDING && Wait(hPipe, &ov, &nBytes)))
      ServeConnection(hPipe, &ov);
    DisconnectNamedPipe(hPipe);
    CloseHandle(hPipe);
    std::lock_guard<std::mutex> lock(mutex);
    nEnded++;
  }
  CloseHandle(ov.hEvent);
}
