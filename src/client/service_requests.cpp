// The window's requests to the service, each one message through the link.
#include "client/service_requests.h"

#include <string.h>

static void NewRequest(PipeMessage* pRequest, int nType) {
  memset(pRequest, 0, sizeof *pRequest);
  pRequest->nType = (uint8_t)nType;
}

static void CopyText(char* szField, const char* szText) {
  strncpy(szField, szText, PROTO_TEXT_MAX);
  szField[PROTO_TEXT_MAX] = '\0';
}

int AskState(PipeLink* pLink, PipeMessage* pAnswer) {
  PipeMessage request;
  NewRequest(&request, PROTO_STATE_QUERY);
  return LinkAsk(pLink, &request, pAnswer);
}

int AskLogon(PipeLink* pLink, const char* szUserName, const char* szPassword,
             PipeMessage* pAnswer) {
  PipeMessage request;
  NewRequest(&request, PROTO_LOGON);
  CopyText(request.szUserName, szUserName);
  CopyText(request.szPassword, szPassword);
  return LinkAsk(pLink, &request, pAnswer);
}

int AskRelease(PipeLink* pLink, const char* szUniversal, PipeMessage* pAnswer) {
  PipeMessage request;
  NewRequest(&request, PROTO_RELEASE);
  CopyText(request.szUniversal, szUniversal);
  return LinkAsk(pLink, &request, pAnswer);
}

int SayEnd(PipeLink* pLink, int nReason, PipeMessage* pAnswer) {
  PipeMessage request;
  NewRequest(&request, PROTO_END);
  request.nEndReason = (uint8_t)nReason;
  return LinkAsk(pLink, &request, pAnswer);
}
