// The service and the service manager: installing and removing it, the
// dispatcher with the service's main function and its control handler,
// and the same worker run as a plain process.
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include "service/service_control.h"
#include "service/service.h"

// Installs and removes the service, and runs the same worker loop with or without the service
// manager. Both ways of running go through StartGuarding, RunServiceLoop and StopGuarding in that
// order, on one thread. The handlers run on other threads and reach the guard through pRunning;
// setting its hStop is what ends the loop. Under the manager, ServiceMain also reports the states
// around these calls, from start pending to stopped.
#define STOP_WAIT_MS 10000
#define STOP_POLL_MS 50
#define START_HINT_MS 5000
#define FAILURE_RESTART_MS 1000  // the service manager's restart, where it has one
#define FAILURE_RESET_SECONDS 86400
#define FAILURE_ACTIONS 3

static ServiceGuard* pRunning;  // for the control handler
static SERVICE_STATUS_HANDLE hStatus;
static SERVICE_STATUS status;
static WCHAR wszClientOverride[SERVICE_EXE_PATH_SIZE];

static void ReportStatus(DWORD nState, DWORD nExitCode) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = nState;
  status.dwWin32ExitCode = nExitCode;
  // Controls are accepted only while running. StartGuarding has set pRunning before that state is
  // reported, so a stop request finds an event to set.
  status.dwControlsAccepted =
      nState == SERVICE_RUNNING
          ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN |
                SERVICE_ACCEPT_SESSIONCHANGE
          : 0;
  status.dwWaitHint = nState == SERVICE_RUNNING ? 0 : START_HINT_MS;
  // The manager expects the checkpoint to grow during a pending state and to be zero otherwise. A
  // normal life gives 1 for start pending, 0 for running, 1 for stop pending and 0 for stopped.
  status.dwCheckPoint = nState == SERVICE_RUNNING || nState == SERVICE_STOPPED
                            ? 0
                            : status.dwCheckPoint + 1;
  SetServiceStatus(hStatus, &status);
}

// Runs on the dispatcher's thread: it only hands the news to the worker.
static DWORD WINAPI ControlHandler(DWORD nControl, DWORD nEvent, LPVOID pData,
                                   LPVOID pContext) {
  (void)pContext;
  switch (nControl) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      ReportStatus(SERVICE_STOP_PENDING, NO_ERROR);
      // The handler returns without waiting for the worker; ServiceMain reports the stopped state
      // once the loop has ended and the guard is freed.
      if (pRunning != NULL) SetEvent(pRunning->hStop);
      return NO_ERROR;
    case SERVICE_CONTROL_SESSIONCHANGE:
      if (pRunning != NULL && pData != NULL)
        NoteSessionChange(pRunning, nEvent,
                          ((WTSSESSION_NOTIFICATION*)pData)->dwSessionId);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
  }
  return ERROR_CALL_NOT_IMPLEMENTED;
}

// The guard made and started, and known to the control handlers; NULL
// when it cannot start.
static ServiceGuard* StartGuarding(const WCHAR* wszClientExe, int bConsole) {
  ServiceGuard* pService = (ServiceGuard*)calloc(1, sizeof(ServiceGuard));
  // free accepts NULL, so one branch serves both a failed allocation and a failed initialisation.
  if (pService == NULL || !InitServiceGuard(pService, wszClientExe, bConsole)) {
    free(pService);
    return NULL;
  }
  pRunning = pService;
  return pService;
}

static void StopGuarding(ServiceGuard* pService) {
  FreeServiceGuard(pService);
  pRunning = NULL;
  free(pService);
}

static void WINAPI ServiceMain(DWORD nArgs, LPWSTR* pArgs) {
  (void)nArgs;
  (void)pArgs;
  hStatus = RegisterServiceCtrlHandlerExW(SERVICE_NAME, ControlHandler, NULL);
  // Without a status handle no state can be reported, so nothing is started.
  if (hStatus == NULL) return;
  ReportStatus(SERVICE_START_PENDING, NO_ERROR);
  ServiceGuard* pService = StartGuarding(wszClientOverride, 0);
  if (pService == NULL) {
    ReportStatus(SERVICE_STOPPED, ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  ReportStatus(SERVICE_RUNNING, NO_ERROR);
  RunServiceLoop(pService);
  StopGuarding(pService);
  ReportStatus(SERVICE_STOPPED, NO_ERROR);
}

int RunAsService(const WCHAR* wszClientExe) {
  // ServiceMain is called by the dispatcher and cannot be given this path directly, so it waits in
  // a static buffer. Copying one character less than the size keeps the final zero; a longer path
  // is cut.
  if (wszClientExe != NULL)
    wcsncpy(wszClientOverride, wszClientExe, SERVICE_EXE_PATH_SIZE - 1);
  // The service table takes a pointer to writable text, hence an array and not the literal itself.
  static WCHAR wszName[] = SERVICE_NAME;
  SERVICE_TABLE_ENTRYW table[] = {{wszName, ServiceMain}, {NULL, NULL}};
  // On success this call returns only after the service has stopped. The connect error means that
  // the service manager did not start this process, and main answers it with the usage text.
  if (StartServiceCtrlDispatcherW(table)) return SERVICE_EXIT_OK;
  return GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
             ? SERVICE_EXIT_USAGE
             : SERVICE_EXIT_FAILED;
}

static BOOL WINAPI OnConsoleBreak(DWORD nEvent) {
  (void)nEvent;
  if (pRunning != NULL) SetEvent(pRunning->hStop);
  // TRUE marks Ctrl+C as handled, so the default handler does not end the process before the loop
  // and StopGuarding have finished.
  return TRUE;
}

int RunInConsole(const WCHAR* wszClientExe) {
  ServiceGuard* pService = StartGuarding(wszClientExe, 1);
  if (pService == NULL) return SERVICE_EXIT_FAILED;
  SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
  RunServiceLoop(pService);
  StopGuarding(pService);
  return SERVICE_EXIT_OK;
}

// The service's command line: its own exe, quoted, and the window it is
// to start when that is not tolvek.exe beside it.
static int BuildServiceCommand(const WCHAR* wszClientExe, WCHAR* wszCommand) {
  WCHAR wszSelf[SERVICE_EXE_PATH_SIZE];
  DWORD nLen = GetModuleFileNameW(NULL, wszSelf, SERVICE_EXE_PATH_SIZE);
  // A result equal to the buffer size means that the path was cut, and a cut path must not be
  // registered.
  if (nLen == 0 || nLen >= SERVICE_EXE_PATH_SIZE) return 0;
  int nWritten;
  if (wszClientExe != NULL)
    nWritten = _snwprintf(wszCommand, SERVICE_COMMAND_SIZE, L"\"%ls\" %ls \"%ls\"",
                          wszSelf, SERVICE_OPTION_CLIENT_EXE, wszClientExe);
  else
    nWritten = _snwprintf(wszCommand, SERVICE_COMMAND_SIZE, L"\"%ls\"", wszSelf);
  // A negative count means that the text was cut, and a count equal to the size means that there
  // was no room for the terminator; both are refused.
  return nWritten > 0 && nWritten < SERVICE_COMMAND_SIZE;
}

// Where the service manager can restart a service that died, it does so
// (Wine accepts the setting and does nothing with it).
static void AskForRestarts(SC_HANDLE hService) {
  SC_ACTION aActions[FAILURE_ACTIONS];
  for (int i = 0; i < FAILURE_ACTIONS; i++) {
    aActions[i].Type = SC_ACTION_RESTART;
    aActions[i].Delay = FAILURE_RESTART_MS;
  }
  SERVICE_FAILURE_ACTIONSW failure;
  memset(&failure, 0, sizeof failure);
  // The failure count returns to zero after 86400 seconds, one day, without a failure. Past the
  // third failure the manager repeats the last action, so it still restarts the service.
  failure.dwResetPeriod = FAILURE_RESET_SECONDS;
  failure.cActions = FAILURE_ACTIONS;
  failure.lpsaActions = aActions;
  ChangeServiceConfig2W(hService, SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
}

static SC_HANDLE CreateOrUpdate(SC_HANDLE hManager, const WCHAR* wszCommand) {
  SC_HANDLE hService = CreateServiceW(
      hManager, SERVICE_NAME, SERVICE_DISPLAY_NAME, SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
      wszCommand, NULL, NULL, NULL, NULL, NULL);
  // Only a service that already exists leads on to the update below; any other failure returns
  // NULL, and InstallService reads the error code.
  if (hService != NULL || GetLastError() != ERROR_SERVICE_EXISTS)
    return hService;
  hService = OpenServiceW(hManager, SERVICE_NAME, SERVICE_ALL_ACCESS);
  // The NULL arguments leave the account, the dependencies and the other settings as they are; the
  // command line, start type and display name are written anew.
  if (hService != NULL &&
      !ChangeServiceConfigW(hService, SERVICE_WIN32_OWN_PROCESS,
                            SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                            wszCommand, NULL, NULL, NULL, NULL, NULL,
                            SERVICE_DISPLAY_NAME)) {
    CloseServiceHandle(hService);
    hService = NULL;
  }
  return hService;
}

DWORD InstallService(const WCHAR* wszClientExe) {
  WCHAR wszCommand[SERVICE_COMMAND_SIZE];
  // The command is built before the manager is opened, so a path too long ends the installation
  // with nothing changed.
  if (!BuildServiceCommand(wszClientExe, wszCommand))
    return ERROR_FILENAME_EXCED_RANGE;
  SC_HANDLE hManager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  if (hManager == NULL) return GetLastError();
  // An upgrade keeps the zone recorded at the first installation.
  if (!HoldRecordedTimeZone()) RecordTimeZone();
  SC_HANDLE hService = CreateOrUpdate(hManager, wszCommand);
  DWORD nResult = NO_ERROR;
  if (hService == NULL) {
    nResult = GetLastError();
  } else {
    AskForRestarts(hService);
    // A service already running counts as success. After an update it keeps its current process,
    // and the new command line applies from its next start.
    if (!StartServiceW(hService, 0, NULL) &&
        GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
      nResult = GetLastError();
    CloseServiceHandle(hService);
  }
  CloseServiceHandle(hManager);
  return nResult;
}

static void StopAndWait(SC_HANDLE hService) {
  SERVICE_STATUS now;
  // The request fails at once when the service is not running, and there is then nothing to wait
  // for.
  if (!ControlService(hService, SERVICE_CONTROL_STOP, &now)) return;
  // At most 200 polls of 50 ms, about ten seconds. The caller is not told whether the stop was
  // reached and goes on to the deletion either way.
  for (int nWaited = 0; nWaited < STOP_WAIT_MS; nWaited += STOP_POLL_MS) {
    if (!QueryServiceStatus(hService, &now) ||
        now.dwCurrentState == SERVICE_STOPPED)
      return;
    Sleep(STOP_POLL_MS);
  }
}

DWORD UninstallService(void) {
  SC_HANDLE hManager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
  if (hManager == NULL) return GetLastError();
  SC_HANDLE hService = OpenServiceW(
      hManager, SERVICE_NAME, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  DWORD nResult = NO_ERROR;
  if (hService == NULL) {
    nResult = GetLastError();
  } else {
    StopAndWait(hService);
    // Windows only marks the service for deletion here; the entry goes once the service has
    // stopped and its open handles are closed.
    if (!DeleteService(hService)) nResult = GetLastError();
    // The recorded zone is dropped only after a successful deletion, so a service that stays keeps
    // its reckoning of the day.
    if (nResult == NO_ERROR) ForgetTimeZone();
    CloseServiceHandle(hService);
  }
  CloseServiceHandle(hManager);
  return nResult;
}
