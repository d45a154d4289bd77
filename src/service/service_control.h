// What tolvek-service.exe does with its command line: install or remove
// itself, run under the service manager, or run the same worker as a
// plain process.
#ifndef TOLVEK_SERVICE_CONTROL_H
#define TOLVEK_SERVICE_CONTROL_H

#include <windows.h>

#define SERVICE_OPTION_INSTALL L"/install"
#define SERVICE_OPTION_UNINSTALL L"/uninstall"
#define SERVICE_OPTION_CONSOLE L"/console"
// Names the window to start instead of tolvek.exe beside the service: a
// stand-in for the tests, until the guard has its client mode.
#define SERVICE_OPTION_CLIENT_EXE L"/client-exe"

#define SERVICE_EXIT_OK 0
#define SERVICE_EXIT_FAILED 1
#define SERVICE_EXIT_USAGE 2

// Create (or update) and start the service, automatic start, LocalSystem;
// wszClientExe null for tolvek.exe. A Windows error code, NO_ERROR on
// success.
DWORD InstallService(const WCHAR* wszClientExe);
// Stop and delete it.
DWORD UninstallService(void);
// The service manager's dispatcher; SERVICE_EXIT_USAGE when the program
// was not started by the service manager.
int RunAsService(const WCHAR* wszClientExe);
// The same worker in this process until Ctrl+C.
int RunInConsole(const WCHAR* wszClientExe);

#endif
