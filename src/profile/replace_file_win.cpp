// Puts the writer's temporary file in the target's place on Windows, in
// one step. The only file of the library that needs a Windows header.
#include "profile/replace_file.h"

#include <windows.h>

// Virus scanners and indexers open a freshly written file for a moment;
// a few tries over about a tenth of a second ride that out.
#define REPLACE_TRIES 5
#define REPLACE_PAUSE_MS 25

static int IsPassingLock(DWORD dwError) {
  return dwError == ERROR_SHARING_VIOLATION ||
         dwError == ERROR_ACCESS_DENIED || dwError == ERROR_LOCK_VIOLATION;
}

int ProfileReplaceFile(const char* szTemp, const char* szTarget) {
  for (int nTry = 1;; nTry++) {
    if (MoveFileExA(szTemp, szTarget,
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    if (nTry >= REPLACE_TRIES || !IsPassingLock(GetLastError())) return -1;
    Sleep(REPLACE_PAUSE_MS);
  }
}
