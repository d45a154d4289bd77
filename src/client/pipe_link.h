// The window's end of the pipe \\.\pipe\TOLVEK: a connection that speaks
// only to the service "TOLVEK", one request and its answer at a time.
#ifndef TOLVEK_PIPE_LINK_H
#define TOLVEK_PIPE_LINK_H

#include <windows.h>
#include "protocol/pipe_protocol.h"

#define LINK_SERVICE_NAME L"TOLVEK"
#define LINK_PIPE_NAME_SIZE 64
#define LINK_CONNECT_MS 2000  // an absent or busy pipe is waited for that long
#define LINK_RETRY_MS 50      // between two tries while nobody listens
#define LINK_ANSWER_MS 3000   // one write, or one answer, waited for

// Results of the link's calls.
#define LINK_OK 0
#define LINK_NO_PIPE 1      // nobody serves the pipe
#define LINK_NOT_SERVICE 2  // another program than the service serves it
#define LINK_UNWELCOME 3    // the service refused this window's HELLO
#define LINK_BROKEN 4       // the connection failed or went silent
#define LINK_REFUSED 5      // the service answered PROTO_ERROR
#define LINK_BAD_ANSWER 6   // an answer that is no frame of the right type

// The process id the service "TOLVEK" runs as, 0 when it does not run;
// the tests put their own server's source in its place.
typedef DWORD (*ServicePidSource)(void);
DWORD ServiceProcessId(void);

struct PipeLink {
  WCHAR wszPipeName[LINK_PIPE_NAME_SIZE];
  ServicePidSource pfnServicePid;
  HANDLE hPipe;       // INVALID_HANDLE_VALUE while not connected
  OVERLAPPED ov;      // with its own event, for the bounded waits
  uint8_t aIn[PROTO_READ_SIZE];
  uint8_t aOut[PROTO_FRAME_MAX];
};

// Prepares a link to wszPipeName (null: the service's pipe) whose server
// must run as the process pfnServicePid names (null: ServiceProcessId).
// Returns 0 for a name of LINK_PIPE_NAME_SIZE characters or more, or when
// no event could be had.
int LinkInit(PipeLink* pLink, const WCHAR* wszPipeName,
             ServicePidSource pfnServicePid);
// Connects, checks the server and says HELLO: LINK_OK with the session's
// state in *pState, or LINK_NO_PIPE, LINK_NOT_SERVICE, LINK_UNWELCOME,
// LINK_BROKEN, LINK_BAD_ANSWER, with the link closed.
int LinkConnect(PipeLink* pLink, PipeMessage* pState);
// One request and its answer; a link found closed or broken connects
// again first. A request that never reached the service is sent again
// once on the new connection; one whose answer was lost is not (LINK_BROKEN).
// LINK_REFUSED leaves the error in *pAnswer.
int LinkAsk(PipeLink* pLink, const PipeMessage* pRequest, PipeMessage* pAnswer);
// Whether a result means the window no longer has the service's ear:
// nobody, somebody else, or a service that does not know this window.
int LinkLost(int nResult);
// Closes the connection and the event.
void LinkFree(PipeLink* pLink);

#endif
