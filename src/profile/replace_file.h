// The one platform service of the writer: put a finished temporary file in
// the place of the target in a single step.
#ifndef TOLVEK_REPLACE_FILE_H
#define TOLVEK_REPLACE_FILE_H

// Returns 0 when szTemp now stands at szTarget, -1 when the target is
// still the old file (szTemp is then left for the caller to remove).
int ProfileReplaceFile(const char* szTemp, const char* szTarget);

#endif
