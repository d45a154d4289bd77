// Entry point of tolvek-service.exe: without an option the service itself,
// else the command line's one task.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <wchar.h>
#include "service/service_control.h"

// Turns the command line into one call of the service control functions, and the outcome into an
// exit code and, where needed, a line of French text. The loop in main sorts the arguments into at
// most one task and an optional window exe. Installing and uninstalling then report through
// SayResult, while the service and console runs hand back their own code.
#define SAY_BYTES_SIZE 512
#define TEXT_CODE_PAGE 1252

// Accents show in any console; redirected, the bytes are Windows-1252.
static void Say(const WCHAR* wszText) {
  HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD nMode, nWritten;
  // GetConsoleMode fails on a file or a pipe, which is how redirected output is told from a
  // console.
  if (GetConsoleMode(hOut, &nMode)) {
    WriteConsoleW(hOut, wszText, (DWORD)wcslen(wszText), &nWritten, NULL);
    WriteConsoleW(hOut, L"\r\n", 2, &nWritten, NULL);
    return;
  }
  char szBytes[SAY_BYTES_SIZE];
  int nLen = WideCharToMultiByte(TEXT_CODE_PAGE, 0, wszText, -1, szBytes,
                                 sizeof szBytes, NULL, NULL);
  if (nLen > 0) printf("%s\r\n", szBytes);
  fflush(stdout);
}

static int SayResult(DWORD nError, const WCHAR* wszDone, const WCHAR* wszFailed) {
  WCHAR wszLine[SAY_BYTES_SIZE];
  if (nError == NO_ERROR) {
    Say(wszDone);
    return SERVICE_EXIT_OK;
  }
  _snwprintf(wszLine, SAY_BYTES_SIZE, L"%ls (erreur %lu)", wszFailed,
             (unsigned long)nError);
  // _snwprintf writes no terminator when the text fills the buffer, so the last cell is set by
  // hand.
  wszLine[SAY_BYTES_SIZE - 1] = L'\0';
  Say(wszLine);
  return SERVICE_EXIT_FAILED;
}

static int Usage(void) {
  Say(L"tolvek-service : le service de TOLVEK.");
  Say(L"  tolvek-service /install [/client-exe FENETRE]   installe et démarre le service");
  Say(L"  tolvek-service /uninstall                       arrête et supprime le service");
  Say(L"  tolvek-service /console [/client-exe FENETRE]   le même travail, hors service");
  return SERVICE_EXIT_USAGE;
}

int main(void) {
  int nArgs = 0;
  WCHAR** pArgs = CommandLineToArgvW(GetCommandLineW(), &nArgs);
  if (pArgs == NULL) return SERVICE_EXIT_FAILED;
  const WCHAR* wszTask = NULL;
  const WCHAR* wszClientExe = NULL;
  for (int i = 1; i < nArgs; i++) {
    // The option takes the next argument with it. When it comes last it has no value, counts as a
    // task instead, and ends in the usage text.
    if (_wcsicmp(pArgs[i], SERVICE_OPTION_CLIENT_EXE) == 0 && i + 1 < nArgs)
      wszClientExe = pArgs[++i];
    else if (wszTask == NULL)
      wszTask = pArgs[i];
    else
      return Usage();
  }
  if (wszTask == NULL) {
    // Blocks for the service's whole life; the usage code comes back when the program was started
    // by hand.
    int nCode = RunAsService(wszClientExe);
    return nCode == SERVICE_EXIT_USAGE ? Usage() : nCode;
  }
  if (_wcsicmp(wszTask, SERVICE_OPTION_INSTALL) == 0)
    return SayResult(InstallService(wszClientExe),
                     L"Service TOLVEK installé et démarré.",
                     L"Installation du service TOLVEK impossible");
  if (_wcsicmp(wszTask, SERVICE_OPTION_UNINSTALL) == 0)
    return SayResult(UninstallService(), L"Service TOLVEK arrêté et supprimé.",
                     L"Suppression du service TOLVEK impossible");
  if (_wcsicmp(wszTask, SERVICE_OPTION_CONSOLE) == 0)
    return RunInConsole(wszClientExe);
  return Usage();
}
