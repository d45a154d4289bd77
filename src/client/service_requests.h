// What the window asks the service, one call per request of the protocol:
// the link's result, the answer's fields in *pAnswer.
#ifndef TOLVEK_SERVICE_REQUESTS_H
#define TOLVEK_SERVICE_REQUESTS_H

#include "client/pipe_link.h"

// PROTO_STATE_QUERY: the session's state.
int AskState(PipeLink* pLink, PipeMessage* pAnswer);
// PROTO_LOGON with the typed name and password, cut to PROTO_TEXT_MAX.
int AskLogon(PipeLink* pLink, const char* szUserName, const char* szPassword,
             PipeMessage* pAnswer);
// PROTO_RELEASE with the typed universal password, cut to PROTO_TEXT_MAX.
int AskRelease(PipeLink* pLink, const char* szUniversal, PipeMessage* pAnswer);
// PROTO_END: the window ends for nReason (PROTO_END_...); the state after.
int SayEnd(PipeLink* pLink, int nReason, PipeMessage* pAnswer);

#endif
