// Entry point of the guard: one instance per session of Windows, the logon
// window, and the message loop that runs until that window is destroyed.
// With "/client" it is the window of the service, which decides everything.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include "resource.h"
#include "client/pipe_link.h"
#include "session/session.h"
#include "ui/logon_window.h"

#define GUARD_MUTEX_NAME "TOLVEK_MUTEX"
#define LOOP_FAILED_TEXT "Aïe ! "
#define CLIENT_OPTION "/client"
#define CLIENT_OPTION_SIZE 8      // the option and its terminator
#define EXIT_NO_SERVICE 1         // the window found no service to serve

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

// Whether one word of the command line, in any case, is "/client".
static int AsksForClient(const char* szCmd) {
  const char* p = szCmd;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') p++;
    size_t nLen = strcspn(p, " \t");
    if (nLen == CLIENT_OPTION_SIZE - 1 && _strnicmp(p, CLIENT_OPTION, nLen) == 0)
      return 1;
    p += nLen;
  }
  return 0;
}

// The window of the service: no tolvek.ini and no mutex, whose name any
// user could take first to keep the window away; the service itself
// refuses a second window. It ends when the window does, or at once when
// no service of ours will have it; a window that did not say why it ends
// is started again by the service.
static int RunClient(void) {
  PipeLink link;
  PipeMessage first;
  if (!LinkInit(&link, NULL, NULL) || LinkConnect(&link, &first) != LINK_OK) {
    LinkFree(&link);
    return EXIT_NO_SERVICE;
  }
  // The service forces the end itself: nothing is handed over.
  LogonStart start = {NULL, &link, &first};
  hLogonDlg = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                 LogonDlgProc, (LPARAM)&start);
  int nCode = hLogonDlg != NULL ? RunMessageLoop() : 0;
  // A quit message from elsewhere leaves the window: its icon goes with it.
  if (hLogonDlg != NULL && IsWindow(hLogonDlg)) DestroyWindow(hLogonDlg);
  LinkFree(&link);
  return nCode;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR szCmd,
                   int nShow) {
  (void)nShow;
  if (hPrevInstance != NULL) return 0;
  hInst = hInstance;
  int bClient = AsksForClient(szCmd);
  if (!bClient) {
    // Never closed: the name lives exactly as long as this process.
    CreateMutexA(NULL, FALSE, GUARD_MUTEX_NAME);
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  }
  // The manifest asks for common controls 6, whose dialogs XP creates only
  // once comctl32 is loaded: without this the logon window may never come.
  INITCOMMONCONTROLSEX iccControls = {sizeof iccControls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&iccControls);
  if (bClient) return RunClient();
  // The logon window hands its end's outcome back here.
  EndOutcome outcome = {0, 0};
  LogonStart start = {&outcome, NULL, NULL};
  hLogonDlg = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                 LogonDlgProc, (LPARAM)&start);
  if (hLogonDlg == NULL) return 0;
  int nCode = RunMessageLoop();
  ForceShutdownWhenDue(outcome.nForceSeconds);
  return nCode;
}
