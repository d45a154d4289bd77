// Puts the writer's temporary file in the target's place on POSIX hosts:
// rename replaces an existing target atomically.
#include "profile/replace_file.h"

#include <stdio.h>

int ProfileReplaceFile(const char* szTemp, const char* szTarget) {
  return (rename(szTemp, szTarget) == 0) ? 0 : -1;
}
