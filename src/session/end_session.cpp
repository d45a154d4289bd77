// The start of the guard's end: the outcome decided once, the session's
// time saved before the countdown, and the requests to Windows.
#include "session/session.h"
#include "common/shutdown_privilege.h"

void EndSession(GuardState* pState, GuardConfig* pConfig,
                EndOutcome* pOutcome) {
  DecideEnd(pState != NULL, pConfig != NULL,
            pState != NULL && pState->bReleased,
            pConfig != NULL ? pConfig->nForceTime : 0, pOutcome);
  if (!pOutcome->bShutdown) return;
  // Saved first, so the countdown's seconds are not counted as used; the
  // session timer stops so that no tick reaches the session clock again.
  SaveSessionTime(pState, pConfig);
  if (pState->pTimer) KillTimer(pState->hWnd, pState->pTimer->nTimerId);
}

// Windows refuses EWX_SHUTDOWN unless the privilege is enabled. Failures
// are ignored: there is nobody to tell, and the guard ends either way.
void RequestShutdown(UINT nFlags) {
  EnableShutdownPrivilege();
  ExitWindowsEx(nFlags, 0);
}
