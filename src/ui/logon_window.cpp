// The logon window: it asks for the credentials, owns the guard's record,
// the tray icon and the session timer, and turns each tick's verdict into a
// blink, the warning or the end of the guard.
#include "ui/logon_window.h"

#include <stdlib.h>
#include <string.h>
#include "resource.h"
#include "session/session.h"
#include "core/day_rules.h"
#include "ui/aux_windows.h"
#include "ui/logon_parts.h"
#include "ui/messages.h"
#include "ui/placement.h"

#define WARNING_TEXT "Attention: Arrêt de l'ordinateur imminent."
#define WARNING_CAPTION "INFORMATION"
#define NOTICE_TITLE "ARRET DE WINDOWS"
#define NOTICE_MESSAGE "Quittez toutes vos applications en cours !"
#define NOTICE_LABEL "Arrêt de Windows dans : "

GuardState* LogonGuardOf(HWND hWnd) {
  if (!IsWindow(hWnd)) return NULL;
  return (GuardState*)GetWindowLongPtrA(hWnd, DWLP_USER);
}

static void FreeState(GuardState* pState) {
  if (pState == NULL) return;
  FreeGuardConfig(pState->pConfig);
  free(pState->pTimer);
  free(pState->pNotice);
  free(pState);
}

// The records of the state, or null when one of them could not be had.
static GuardState* AllocateState(void) {
  GuardState* pState = (GuardState*)calloc(1, sizeof(GuardState));
  if (pState == NULL) return NULL;
  pState->pTimer = (TickTimer*)calloc(1, sizeof(TickTimer));
  pState->pNotice = (ShutdownNotice*)calloc(1, sizeof(ShutdownNotice));
  if (pState->pTimer == NULL || pState->pNotice == NULL) {
    FreeState(pState);
    return NULL;
  }
  pState->pTimer->nTimerId = TICK_TIMER_ID;
  return pState;
}

static void CopyText(char* szTarget, size_t nSize, const char* szSource) {
  strncpy(szTarget, szSource, nSize - 1);
  szTarget[nSize - 1] = '\0';
}

void FillNotice(ShutdownNotice* pNotice, uint16_t wEndTimeMs) {
  CopyText(pNotice->szTitle, sizeof pNotice->szTitle, NOTICE_TITLE);
  CopyText(pNotice->szMessage, sizeof pNotice->szMessage, NOTICE_MESSAGE);
  CopyText(pNotice->szLabel, sizeof pNotice->szLabel, NOTICE_LABEL);
  pNotice->wEndTimeMs = wEndTimeMs;
}

// The end of the guard, carried out once: the session's part decides and
// saves, the countdown shows, the window goes (and with it every window it
// owns and the record), then Windows is asked. A close or a release that
// arrives while the countdown shows only cuts it short.
static void EndGuard(HWND hWnd) {
  GuardState* pState = LogonGuardOf(hWnd);
  if (pState == NULL || pState->nEndPhase == END_DONE) return;
  if (pState->nEndPhase == END_COUNTDOWN) {
    CloseCountdown();
    return;
  }
  pState->nEndPhase = END_COUNTDOWN;
  EndSession(pState, pState->pConfig, &pState->end);
  if (pState->end.bShutdown) {
    FillNotice(pState->pNotice, pState->pConfig->wEndTimeMs);
    DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_COUNTDOWN), hWnd,
                    CountdownDlgProc, (LPARAM)pState->pNotice);
  }
  pState->nEndPhase = END_DONE;
  EndOutcome outcome = pState->end;
  if (pState->pHandOver != NULL) *pState->pHandOver = outcome;
  DestroyWindow(hWnd);
  if (outcome.bShutdown) RequestShutdown(EWX_SHUTDOWN);
}

// A start without memory ends like a released guard: nothing to save and
// no reason to shut the computer down.
static INT_PTR AbandonStart(HWND hWnd) {
  ShowMessage(hWnd, MSG_NO_MEMORY);
  DestroyWindow(hWnd);
  return TRUE;
}

static INT_PTR OnCreate(HWND hWnd, LPARAM lParam) {
  GuardState* pState = AllocateState();
  if (pState == NULL) return AbandonStart(hWnd);
  SetWindowLongPtrA(hWnd, DWLP_USER, (LONG_PTR)pState);
  pParam = pState;
  pState->hWnd = hWnd;
  const LogonStart* pStart = (const LogonStart*)lParam;
  pState->pHandOver = pStart != NULL ? pStart->pHandOver : NULL;
  pState->pNotifyIcon = &nidTray;
  FillTrayRecord(hWnd);
  if (pStart != NULL && pStart->pLink != NULL) {
    pState->pLink = pStart->pLink;
    return ServiceOnCreate(hWnd, pState, pStart->pFirstState);
  }
  pState->pConfig = CreateConfig(pState);
  pCfg = pState->pConfig;
  if (pState->pConfig == NULL) {
    // CreateConfig has shown what is missing; without a configuration the
    // end asks for no shutdown.
    ShowMessage(hWnd, MSG_INIT_FAILED);
    EndGuard(hWnd);
    return TRUE;
  }
  EnableWindow(GetDlgItem(hWnd, IDC_LOGON_PASSWORD), FALSE);
  EnableWindow(GetDlgItem(hWnd, IDC_LOGON_ENTER), FALSE);
  CenterOnScreen(hWnd);
  Shell_NotifyIconA(NIM_ADD, &nidTray);
  // TRUE: the dialog manager focuses the first tab stop, "A propos".
  return TRUE;
}

// The tray tip's minutes, counted as the supervisor window counts them.
static void ShowMinutesLeft(GuardState* pState) {
  double dLimit = SessionLimitSeconds(pState, pState->pConfig);
  ShowMinutesInTip(pState, MinutesLeft(dLimit, pState->dElapsed));
}

static void OnLogonAttempt(HWND hWnd, GuardState* pState) {
  if (pState->pLink != NULL) {
    ServiceLogonAttempt(hWnd, pState);
    return;
  }
  ShowWindow(hWnd, SW_HIDE);
  GetDlgItemTextA(hWnd, IDC_LOGON_PASSWORD, pState->szPassword,
                  STATE_TEXT_SIZE);
  int nCode = CheckLogon(pState, pState->pConfig);
  if (nCode == MSG_OK) {
    // Hidden for the rest of the run; the icon stops blinking.
    SetTrayIcon(&nidTray, IDI_GUARD);
    ShowMinutesLeft(pState);
    return;
  }
  if (nCode == MSG_REFUSED) {
    ShowMessage(hWnd, MSG_BAD_LOGON);
    if (LogonGuardOf(hWnd) != NULL) ShowWindow(hWnd, SW_SHOWNORMAL);
    return;
  }
  // Refused for the day (or the hour): its message, then the end.
  char szNext[DAY_CLOCK_TEXT_SIZE];
  FormatDayClock(pState->nNextStart, szNext, sizeof szNext);
  ShowMessageWith(hWnd, (unsigned)nCode, szNext);
  EndGuard(hWnd);
}

static INT_PTR OnCommand(HWND hWnd, WORD wId) {
  GuardState* pState = LogonGuardOf(hWnd);
  switch (wId) {
    case IDC_LOGON_ABOUT:
      DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_ABOUT), hWnd, AboutDlgProc,
                      0);
      return TRUE;
    case IDC_LOGON_NAME:
      EnableWindow(GetDlgItem(hWnd, IDC_LOGON_PASSWORD), TRUE);
      return TRUE;
    case IDC_LOGON_PASSWORD:
      EnableWindow(GetDlgItem(hWnd, IDC_LOGON_ENTER), TRUE);
      // The name is taken here, at every notification of the password
      // field, not when ENTRER is pressed.
      if (pState != NULL)
        GetDlgItemTextA(hWnd, IDC_LOGON_NAME, pState->szUserName,
                        STATE_TEXT_SIZE);
      return TRUE;
    case IDC_LOGON_ENTER:
      if (pState != NULL) OnLogonAttempt(hWnd, pState);
      return TRUE;
  }
  return FALSE;
}

// The warning comes once per run: bWarned is set before the box opens, so
// the ticks that arrive while it shows only blink.
GuardState* WarnOnce(HWND hWnd, GuardState* pState) {
  if (pState->bWarned) return pState;
  pState->bWarned = 1;
  MessageBoxA(hWnd, WARNING_TEXT, WARNING_CAPTION, MB_OK);
  return LogonGuardOf(hWnd);
}

static void OnWarning(HWND hWnd, GuardState* pState) {
  pState = WarnOnce(hWnd, pState);
  if (pState != NULL) BlinkTrayIcon(pState);
}

static INT_PTR OnTimer(HWND hWnd, WPARAM wParam) {
  GuardState* pState = LogonGuardOf(hWnd);
  if (pState == NULL || wParam != pState->pTimer->nTimerId) return TRUE;
  if (pState->pLink != NULL) {
    ServiceOnTick(hWnd, pState);
    return TRUE;
  }
  if (pState->nEndPhase != END_RUNNING) return TRUE;
  TickVerdict wVerdict = EvaluateTick(pState, pState->pConfig);
  if (pState->bLoggedOn) {
    RecordMinute(pState, pState->pConfig);
    ShowMinutesLeft(pState);
  }
  switch (wVerdict) {
    case TICK_LOGON_EXPIRED:
    case TICK_TIME_UP:
      EndGuard(hWnd);
      break;
    case TICK_BLINK:
      BlinkTrayIcon(pState);
      break;
    case TICK_WARN:
      OnWarning(hWnd, pState);
      break;
  }
  return TRUE;
}

// The universal password typed into the supervisor window. During the
// countdown the shutdown decided at its start is still asked, but never
// forced.
static void OnRelease(HWND hWnd, GuardState* pState) {
  if (pState->pLink != NULL) {
    ServiceOnRelease(hWnd, pState);
    return;
  }
  pState->bReleased = 1;
  if (pState->nEndPhase == END_COUNTDOWN) ReleaseDuringEnd(&pState->end);
  EndGuard(hWnd);
}

// Every tray event counts, a mouse passing over the icon included.
static INT_PTR OnTrayNotify(HWND hWnd) {
  GuardState* pState = LogonGuardOf(hWnd);
  if (pState == NULL || pState->bSupervisorOpen) return TRUE;
  INT_PTR nResult = DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_SUPERVISOR),
                                    hWnd, SupervisorDlgProc, (LPARAM)pState);
  pState = LogonGuardOf(hWnd);
  if (pState == NULL) return TRUE;
  pState->bSupervisorOpen = 0;
  if (nResult == SUPERVISOR_RELEASED) OnRelease(hWnd, pState);
  return TRUE;
}

// The user's own shutdown, restart or sign-out: in the day's time the
// minutes are written before Windows gets its answer (which is yes: the
// guard never refuses), and again when the session ends.
static INT_PTR OnEndingSession(HWND hWnd, UINT uMsg, WPARAM wParam) {
  GuardState* pState = LogonGuardOf(hWnd);
  if (pState != NULL && pState->pLink != NULL) {
    ServiceOnEndingSession(pState, uMsg, wParam);
    return FALSE;
  }
  if (pState != NULL && pState->pConfig != NULL && pState->bLoggedOn &&
      pState->pConfig->bPerDay && pState->nEndPhase == END_RUNNING) {
    MeasureSession(pState);
    SaveSessionTime(pState, pState->pConfig);
  }
  return FALSE;
}

// In protected mode the service decides every end; another program's
// close request changes nothing.
static INT_PTR OnClose(HWND hWnd) {
  GuardState* pState = LogonGuardOf(hWnd);
  if (pState != NULL && pState->pLink != NULL) return TRUE;
  EndGuard(hWnd);
  Shell_NotifyIconA(NIM_DELETE, &nidTray);
  return TRUE;
}

static INT_PTR OnDestroy(HWND hWnd) {
  GuardState* pState = (GuardState*)GetWindowLongPtrA(hWnd, DWLP_USER);
  SetWindowLongPtrA(hWnd, DWLP_USER, 0);
  if (pState == pParam) {
    pParam = NULL;
    pCfg = NULL;
  }
  FreeState(pState);
  PostQuitMessage(0);
  Shell_NotifyIconA(NIM_DELETE, &nidTray);
  return TRUE;
}

INT_PTR CALLBACK LogonDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return OnCreate(hWnd, lParam);
    case WM_COMMAND:
      return OnCommand(hWnd, LOWORD(wParam));
    case WM_TIMER:
      return OnTimer(hWnd, wParam);
    case WM_TRAYNOTIFY:
      return OnTrayNotify(hWnd);
    case WM_RELEASEGUARD:
      // Any program on the desktop can send it: only the supervisor
      // window's own result releases the guard.
      return TRUE;
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
      return OnEndingSession(hWnd, uMsg, wParam);
    case WM_CLOSE:
      return OnClose(hWnd);
    case WM_DESTROY:
      return OnDestroy(hWnd);
  }
  return FALSE;
}
