// The stand-in for the guard's window, started by the service as
// "stand_in.exe /client" until tolvek.exe has its client mode: a visible
// window that says HELLO, asks the state every second and carries out the
// end as the window must (the confirmation first, then the ordinary
// shutdown request from the user's desktop). The driver speaks to the
// service through it (pipe_link.h), since the service answers only the
// window it started.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "service/pipe_link.h"
#include "common/shutdown_privilege.h"

#define STATE_TIMER_ID 1
#define STATE_PERIOD_MS 1000
#define CONNECT_WAIT_MS 10000

static HANDLE hPipe = INVALID_HANDLE_VALUE;
static int bDeaf;    // the driver's order: never carry out the end
static int bEnding;  // the end is under way: nothing more is asked

static int Ask(uint8_t nType, uint8_t nEndReason, PipeMessage* pAnswer) {
  PipeMessage request;
  memset(&request, 0, sizeof request);
  request.nType = nType;
  request.nProcessId = GetCurrentProcessId();
  request.nEndReason = nEndReason;
  return PipeAsk(hPipe, &request, pAnswer);
}

// The end as the window carries it out: said first, so that the service
// never takes the window's going for a kill; then asked of Windows.
static void CarryOutState(HWND hWnd, const PipeMessage* pState) {
  if (bDeaf || bEnding) return;
  PipeMessage answer;
  if (pState->bShutdownNow) {
    bEnding = 1;
    Ask(PROTO_END, PROTO_END_SHUTDOWN, &answer);
    EnableShutdownPrivilege();
    ExitWindowsEx(EWX_SHUTDOWN, 0);
    DestroyWindow(hWnd);
  } else if (pState->nPhase == PROTO_PHASE_RELEASED) {
    bEnding = 1;
    Ask(PROTO_END, PROTO_END_RELEASED, &answer);
    DestroyWindow(hWnd);
  }
}

static void OnTimer(HWND hWnd) {
  PipeMessage answer;
  int nResult = Ask(PROTO_STATE_QUERY, 0, &answer);
  if (nResult < 0) {
    DestroyWindow(hWnd);  // the service is gone
    return;
  }
  if (nResult == PROTO_OK && answer.nType == PROTO_STATE)
    CarryOutState(hWnd, &answer);
}

static void Reply(HWND hWnd, HWND hTo, const uint8_t* pBytes, int nLen) {
  COPYDATASTRUCT data = {RELAY_ANSWER, (DWORD)(nLen > 0 ? nLen : 0),
                         (void*)pBytes};
  DWORD_PTR nResult;
  SendMessageTimeoutA(hTo, WM_COPYDATA, (WPARAM)hWnd, (LPARAM)&data,
                      SMTO_NORMAL, RELAY_TIMEOUT_MS, &nResult);
}

static LRESULT OnCopyData(HWND hWnd, HWND hFrom, const COPYDATASTRUCT* pData) {
  if (pData->dwData == RELAY_DEAF) {
    bDeaf = 1;
    return TRUE;
  }
  if (pData->dwData != RELAY_FRAME) return FALSE;
  uint8_t aAnswer[PROTO_READ_SIZE];
  int nLen = PipeRoundTrip(hPipe, (const uint8_t*)pData->lpData, pData->cbData,
                           aAnswer, sizeof aAnswer);
  Reply(hWnd, hFrom, aAnswer, nLen);
  return nLen >= 0;
}

static LRESULT CALLBACK StandInProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                    LPARAM lParam) {
  switch (uMsg) {
    case WM_TIMER:
      if (wParam == STATE_TIMER_ID) OnTimer(hWnd);
      return 0;
    case WM_COPYDATA:
      return OnCopyData(hWnd, (HWND)wParam, (const COPYDATASTRUCT*)lParam);
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam && !bEnding) {
        PipeMessage answer;
        bEnding = 1;
        Ask(PROTO_END, PROTO_END_SESSION, &answer);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPSTR szCmd,
                   int nShow) {
  (void)hPrev;
  (void)szCmd;
  (void)nShow;
  hPipe = OpenServicePipe(CONNECT_WAIT_MS);
  PipeMessage answer;
  if (hPipe == INVALID_HANDLE_VALUE || Ask(PROTO_HELLO, 0, &answer) != PROTO_OK ||
      answer.nType != PROTO_STATE)
    return 1;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = StandInProc;
  wc.hInstance = hInstance;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = STAND_IN_CLASS;
  RegisterClassA(&wc);
  HWND hWnd = CreateWindowA(STAND_IN_CLASS, STAND_IN_TITLE, WS_OVERLAPPEDWINDOW, 40,
                            40, 320, 120, NULL, NULL, hInstance, NULL);
  if (hWnd == NULL) return 1;
  // Shown without taking the focus from the tests beside it on the display.
  ShowWindow(hWnd, SW_SHOWNOACTIVATE);
  SetTimer(hWnd, STATE_TIMER_ID, STATE_PERIOD_MS, NULL);
  CarryOutState(hWnd, &answer);
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
  CloseHandle(hPipe);
  return 0;
}
