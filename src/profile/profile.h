// Reader and writer of profile files: [section] headers and key = value
// lines. Self-contained: standard streams and string functions only, no
// heap, no state kept between calls; each call opens, reads and closes.
#ifndef TOLVEK_PROFILE_H
#define TOLVEK_PROFILE_H

#include <stddef.h>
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

// Results of ProfileGetString.
#define PROFILE_FOUND 1
#define PROFILE_NOT_FOUND 0

// Results of ProfileGetNames; any result above 0 is the size needed.
#define PROFILE_NAMES_ALL 0
#define PROFILE_NAMES_NO_FILE (-1)     // cannot be opened, or a read error
#define PROFILE_NAMES_NO_SECTION (-2)  // the section named is absent

// Results of ProfileWriteString, ProfileWriteInt and ProfileWriteKeys.
#define PROFILE_WRITE_DONE 0
#define PROFILE_WRITE_FAILED (-1)   // the target then unchanged
#define PROFILE_WRITE_NO_NAME (-2)  // section, key or value null

// ProfileReadLine's comment flag. Only exactly 1 skips comments, so that a
// stray value errs towards delivering every line: the writer, which must
// never drop a comment, cannot lose one through a flag it got wrong.
#define PROFILE_SKIP_COMMENTS 1
#define PROFILE_KEEP_COMMENTS 0

// Reads the next non-blank line into szBuf without its "\n"; comment lines
// are skipped when bSkipComments is exactly 1. Returns PROFILE_LINE_...
int ProfileReadLine(char* szBuf, int nSize, FILE* pFile, int bSkipComments);

// Copies the value of szKey in szSection into szBuf: PROFILE_FOUND, else
// PROFILE_NOT_FOUND with szDefault (when not null) copied instead.
int ProfileGetString(const char* szSection, const char* szKey,
                     const char* szDefault, char* szBuf, unsigned nSize,
                     const char* szPath);

// The value as a base-0 integer, or nDefault.
int ProfileGetInt(const char* szSection, const char* szKey, int nDefault,
                  const char* szPath);

// Lists section names (szSection null) or the key names of szSection, each
// followed by "\n". Returns PROFILE_NAMES_..., or the size needed.
int ProfileGetNames(const char* szSection, char* szBuf, int nSize,
                    const char* szPath);

// Re-entrant tokenizer: the position is kept only in *ppCursor.
char* ProfileToken(char* szText, const char* szDelims, char** ppCursor);

// Sets szKey in szSection of an existing file. Returns PROFILE_WRITE_...
int ProfileWriteString(const char* szSection, const char* szKey,
                       const char* szValue, const char* szPath);
int ProfileWriteInt(const char* szSection, const char* szKey, int nValue,
                    const char* szPath);

// One key and its text for ProfileWriteKeys.
typedef struct ProfileKeyValue {
  const char* szKey;
  const char* szValue;
} ProfileKeyValue;

#define PROFILE_WRITE_MAX_KEYS 8  // keys that one ProfileWriteKeys sets

// Sets the nKeys keys of pKeys in szSection of an existing file in one
// rewrite, pushed to the disk once: every key is written, or the file
// stays as it was. The file comes out byte for byte as ProfileWriteString
// of each key in turn leaves it, whenever every key line that it writes
// reads back as one line of that key: a key without blank, tab or "=" that
// begins with neither "[" nor "]", a key=value line of at most 127
// characters without a line end (or, on Windows, a Ctrl-Z).
// PROFILE_WRITE_NO_NAME also for no key, more than PROFILE_WRITE_MAX_KEYS,
// or a null key or value. Returns PROFILE_WRITE_...
int ProfileWriteKeys(const char* szSection, const ProfileKeyValue* pKeys,
                     int nKeys, const char* szPath);

// Length of the writer's temporary path for the target szPath: the
// target's folder up to its last PROFILE_PATH_SEP, then PROFILE_TMP_NAME.
size_t ProfileTempPathLength(const char* szPath);

// 1 when both the target szPath and its temporary path fit the writer's
// PROFILE_PATH_SIZE buffers with their NUL; 0 when every write to it fails.
int ProfileWriteFits(const char* szPath);

#endif
