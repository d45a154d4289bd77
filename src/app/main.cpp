// Entry point of the guard: one instance per session of Windows, the logon
// window, and the message loop that runs until that window is destroyed.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include "resource.h"
#include "session/session.h"
#include "ui/logon_window.h"

#define GUARD_MUTEX_NAME "TOLVEK_MUTEX"
#define LOOP_FAILED_TEXT "Aïe ! "

HWND hLogonDlg;

// Runs until the quit message; returns the wParam of the last message
// retrieved. When not even one message could be retrieved there is no
// such wParam: 0 then, the code of every ordinary end.
static int RunMessageLoop(void) {
  MSG msg;
  WPARAM wLastParam = 0;
  BOOL nResult;
  while ((nResult = GetMessageA(&msg, NULL, 0, 0)) > 0) {
    wLastParam = msg.wParam;
    if (IsDialogMessageA(hLogonDlg, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (nResult == 0) wLastParam = msg.wParam;  // the quit message's code
  if (nResult < 0) {
    fputs(LOOP_FAILED_TEXT, stdout);
    fputs("\n", stdout);
  }
  return (int)wLastParam;
}

// Runs after the message loop, with every window gone: Windows then has
// nothing to ask this process, and a session that ends meanwhile simply
// ends it. Programs that refused the first request are closed unasked.
static void ForceShutdownWhenDue(int nSeconds) {
  if (nSeconds <= 0) return;
  Sleep((DWORD)nSeconds * 1000);
  RequestShutdown(EWX_SHUTDOWN | EWX_FORCE);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR szCmd,
                   int nShow) {
  (void)szCmd;
  (void)nShow;
  if (hPrevInstance != NULL) return 0;
  hInst = hInstance;
  // Never closed: the name lives exactly as long as this process.
  CreateMutexA(NULL, FALSE, GUARD_MUTEX_NAME);
  if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  // The manifest asks for common controls 6, whose dialogs XP creates only
  // once comctl32 is loaded: without this the logon window may never come.
  INITCOMMONCONTROLSEX iccControls = {sizeof iccControls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&iccControls);
  // The logon window hands its end's outcome back here.
  EndOutcome outcome = {0, 0};
  hLogonDlg = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                 LogonDlgProc, (LPARAM)&outcome);
  if (hLogonDlg == NULL) return 0;
  int nCode = RunMessageLoop();
  ForceShutdownWhenDue(outcome.nForceSeconds);
  return nCode;
}
