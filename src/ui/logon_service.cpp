// The logon window in protected mode: the service keeps the file, the clock
// and the end, and the window shows what it answers. Where the portable
// guard asks its rules, these handlers ask the service through the link;
// they decide nothing themselves.
#include <stdio.h>
#include "resource.h"
#include "client/service_requests.h"
#include "core/day_rules.h"
#include "session/session.h"
#include "ui/aux_windows.h"
#include "ui/logon_parts.h"
#include "ui/messages.h"
#include "ui/placement.h"
#include "ui/state.h"
#include "ui/tray_icon.h"

#define MS_PER_SECOND 1000

// The window's own ends, each said to the service before the window goes,
// so that the service never takes them for a kill. Any other end (killed,
// a quit message from elsewhere) says nothing, and the service starts the
// window again.
static void EndSaying(HWND hWnd, GuardState* pState, int nReason) {
  PipeMessage answer;
  pState->nEndPhase = END_DONE;
  SayEnd(pState->pLink, nReason, &answer);
  DestroyWindow(hWnd);
}

// The service's countdown is over: the ordinary request, from the user's
// desktop where the service cannot make it. Forcing is the service's.
static void EndWithShutdown(HWND hWnd, GuardState* pState) {
  EndSaying(hWnd, pState, PROTO_END_SHUTDOWN);
  RequestShutdown(EWX_SHUTDOWN);
}

// The service no longer knows this window, or has nothing left for one.
static void EndQuietly(HWND hWnd, GuardState* pState) {
  pState->nEndPhase = END_DONE;
  DestroyWindow(hWnd);
}

// The seconds left, rounded up: 29.8 s left show as 30, and the window
// then closes about when the service wants the request.
static void ShowCountdown(HWND hWnd, GuardState* pState, unsigned nLeftMs) {
  if (pState->nEndPhase != END_RUNNING) return;
  pState->nEndPhase = END_COUNTDOWN;
  unsigned nShownMs = (nLeftMs + MS_PER_SECOND - 1) / MS_PER_SECOND * MS_PER_SECOND;
  FillNotice(pState->pNotice, (uint16_t)nShownMs);
  // The ticks go on meanwhile: the one that finds the request due ends
  // the window, and the countdown with it. The record may be gone after.
  DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_COUNTDOWN), hWnd,
                  CountdownDlgProc, (LPARAM)pState->pNotice);
}

// A logon the window did not hear the answer of still shows in the state.
static void ShowLoggedOn(HWND hWnd, GuardState* pState, const PipeMessage* pMsg) {
  if (IsWindowVisible(hWnd)) {
    ShowWindow(hWnd, SW_HIDE);
    SetTrayIcon(&nidTray, IDI_GUARD);
  }
  if (pMsg->nMinutesLeft == PROTO_NO_MINUTES) return;
  pState->nServiceMinutes = pMsg->nMinutesLeft;
  ShowMinutesInTip(pState, pMsg->nMinutesLeft);
}

// What lasts in the state, carried out at every tick.
static void ApplyPhase(HWND hWnd, GuardState* pState, const PipeMessage* pMsg) {
  switch (pMsg->nPhase) {
    case PROTO_PHASE_WAITING:
      if (pMsg->bBlink) BlinkTrayIcon(pState);
      break;
    case PROTO_PHASE_LOGGED_ON:
      ShowLoggedOn(hWnd, pState, pMsg);
      if (pMsg->bBlink) BlinkTrayIcon(pState);
      break;
    case PROTO_PHASE_COUNTDOWN:
      if (pMsg->bShutdownNow)
        EndWithShutdown(hWnd, pState);
      else
        ShowCountdown(hWnd, pState, pMsg->nCountdownMs);
      break;
    case PROTO_PHASE_RELEASED:
      EndSaying(hWnd, pState, PROTO_END_RELEASED);
      break;
    default:  // PROTO_PHASE_ENDED: an earlier window made the request
      EndQuietly(hWnd, pState);
      break;
  }
}

// The boxes the service hands out once: a message of the catalogue and the
// warning. Returns 1 when one showed: the tick then ends, since the state
// it came with is old by the time the box is closed.
static int ShowOnce(HWND hWnd, GuardState* pState, const PipeMessage* pMsg) {
  int bShown = 0;
  if (pMsg->nMessage != MSG_OK) {
    ShowMessage(hWnd, pMsg->nMessage);
    bShown = 1;
    pState = LogonGuardOf(hWnd);
  }
  if (pState != NULL && pMsg->bWarnNow && !pState->bWarned) {
    WarnOnce(hWnd, pState);
    bShown = 1;
  }
  return bShown;
}

static void ApplyState(HWND hWnd, GuardState* pState, const PipeMessage* pMsg) {
  if (ShowOnce(hWnd, pState, pMsg)) return;
  ApplyPhase(hWnd, pState, pMsg);
}

INT_PTR ServiceOnCreate(HWND hWnd, GuardState* pState,
                        const PipeMessage* pFirst) {
  pState->nServiceMinutes = -1;
  EnableWindow(GetDlgItem(hWnd, IDC_LOGON_PASSWORD), FALSE);
  EnableWindow(GetDlgItem(hWnd, IDC_LOGON_ENTER), FALSE);
  StartTickTimer(pState);
  // A window started again comes up as the session stands: the logon
  // window only while the service waits for a logon.
  if (pFirst->nPhase == PROTO_PHASE_WAITING) CenterOnScreen(hWnd);
  Shell_NotifyIconA(NIM_ADD, &nidTray);
  if (ShowOnce(hWnd, pState, pFirst)) return TRUE;
  // The rest from the loop, at once: a countdown must not run inside the
  // window's creation.
  PostMessageA(hWnd, WM_TIMER, pState->pTimer->nTimerId, 0);
  return TRUE;
}

void ServiceOnTick(HWND hWnd, GuardState* pState) {
  if (pState->nEndPhase == END_DONE) return;
  PipeMessage state;
  int nResult = AskState(pState->pLink, &state);
  if (LinkLost(nResult)) {
    EndQuietly(hWnd, pState);
    return;
  }
  // No answer this time: the next tick asks again.
  if (nResult == LINK_OK) ApplyState(hWnd, pState, &state);
}

// The next period's start as the hours' message shows it.
static void NextStartText(const PipeMessage* pResult, char* szText,
                          size_t nSize) {
  int nMinute = pResult->nNextStart == PROTO_NO_START ? DAY_NO_PERIOD
                                                       : pResult->nNextStart;
  FormatDayClock(nMinute, szText, nSize);
}

void ServiceLogonAttempt(HWND hWnd, GuardState* pState) {
  ShowWindow(hWnd, SW_HIDE);
  GetDlgItemTextA(hWnd, IDC_LOGON_PASSWORD, pState->szPassword,
                  STATE_TEXT_SIZE);
  PipeMessage result;
  int nResult = AskLogon(pState->pLink, pState->szUserName,
                         pState->szPassword, &result);
  if (LinkLost(nResult)) {
    EndQuietly(hWnd, pState);
    return;
  }
  if (nResult != LINK_OK) {
    // No verdict (the wait may have just run out): the state tells.
    ShowWindow(hWnd, SW_SHOWNORMAL);
    ServiceOnTick(hWnd, pState);
    return;
  }
  if (result.nLogonCode == MSG_OK) {
    SetTrayIcon(&nidTray, IDI_GUARD);
    ServiceOnTick(hWnd, pState);
    return;
  }
  if (result.nLogonCode == MSG_REFUSED) {
    ShowMessage(hWnd, MSG_BAD_LOGON);
    if (LogonGuardOf(hWnd) != NULL) ShowWindow(hWnd, SW_SHOWNORMAL);
    return;
  }
  // Refused for the day or the hour: the service has begun the end.
  char szNext[DAY_CLOCK_TEXT_SIZE];
  NextStartText(&result, szNext, sizeof szNext);
  ShowMessageWith(hWnd, result.nLogonCode, szNext);
  pState = LogonGuardOf(hWnd);
  if (pState != NULL) ServiceOnTick(hWnd, pState);
}

// Released, or during the countdown the request due at once: the state
// says which.
void ServiceOnRelease(HWND hWnd, GuardState* pState) {
  ServiceOnTick(hWnd, pState);
}

// Windows ends the session: the service is told, so that it waits for the
// session to go instead of starting the window again.
void ServiceOnEndingSession(GuardState* pState, UINT uMsg, WPARAM wParam) {
  if (uMsg != WM_ENDSESSION || !wParam || pState->nEndPhase == END_DONE)
    return;
  PipeMessage answer;
  pState->nEndPhase = END_DONE;
  SayEnd(pState->pLink, PROTO_END_SESSION, &answer);
}
