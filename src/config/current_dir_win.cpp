// The current directory on Windows, through GetCurrentDirectoryA.
#include "config/current_dir.h"

#include <windows.h>

int GetCurrentDir(char* szDir, unsigned nSize) {
  // The result is the length without the NUL when the directory fitted,
  // the size it needs (NUL included) when it did not, and 0 on failure.
  DWORD nLen = GetCurrentDirectoryA(nSize, szDir);
  if (nLen == 0 || nLen >= nSize) {
    if (nSize > 0) szDir[0] = '\0';
    return -1;
  }
  return 0;
}
