// The current directory on the native build, through getcwd.
#include "config/current_dir.h"

#include <unistd.h>

int GetCurrentDir(char* szDir, unsigned nSize) {
  // getcwd fails (ERANGE) instead of cutting a directory that does not fit.
  if (nSize == 0) return -1;
  if (getcwd(szDir, nSize) == NULL) {
    szDir[0] = '\0';
    return -1;
  }
  return 0;
}
