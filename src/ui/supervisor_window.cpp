// The supervisor release window: the logged-on user's remaining minutes, and
// the universal password that releases the guard.
#include <stdio.h>
#include <string.h>
#include "ui/aux_windows.h"
#include "ui/messages.h"
#include "ui/placement.h"
#include "client/service_requests.h"
#include "common/guard_state.h"
#include "config/config.h"
#include "session/session.h"
#include "resource.h"

#define SUPERVISOR_CAPTION "TOLVEK"
#define PAUSE_TEXT_SIZE 8  // the seconds of a pause, at most 65535

// There is never more than one supervisor window; it keeps the state it
// was opened with for its whole life.
static GuardState* pSupervisorState;

// Before a logon there is no account to count against (the table may not
// even be loaded), so the field stays empty.
static void ShowRemainingMinutes(HWND hWnd, const GuardState* pState) {
  if (pState->pLink != NULL) {
    // The service's figure, as of the last tick's state.
    if (pState->nServiceMinutes >= 0)
      SetDlgItemInt(hWnd, IDC_SUP_MINUTES, (UINT)pState->nServiceMinutes, TRUE);
    return;
  }
  if (!pState->bLoggedOn || pState->pConfig == NULL)
    return;
  if (pState->nUser < 0 || pState->nUser >= pState->pConfig->nUsers)
    return;
  if (pState->pConfig->pUsers[pState->nUser] == NULL)
    return;
  double dLimit = SessionLimitSeconds(pState, pState->pConfig);
  SetDlgItemInt(hWnd, IDC_SUP_MINUTES, MinutesLeft(dLimit, pState->dElapsed),
                TRUE);
}

static INT_PTR OnSupervisorInit(HWND hWnd, GuardState* pState) {
  pSupervisorState = pState;
  pState->bSupervisorOpen = 1;
  ShowRemainingMinutes(hWnd, pState);
  EnableWindow(GetDlgItem(hWnd, IDC_SUP_VALIDATE), FALSE);
  EnableWindow(GetDlgItem(hWnd, IDC_SUP_PASSWORD), TRUE);
  SetWindowTextA(hWnd, SUPERVISOR_CAPTION);
  CenterOnScreen(hWnd);
  return 1;
}

// The field first: disabling it while it has the focus makes it notify,
// which would enable the button again.
static void LockPassword(HWND hWnd) {
  EnableWindow(GetDlgItem(hWnd, IDC_SUP_PASSWORD), FALSE);
  EnableWindow(GetDlgItem(hWnd, IDC_SUP_VALIDATE), FALSE);
}

// Protected mode: the service compares and counts the wrong passwords.
// During its pause after wrong ones it reads none: the window says how
// long to wait and keeps the field, for a try once the pause is over.
static void ValidateWithService(HWND hWnd, GuardState* pState,
                                const char* szTyped) {
  PipeMessage answer;
  int nResult = AskRelease(pState->pLink, szTyped, &answer);
  if (nResult == LINK_OK && answer.nRelease == PROTO_RELEASE_DONE) {
    EndDialog(hWnd, SUPERVISOR_RELEASED);
    return;
  }
  if (nResult == LINK_OK && answer.nRelease == PROTO_RELEASE_PAUSED) {
    char szSeconds[PAUSE_TEXT_SIZE];
    snprintf(szSeconds, sizeof szSeconds, "%u", (unsigned)answer.nPauseSeconds);
    ShowMessageWith(hWnd, MSG_RELEASE_PAUSED, szSeconds);
    return;
  }
  LockPassword(hWnd);
}

// A correct password ends this window with the release, which the logon
// window carries out. A wrong one locks this opening.
static void OnValidate(HWND hWnd) {
  char szTyped[SUP_PASSWORD_SIZE];
  GuardState* pState = pSupervisorState;
  szTyped[0] = '\0';
  GetDlgItemTextA(hWnd, IDC_SUP_PASSWORD, szTyped, SUP_PASSWORD_SIZE);
  if (pState != NULL && pState->pLink != NULL) {
    ValidateWithService(hWnd, pState, szTyped);
    return;
  }
  if (pState != NULL && pState->pConfig != NULL &&
      strcmp(szTyped, pState->pConfig->szUniversal) == 0) {
    EndDialog(hWnd, SUPERVISOR_RELEASED);
    return;
  }
  LockPassword(hWnd);
}

static INT_PTR OnSupervisorCommand(HWND hWnd, WORD wId) {
  switch (wId) {
    case IDC_SUP_ABOUT:
      DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_ABOUT), hWnd, AboutDlgProc,
                      0);
      return 1;
    case IDC_SUP_PASSWORD:
      EnableWindow(GetDlgItem(hWnd, IDC_SUP_VALIDATE), TRUE);
      return 1;
    case IDC_SUP_VALIDATE:
      OnValidate(hWnd);
      return 1;
  }
  return 0;
}

INT_PTR CALLBACK SupervisorDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                   LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return OnSupervisorInit(hWnd, (GuardState*)lParam);
    case WM_COMMAND:
      return OnSupervisorCommand(hWnd, LOWORD(wParam));
    case WM_CLOSE:
    case WM_DESTROY:
      EndDialog(hWnd, SUPERVISOR_CLOSED);
      return 1;
  }
  return 0;
}
