// The shutdown countdown window (dialog 106): tells the user to quit their
// applications and counts the seconds left before Windows is shut down.
#include "ui/aux_windows.h"
#include "ui/placement.h"
#include "common/guard_state.h"
#include "config/config.h"
#include "resource.h"

#define COUNTDOWN_PERIOD_MS 1000
#define COUNTDOWN_RESULT 1
#define MS_PER_SECOND 1000

// Only one countdown ever shows, so its count and handle live here.
static int32_t nSecondsLeft;
static HWND hShown;

void CloseCountdown(void) {
  if (hShown != NULL) EndDialog(hShown, COUNTDOWN_RESULT);
}

static void ShowSecondsLeft(HWND hWnd) {
  SetDlgItemInt(hWnd, IDC_CD_SECONDS, (UINT)nSecondsLeft, FALSE);
}

static INT_PTR OnCountdownInit(HWND hWnd, ShutdownNotice* pNotice) {
  hShown = hWnd;
  // However long the setting, the user never waits more than 30 s.
  if (pNotice->wEndTimeMs > COUNTDOWN_MAX_MS)
    pNotice->wEndTimeMs = COUNTDOWN_MAX_MS;
  nSecondsLeft = pNotice->wEndTimeMs / MS_PER_SECOND;
  SetTimer(hWnd, COUNTDOWN_TIMER_ID, COUNTDOWN_PERIOD_MS, NULL);
  SetDlgItemTextA(hWnd, IDC_CD_MESSAGE, pNotice->szMessage);
  SetDlgItemTextA(hWnd, IDC_CD_LABEL, pNotice->szLabel);
  ShowSecondsLeft(hWnd);
  SetWindowTextA(hWnd, pNotice->szTitle);
  CenterOnScreen(hWnd);
  return 1;
}

// The 0 stays on show for a whole second before the window goes.
static INT_PTR OnCountdownTick(HWND hWnd, WPARAM nTimerId) {
  if (nTimerId != COUNTDOWN_TIMER_ID) return 1;
  if (nSecondsLeft == 0) {
    KillTimer(hWnd, COUNTDOWN_TIMER_ID);
    EndDialog(hWnd, COUNTDOWN_RESULT);
    return 1;
  }
  nSecondsLeft--;
  ShowSecondsLeft(hWnd);
  return 1;
}

INT_PTR CALLBACK CountdownDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                  LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return OnCountdownInit(hWnd, (ShutdownNotice*)lParam);
    case WM_TIMER:
      return OnCountdownTick(hWnd, wParam);
    case WM_CLOSE:
      EndDialog(hWnd, COUNTDOWN_RESULT);
      return 1;
    case WM_DESTROY:
      hShown = NULL;
      EndDialog(hWnd, COUNTDOWN_RESULT);
      return 1;
  }
  return 0;
}
