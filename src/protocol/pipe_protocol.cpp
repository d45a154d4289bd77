// Encoding, decoding and order rules of the pipe's frames. Both directions
// of the payload go through one walk over each type's fields, so that the
// writer and the reader cannot drift apart.
#include "protocol/pipe_protocol.h"

#include <string.h>

#include "common/message_codes.h"

namespace {

// One pass over a payload: reading pIn, or writing pOut, from nAt to nEnd.
// The first failure sticks and ends the pass.
struct FieldCoder {
  int bWrite;
  const uint8_t* pIn;
  uint8_t* pOut;
  size_t nAt;
  size_t nEnd;
  int nResult;
};

// Whether nBytes more fit; else the pass fails: a read finds the payload
// ending inside a field, a write a full buffer.
int HasRoom(FieldCoder* pCoder, size_t nBytes) {
  if (pCoder->nResult != PROTO_OK) return 0;
  if (pCoder->nEnd - pCoder->nAt >= nBytes) return 1;
  pCoder->nResult = pCoder->bWrite ? PROTO_ERR_SPACE : PROTO_ERR_FIELD;
  return 0;
}

void CodeUint(FieldCoder* pCoder, uint32_t* pValue, int nBytes) {
  if (!HasRoom(pCoder, (size_t)nBytes)) return;
  if (pCoder->bWrite) {
    for (int i = 0; i < nBytes; i++)
      pCoder->pOut[pCoder->nAt + i] = (uint8_t)(*pValue >> (8 * i));
  } else {
    uint32_t nValue = 0;
    for (int i = nBytes - 1; i >= 0; i--)
      nValue = (nValue << 8) | pCoder->pIn[pCoder->nAt + i];
    *pValue = nValue;
  }
  pCoder->nAt += (size_t)nBytes;
}

void CodeU8(FieldCoder* pCoder, uint8_t* pValue) {
  uint32_t nValue = *pValue;
  CodeUint(pCoder, &nValue, 1);
  *pValue = (uint8_t)nValue;
}

void CodeU16(FieldCoder* pCoder, uint16_t* pValue) {
  uint32_t nValue = *pValue;
  CodeUint(pCoder, &nValue, 2);
  *pValue = (uint16_t)nValue;
}

// A write takes a text already known to fit (TextFits); a read refuses a
// length over PROTO_TEXT_MAX and a NUL, and terminates what it copies.
void CodeText(FieldCoder* pCoder, char* szText) {
  uint8_t nLen = pCoder->bWrite ? (uint8_t)strlen(szText) : 0;
  CodeU8(pCoder, &nLen);
  if (pCoder->nResult == PROTO_OK && !pCoder->bWrite &&
      nLen > PROTO_TEXT_MAX)
    pCoder->nResult = PROTO_ERR_VALUE;
  if (!HasRoom(pCoder, nLen)) return;
  if (pCoder->bWrite) {
    memcpy(pCoder->pOut + pCoder->nAt, szText, nLen);
  } else {
    const uint8_t* pText = pCoder->pIn + pCoder->nAt;
    if (memchr(pText, 0, nLen) != NULL) {
      pCoder->nResult = PROTO_ERR_VALUE;
      return;
    }
    memcpy(szText, pText, nLen);
    szText[nLen] = '\0';
  }
  pCoder->nAt += nLen;
}

void CodeState(FieldCoder* pCoder, PipeMessage* pMsg) {
  CodeU8(pCoder, &pMsg->nPhase);
  CodeU8(pCoder, &pMsg->bBlink);
  CodeU8(pCoder, &pMsg->bWarnNow);
  CodeU16(pCoder, &pMsg->nMinutesLeft);
  CodeU16(pCoder, &pMsg->nCountdownMs);
  CodeU8(pCoder, &pMsg->bShutdownNow);
  CodeU8(pCoder, &pMsg->nMessage);
}

// The fields of each type, in their order in the payload.
void CodeFields(FieldCoder* pCoder, PipeMessage* pMsg) {
  switch (pMsg->nType) {
    case PROTO_HELLO:
      CodeUint(pCoder, &pMsg->nProcessId, 4);
      break;
    case PROTO_LOGON:
      CodeText(pCoder, pMsg->szUserName);
      CodeText(pCoder, pMsg->szPassword);
      break;
    case PROTO_RELEASE:
      CodeText(pCoder, pMsg->szUniversal);
      break;
    case PROTO_END:
      CodeU8(pCoder, &pMsg->nEndReason);
      break;
    case PROTO_LOGON_RESULT:
      CodeU8(pCoder, &pMsg->nLogonCode);
      CodeU16(pCoder, &pMsg->nNextStart);
      break;
    case PROTO_RELEASE_RESULT:
      CodeU8(pCoder, &pMsg->nRelease);
      CodeU16(pCoder, &pMsg->nPauseSeconds);
      break;
    case PROTO_STATE:
      CodeState(pCoder, pMsg);
      break;
    case PROTO_ERROR:
      CodeU8(pCoder, &pMsg->nError);
      CodeU8(pCoder, &pMsg->nRefusedType);
      break;
    default:  // PROTO_STATE_QUERY: no field
      break;
  }
}

int TextFits(const char* szText) {
  return memchr(szText, 0, PROTO_TEXT_SIZE) != NULL;
}

int IsBool(uint8_t b) { return b == 0 || b == 1; }

// The codes the logon check can give: any other is a fault of the sender.
int IsLogonCode(uint8_t nCode) {
  switch (nCode) {
    case MSG_OK:
    case MSG_REFUSED:
    case MSG_TIME_SPENT:
    case MSG_TOO_MANY_TESTS:
    case MSG_NO_USERS:
    case MSG_NO_PASSWORD:
    case MSG_NO_LOGDATE:
    case MSG_NO_MEMORY:
    case MSG_NOT_RECORDED:
    case MSG_NEXT_HOURS:
    case MSG_NO_MORE_HOURS:
      return 1;
    default:
      return 0;
  }
}

int StateValuesHold(const PipeMessage* pMsg) {
  return pMsg->nPhase <= PROTO_PHASE_LAST && IsBool(pMsg->bBlink) &&
         IsBool(pMsg->bWarnNow) && IsBool(pMsg->bShutdownNow) &&
         pMsg->nMessage <= MSG_LAST;
}

// The ranges of the fields, the same for the encode and the decode.
int ValuesHold(const PipeMessage* pMsg) {
  switch (pMsg->nType) {
    case PROTO_LOGON:
      return TextFits(pMsg->szUserName) && TextFits(pMsg->szPassword);
    case PROTO_RELEASE:
      return TextFits(pMsg->szUniversal);
    case PROTO_END:
      return pMsg->nEndReason <= PROTO_END_LAST;
    case PROTO_LOGON_RESULT:
      return IsLogonCode(pMsg->nLogonCode) &&
             (pMsg->nNextStart < PROTO_DAY_MINUTES ||
              pMsg->nNextStart == PROTO_NO_START);
    case PROTO_RELEASE_RESULT:
      // A pause has seconds left, and only a pause has.
      return pMsg->nRelease <= PROTO_RELEASE_LAST &&
             (pMsg->nRelease == PROTO_RELEASE_PAUSED) ==
                 (pMsg->nPauseSeconds != 0);
    case PROTO_STATE:
      return StateValuesHold(pMsg);
    case PROTO_ERROR:
      return pMsg->nError >= 1 && pMsg->nError <= PROTO_ERR_LAST;
    default:  // PROTO_HELLO, PROTO_STATE_QUERY: any value
      return 1;
  }
}

int HeaderIsOurs(const uint8_t* pBuf) {
  return pBuf[0] == PROTO_MAGIC_0 && pBuf[1] == PROTO_MAGIC_1;
}

int CheckHeader(const uint8_t* pBuf, size_t nLen) {
  if (nLen < PROTO_HEADER_SIZE) return PROTO_ERR_SHORT;
  if (!HeaderIsOurs(pBuf)) return PROTO_ERR_MAGIC;
  if (pBuf[2] != PROTO_VERSION) return PROTO_ERR_VERSION;
  if (ProtoDirection(pBuf[3]) == PROTO_UNKNOWN_TYPE) return PROTO_ERR_TYPE;
  size_t nPayload = (size_t)pBuf[4] | ((size_t)pBuf[5] << 8);
  if (nPayload > PROTO_PAYLOAD_MAX) return PROTO_ERR_LENGTH;
  if (nLen < PROTO_HEADER_SIZE + nPayload) return PROTO_ERR_SHORT;
  // One frame per pipe message: a byte after it is a fault, not a frame.
  if (nLen > PROTO_HEADER_SIZE + nPayload) return PROTO_ERR_LENGTH;
  return PROTO_OK;
}

int DecodePayload(const uint8_t* pBuf, size_t nLen, PipeMessage* pMsg) {
  pMsg->nType = pBuf[3];
  FieldCoder coder = {0, pBuf, NULL, PROTO_HEADER_SIZE, nLen, PROTO_OK};
  CodeFields(&coder, pMsg);
  if (coder.nResult != PROTO_OK) return coder.nResult;
  if (coder.nAt != nLen) return PROTO_ERR_TRAILING;
  return ValuesHold(pMsg) ? PROTO_OK : PROTO_ERR_VALUE;
}

}  // namespace

int ProtoDirection(int nType) {
  switch (nType) {
    case PROTO_HELLO:
    case PROTO_LOGON:
    case PROTO_RELEASE:
    case PROTO_STATE_QUERY:
    case PROTO_END:
      return PROTO_TO_SERVICE;
    case PROTO_LOGON_RESULT:
    case PROTO_RELEASE_RESULT:
    case PROTO_STATE:
    case PROTO_ERROR:
      return PROTO_TO_CLIENT;
    default:
      return PROTO_UNKNOWN_TYPE;
  }
}

int ProtoAnswerType(int nType) {
  switch (nType) {
    case PROTO_LOGON:
      return PROTO_LOGON_RESULT;
    case PROTO_RELEASE:
      return PROTO_RELEASE_RESULT;
    // The window learns where the session stands on connecting, and sees
    // its end acknowledged.
    case PROTO_HELLO:
    case PROTO_STATE_QUERY:
    case PROTO_END:
      return PROTO_STATE;
    default:
      return 0;
  }
}

int ProtoEncode(const PipeMessage* pMsg, uint8_t* pBuf, size_t nSize,
                size_t* pLen) {
  *pLen = 0;
  if (ProtoDirection(pMsg->nType) == PROTO_UNKNOWN_TYPE)
    return PROTO_ERR_TYPE;
  if (!ValuesHold(pMsg)) return PROTO_ERR_VALUE;
  if (nSize < PROTO_HEADER_SIZE) return PROTO_ERR_SPACE;
  PipeMessage msg = *pMsg;  // the walk over the fields takes a writable one
  FieldCoder coder = {1, NULL, pBuf, PROTO_HEADER_SIZE, nSize, PROTO_OK};
  CodeFields(&coder, &msg);
  if (coder.nResult != PROTO_OK) return coder.nResult;
  size_t nPayload = coder.nAt - PROTO_HEADER_SIZE;
  pBuf[0] = PROTO_MAGIC_0;
  pBuf[1] = PROTO_MAGIC_1;
  pBuf[2] = PROTO_VERSION;
  pBuf[3] = pMsg->nType;
  pBuf[4] = (uint8_t)nPayload;
  pBuf[5] = (uint8_t)(nPayload >> 8);
  *pLen = coder.nAt;
  return PROTO_OK;
}

int ProtoDecode(const uint8_t* pBuf, size_t nLen, PipeMessage* pMsg) {
  memset(pMsg, 0, sizeof *pMsg);
  int nResult = CheckHeader(pBuf, nLen);
  if (nResult == PROTO_OK) nResult = DecodePayload(pBuf, nLen, pMsg);
  // Half a message must not pass for a whole one.
  if (nResult != PROTO_OK) memset(pMsg, 0, sizeof *pMsg);
  return nResult;
}

int ProtoCheckOrder(int nType, const ProtoSession* pSession) {
  int nDirection = ProtoDirection(nType);
  if (nDirection == PROTO_UNKNOWN_TYPE) return PROTO_ERR_TYPE;
  if (nDirection != PROTO_TO_SERVICE) return PROTO_ERR_DIRECTION;
  if (nType == PROTO_HELLO)
    return pSession->bHelloDone ? PROTO_ERR_HELLO_AGAIN : PROTO_OK;
  if (!pSession->bHelloDone) return PROTO_ERR_NO_HELLO;
  switch (nType) {
    case PROTO_LOGON:
      return pSession->nPhase == PROTO_PHASE_WAITING ? PROTO_OK
                                                     : PROTO_ERR_PHASE;
    case PROTO_RELEASE:
      // Once released or ended there is nothing left to release.
      return pSession->nPhase == PROTO_PHASE_RELEASED ||
                     pSession->nPhase == PROTO_PHASE_ENDED
                 ? PROTO_ERR_PHASE
                 : PROTO_OK;
    default:  // PROTO_STATE_QUERY, PROTO_END: in any phase
      return PROTO_OK;
  }
}

int ProtoFrameType(const uint8_t* pBuf, size_t nLen) {
  if (nLen < 4 || !HeaderIsOurs(pBuf) || pBuf[2] != PROTO_VERSION) return 0;
  return pBuf[3];
}

void ProtoMakeError(int nError, int nRefusedType, PipeMessage* pAnswer) {
  memset(pAnswer, 0, sizeof *pAnswer);
  pAnswer->nType = PROTO_ERROR;
  pAnswer->nError = (uint8_t)nError;
  pAnswer->nRefusedType = (uint8_t)nRefusedType;
}

int ProtoAcceptRequest(const uint8_t* pBuf, size_t nLen,
                       const ProtoSession* pSession, PipeMessage* pRequest,
                       PipeMessage* pAnswer) {
  int nResult = ProtoDecode(pBuf, nLen, pRequest);
  if (nResult == PROTO_OK) nResult = ProtoCheckOrder(pRequest->nType, pSession);
  if (nResult == PROTO_OK) return PROTO_OK;
  memset(pRequest, 0, sizeof *pRequest);
  ProtoMakeError(nResult, ProtoFrameType(pBuf, nLen), pAnswer);
  return nResult;
}
