// The test programs' end of the service's pipe.
#include "service/pipe_link.h"

// The pause between two tries at opening the pipe, in milliseconds.
#define OPEN_RETRY_MS 50

HANDLE OpenServicePipe(DWORD nWaitMs) {
  DWORD nStart = GetTickCount();
  for (;;) {
    HANDLE hPipe = CreateFileA(PROTO_PIPE_NAME, GENERIC_READ | GENERIC_WRITE,
                               0, NULL, OPEN_EXISTING, 0, NULL);
    if (hPipe != INVALID_HANDLE_VALUE) {
      // A client's end opens in byte read mode. Without this switch one read could return part of
      // an answer or run two together.
      DWORD nMode = PIPE_READMODE_MESSAGE;
      if (SetNamedPipeHandleState(hPipe, &nMode, NULL, NULL)) return hPipe;
      CloseHandle(hPipe);
    }
    // Checked after the try, so a wait of 0 still tries once. The unsigned difference stays right
    // when the tick count wraps.
    if (GetTickCount() - nStart >= nWaitMs) return INVALID_HANDLE_VALUE;
    Sleep(OPEN_RETRY_MS);
  }
}

int PipeRoundTrip(HANDLE hPipe, const uint8_t* pIn, size_t nLen,
                  uint8_t* pOut, size_t nOutSize) {
  DWORD nDone = 0;
  if (!WriteFile(hPipe, pIn, (DWORD)nLen, &nDone, NULL) || nDone != nLen)
    return -1;
  // An answer longer than nOutSize makes the read fail, so it gives -1, not a cut-off frame.
  if (!ReadFile(hPipe, pOut, (DWORD)nOutSize, &nDone, NULL)) return -1;
  return (int)nDone;
}

int EncodeFrame(const PipeMessage* pMsg, uint8_t* pBuf, size_t* pLen) {
  return ProtoEncode(pMsg, pBuf, PROTO_FRAME_MAX, pLen);
}

int PipeAsk(HANDLE hPipe, const PipeMessage* pRequest, PipeMessage* pAnswer) {
  uint8_t aIn[PROTO_FRAME_MAX], aOut[PROTO_READ_SIZE];
  size_t nLen = 0;
  // A request that does not encode also gives -1, before anything is sent.
  if (EncodeFrame(pRequest, aIn, &nLen) != PROTO_OK) return -1;
  int nGot = PipeRoundTrip(hPipe, aIn, nLen, aOut, sizeof aOut);
  if (nGot < 0) return -1;
  return ProtoDecode(aOut, (size_t)nGot, pAnswer);
}
