// The veto window of the shutdown request, on a thread of its own.
#include "support/shutdown_veto.h"

ShutdownSeen shutdownSeen;

static void (*fnQueryHook)(void);
static HANDLE hVetoThread;
static DWORD nVetoThreadId;

static LRESULT CALLBACK VetoProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                 LPARAM lParam) {
  switch (uMsg) {
    case WM_QUERYENDSESSION:
      if (fnQueryHook) fnQueryHook();
      InterlockedIncrement(&shutdownSeen.nQueries);
      return FALSE;  // never let the prefix's session end
    case WM_ENDSESSION:
      InterlockedIncrement(wParam ? &shutdownSeen.nEndsAccepted
                                  : &shutdownSeen.nEndsVetoed);
      return 0;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

static DWORD WINAPI VetoThread(LPVOID pReady) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = VetoProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "TolvekTestVeto";
  RegisterClassA(&wc);
  HWND hVeto = CreateWindowA(wc.lpszClassName, "veto", WS_OVERLAPPED, 0, 0,
                             50, 50, NULL, NULL, wc.hInstance, NULL);
  SetEvent((HANDLE)pReady);
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
  DestroyWindow(hVeto);
  return 0;
}

void StartShutdownVeto(void (*fnOnQuery)(void)) {
  shutdownSeen.nQueries = 0;
  shutdownSeen.nEndsVetoed = 0;
  shutdownSeen.nEndsAccepted = 0;
  fnQueryHook = fnOnQuery;
  HANDLE hReady = CreateEventA(NULL, TRUE, FALSE, NULL);
  hVetoThread = CreateThread(NULL, 0, VetoThread, hReady, 0, &nVetoThreadId);
  WaitForSingleObject(hReady, INFINITE);
  CloseHandle(hReady);
}

void StopShutdownVeto(void) {
  if (hVetoThread == NULL) return;
  PostThreadMessageA(nVetoThreadId, WM_QUIT, 0, 0);
  WaitForSingleObject(hVetoThread, INFINITE);
  CloseHandle(hVetoThread);
  hVetoThread = NULL;
  fnQueryHook = nullptr;
}
