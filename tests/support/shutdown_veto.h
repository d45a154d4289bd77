// Watching for the shutdown request under Wine without letting it through:
// a top-level window on a thread of its own answers every
// WM_QUERYENDSESSION with FALSE (see README.md here for why a thread).
#ifndef TOLVEK_TEST_SHUTDOWN_VETO_H
#define TOLVEK_TEST_SHUTDOWN_VETO_H

#include <windows.h>

// What the veto window has seen since it was started.
struct ShutdownSeen {
  volatile LONG nQueries;       // WM_QUERYENDSESSION: the requests
  volatile LONG nEndsVetoed;    // WM_ENDSESSION FALSE: the veto took
  volatile LONG nEndsAccepted;  // WM_ENDSESSION TRUE: must never happen
};
extern ShutdownSeen shutdownSeen;

// Starts the veto window, counts cleared; fnOnQuery, when given, runs on
// the veto thread at each request before it is refused.
void StartShutdownVeto(void (*fnOnQuery)(void) = nullptr);
void StopShutdownVeto(void);

#endif
