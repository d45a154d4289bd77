// libFuzzer target over the pipe's frames. The input is one pipe message:
// what decodes encodes back to the same bytes and decodes again to the same
// record; what is refused leaves an empty record; in every session the
// service's one call either hands the request on or gives an error answer
// that itself encodes and decodes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "protocol/pipe_protocol.h"

namespace {

const uint8_t kSentinel = 0xA5;

void Check(bool bHolds, const char* szWhat) {
  if (bHolds) return;
  fprintf(stderr, "check failed: %s\n", szWhat);
  abort();
}

bool TextEnds(const char* szText) {
  return memchr(szText, 0, PROTO_TEXT_SIZE) != nullptr;
}

bool SameMessage(const PipeMessage* pA, const PipeMessage* pB) {
  return pA->nType == pB->nType && pA->nProcessId == pB->nProcessId &&
         strcmp(pA->szUserName, pB->szUserName) == 0 &&
         strcmp(pA->szPassword, pB->szPassword) == 0 &&
         strcmp(pA->szUniversal, pB->szUniversal) == 0 &&
         pA->nEndReason == pB->nEndReason &&
         pA->nLogonCode == pB->nLogonCode && pA->nNextStart == pB->nNextStart &&
         pA->nRelease == pB->nRelease &&
         pA->nPauseSeconds == pB->nPauseSeconds &&
         pA->nPhase == pB->nPhase && pA->bBlink == pB->bBlink &&
         pA->bWarnNow == pB->bWarnNow &&
         pA->nMinutesLeft == pB->nMinutesLeft &&
         pA->nCountdownMs == pB->nCountdownMs &&
         pA->bShutdownNow == pB->bShutdownNow &&
         pA->nMessage == pB->nMessage && pA->nError == pB->nError &&
         pA->nRefusedType == pB->nRefusedType;
}

bool AllZero(const PipeMessage* pMsg) {
  const uint8_t* p = (const uint8_t*)pMsg;
  for (size_t i = 0; i < sizeof *pMsg; i++)
    if (p[i] != 0) return false;
  return true;
}

// A decoded message encodes to the very bytes it came from, not into one
// byte less, and decodes again to itself.
void CheckRoundTrip(const uint8_t* pData, size_t nSize,
                    const PipeMessage* pMsg) {
  Check(TextEnds(pMsg->szUserName) && TextEnds(pMsg->szPassword) &&
            TextEnds(pMsg->szUniversal),
        "decoded texts are terminated");
  uint8_t buf[PROTO_FRAME_MAX];
  size_t nLen = 0;
  Check(ProtoEncode(pMsg, buf, sizeof buf, &nLen) == PROTO_OK,
        "a decoded message encodes");
  Check(nLen == nSize && memcmp(buf, pData, nSize) == 0,
        "to the bytes it was decoded from");
  size_t nShort = 99;
  Check(ProtoEncode(pMsg, buf, nLen - 1, &nShort) == PROTO_ERR_SPACE &&
            nShort == 0,
        "one byte short of room is refused");
  Check(ProtoEncode(pMsg, buf, sizeof buf, &nLen) == PROTO_OK, "again");
  PipeMessage again;
  memset(&again, kSentinel, sizeof again);
  Check(ProtoDecode(buf, nLen, &again) == PROTO_OK &&
            SameMessage(&again, pMsg),
        "the encoded frame decodes to the same message");
}

// The error answer of a refusal names the failure and the frame's type,
// and travels itself.
void CheckErrorAnswer(const uint8_t* pData, size_t nSize, int nResult,
                      const PipeMessage* pAnswer) {
  Check(pAnswer->nType == PROTO_ERROR && pAnswer->nError == nResult &&
            pAnswer->nRefusedType == ProtoFrameType(pData, nSize),
        "the error answer names the failure and the type");
  uint8_t buf[PROTO_FRAME_MAX];
  size_t nLen = 0;
  Check(ProtoEncode(pAnswer, buf, sizeof buf, &nLen) == PROTO_OK,
        "the error answer encodes");
  PipeMessage again;
  Check(ProtoDecode(buf, nLen, &again) == PROTO_OK &&
            SameMessage(&again, pAnswer),
        "and decodes to itself");
}

// In each session the service may be in: a decode failure is refused as
// it is, a decoded request as the order rules say.
void CheckAccept(const uint8_t* pData, size_t nSize, int nDecoded,
                 const PipeMessage* pDecoded) {
  for (int bHello = 0; bHello <= 1; bHello++) {
    for (int nPhase = 0; nPhase <= PROTO_PHASE_LAST; nPhase++) {
      ProtoSession session = {bHello, nPhase};
      PipeMessage request, answer;
      memset(&request, kSentinel, sizeof request);
      memset(&answer, kSentinel, sizeof answer);
      int nResult =
          ProtoAcceptRequest(pData, nSize, &session, &request, &answer);
      int nWant = nDecoded != PROTO_OK
                      ? nDecoded
                      : ProtoCheckOrder(pDecoded->nType, &session);
      Check(nResult == nWant, "decode, then the order rules");
      if (nResult == PROTO_OK) {
        Check(SameMessage(&request, pDecoded), "the request as decoded");
        Check(ProtoDirection(request.nType) == PROTO_TO_SERVICE,
              "only a client's type is accepted");
      } else {
        Check(AllZero(&request), "a refused request is empty");
        CheckErrorAnswer(pData, nSize, nResult, &answer);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  PipeMessage msg;
  memset(&msg, kSentinel, sizeof msg);
  int nResult = ProtoDecode(pData, nSize, &msg);
  Check(nResult >= PROTO_OK && nResult <= PROTO_ERR_TRAILING,
        "a decode result is one of the decode's codes");
  if (nResult == PROTO_OK)
    CheckRoundTrip(pData, nSize, &msg);
  else
    Check(AllZero(&msg), "a refused frame leaves an empty record");
  CheckAccept(pData, nSize, nResult, &msg);
  return 0;
}
