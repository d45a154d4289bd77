// Enabling the shutdown privilege of the process's own token.
#include "common/shutdown_privilege.h"

#include <windows.h>

// Opens the process's own token, looks up the privilege's identifier on the local system and
// enables it there; the setting belongs to the token, so it outlasts the closed handle.
void EnableShutdownPrivilege(void) {
  HANDLE hToken;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken))
    return;
  TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueA(NULL, SE_SHUTDOWN_NAME,
                            &privileges.Privileges[0].Luid))
    AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, NULL, NULL);
  CloseHandle(hToken);
}
