// Creating the configuration when the logon window starts, and the
// one-second session timer that drives the session clock.
#include "ui/state.h"
#include "ui/messages.h"

GuardConfig* CreateConfig(GuardState* pState) {
  GuardConfig* pConfig = NewGuardConfig();
  if (pConfig == NULL) {
    ShowMessage(pState->hWnd, MSG_NO_MEMORY);
    return NULL;
  }
  int nCode = LoadGuardConfig(pState, pConfig);
  if (nCode != MSG_OK) {
    // The caller adds its own box after this one; the record is useless.
    ShowMessage(pState->hWnd, (unsigned)nCode);
    FreeGuardConfig(pConfig);
    return NULL;
  }
  pState->nAttempts = 0;
  pState->bReleased = 0;
  pState->bLoggedOn = 0;
  pState->nUser = 0;
  StartTickTimer(pState);
  return pConfig;
}

int StartTickTimer(GuardState* pState) {
  // No timer procedure: every tick reaches the logon window as WM_TIMER.
  UINT_PTR nResult = SetTimer(pState->hWnd, pState->pTimer->nTimerId,
                              TICK_PERIOD_MS, NULL);
  pState->pTimer->nTimerResult = (uint32_t)nResult;
  return 1;
}
