// The process's current directory: the one platform service of the
// configuration code.
#ifndef TOLVEK_CURRENT_DIR_H
#define TOLVEK_CURRENT_DIR_H

#ifdef _WIN32
#define CFG_PATH_SEP "\\"
#else
#define CFG_PATH_SEP "/"
#endif

// Copies the current directory into szDir (nSize bytes): 0 on success, -1
// when it cannot be read or does not fit.
int GetCurrentDir(char* szDir, unsigned nSize);

#endif
