// Reader and writer of profile files: [section] headers and key = value
// lines. Self-contained: standard streams and string functions only, no
// heap, no state kept between calls; each call opens, reads and closes.
#ifndef TOLVEK_PROFILE_H
#define TOLVEK_PROFILE_H

#include <stdio.h>

#define PROFILE_LINE_SIZE 128    // 127 characters a read, and the NUL
#define PROFILE_NUMBER_SIZE 64   // number text of ProfileGetInt
#define PROFILE_PATH_SIZE 128    // target and temporary paths of the writer
#define PROFILE_WNUMBER_SIZE 16  // number text of ProfileWriteInt
#define PROFILE_TMP_NAME "__GUTMP__.tmp"

// Only this character separates directories in the writer's paths.
#ifdef _WIN32
#define PROFILE_PATH_SEP '\\'
#else
#define PROFILE_PATH_SEP '/'
#endif

// Results of ProfileReadLine.
#define PROFILE_LINE_OK 0
#define PROFILE_LINE_EOF 1
#define PROFILE_LINE_ERROR (-1)

// Reads the next non-blank line into szBuf without its "\n"; comment lines
// are skipped when bSkipComments is exactly 1. Returns 0, 1 (end) or -1.
int ProfileReadLine(char* szBuf, int nSize, FILE* pFile, int bSkipComments);

// Copies the value of szKey in szSection into szBuf: 1 when found, else 0
// with szDefault (when not null) copied instead.
int ProfileGetString(const char* szSection, const char* szKey,
                     const char* szDefault, char* szBuf, unsigned nSize,
                     const char* szPath);

// The value as a base-0 integer, or nDefault.
int ProfileGetInt(const char* szSection, const char* szKey, int nDefault,
                  const char* szPath);

// Lists section names (szSection null) or the key names of szSection, each
// followed by "\n". Returns 0, the needed size, -1 (file) or -2 (section).
int ProfileGetNames(const char* szSection, char* szBuf, int nSize,
                    const char* szPath);

// Re-entrant tokenizer: the position is kept only in *ppCursor.
char* ProfileToken(char* szText, const char* szDelims, char** ppCursor);

// Sets szKey in szSection of an existing file. 0 written, -1 failed (the
// file then unchanged), -2 section or key null.
int ProfileWriteString(const char* szSection, const char* szKey,
                       const char* szValue, const char* szPath);
int ProfileWriteInt(const char* szSection, const char* szKey, int nValue,
                    const char* szPath);

#endif
