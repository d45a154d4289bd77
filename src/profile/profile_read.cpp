// Reading side of the profile-file library: the shared line reader, the
// tokenizer, and the three look-ups by section and key.
#include "profile/profile.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#define PROFILE_BLANKS " \t"
#define PROFILE_KEY_ENDS " \t="

static char* SkipBlanks(char* p) {
  return p + strspn(p, PROFILE_BLANKS);
}

static int IsHeaderName(char* szHeader, const char* szSection) {
  // szHeader points at the "["; the name runs to the first "]" or the end.
  char* pName = szHeader + 1;
  char* pClose = strchr(pName, ']');
  if (pClose != NULL) *pClose = '\0';
  return strcmp(pName, szSection) == 0;
}

int ProfileReadLine(char* szBuf, int nSize, FILE* pFile, int bSkipComments) {
  // With room for fewer than one character fgets would deliver empty lines
  // forever, and the blank-line skip below would never end.
  if (nSize < 2) return PROFILE_LINE_ERROR;
  for (;;) {
    if (fgets(szBuf, nSize, pFile) == NULL)
      return feof(pFile) ? PROFILE_LINE_EOF : PROFILE_LINE_ERROR;
    size_t nLen = strlen(szBuf);
    if (nLen > 0 && szBuf[nLen - 1] == '\n') szBuf[nLen - 1] = '\0';
    char* pFirst = SkipBlanks(szBuf);
    if (*pFirst == '\0') continue;
    if (bSkipComments == 1 && *pFirst == ';') continue;
    return PROFILE_LINE_OK;
  }
}

char* ProfileToken(char* szText, const char* szDelims, char** ppCursor) {
  char* p = (szText != NULL) ? szText : *ppCursor;
  if (p == NULL) return NULL;
  p += strspn(p, szDelims);
  if (*p == '\0') return NULL;  // the cursor stays where it was
  char* pEnd = p + strcspn(p, szDelims);
  if (*pEnd != '\0') {
    *pEnd = '\0';
    *ppCursor = pEnd + 1;
  } else {
    *ppCursor = NULL;
  }
  return p;
}

// The default is bounded by the buffer too, so that a default the caller
// got wrong is cut short instead of overrunning the buffer.
static void CopyDefault(const char* szDefault, char* szBuf, unsigned nSize) {
  if (szDefault == NULL || nSize == 0) return;
  size_t nLen = strlen(szDefault);
  if (nLen > nSize - 1) nLen = nSize - 1;
  memcpy(szBuf, szDefault, nLen);
  szBuf[nLen] = '\0';
}

// Reads up to the first header that starts in column 1 and bears the name.
static int SeekColumnOneSection(FILE* pFile, char* szLine,
                                const char* szSection) {
  while (ProfileReadLine(szLine, PROFILE_LINE_SIZE, pFile, 1) ==
         PROFILE_LINE_OK) {
    if (szLine[0] == '[' && IsHeaderName(szLine, szSection)) return 1;
  }
  return 0;
}

// Finds the first line of the section whose key name is szKey and leaves
// it in szLine; returns the key name's start, or null when the section
// ends first. The first character belongs to the name even if it is "=".
static char* SeekKeyLine(FILE* pFile, char* szLine, const char* szKey) {
  size_t nKeyLen = strlen(szKey);
  while (ProfileReadLine(szLine, PROFILE_LINE_SIZE, pFile, 1) ==
         PROFILE_LINE_OK) {
    if (szLine[0] == '[') return NULL;
    char* pName = SkipBlanks(szLine);
    size_t nNameLen = 1 + strcspn(pName + 1, PROFILE_KEY_ENDS);
    if (nNameLen == nKeyLen && memcmp(pName, szKey, nKeyLen) == 0)
      return pName;
  }
  return NULL;
}

// The value after the first "=", without the blanks after the "=" and the
// blanks and line ends at its end; null for a line without "=".
static char* CutValue(char* pName) {
  char* pEq = strchr(pName, '=');
  if (pEq == NULL) return NULL;
  char* pValue = SkipBlanks(pEq + 1);
  size_t nLen = strlen(pValue);
  while (nLen > 0 && (pValue[nLen - 1] == ' ' || pValue[nLen - 1] == '\t' ||
                      pValue[nLen - 1] == '\n'))
    nLen--;
  pValue[nLen] = '\0';
  return pValue;
}

static int FindValue(FILE* pFile, const char* szSection, const char* szKey,
                     char* szBuf, unsigned nSize) {
  char szLine[PROFILE_LINE_SIZE];
  if (szSection == NULL) return 0;
  if (!SeekColumnOneSection(pFile, szLine, szSection)) return 0;
  if (szKey == NULL) return 0;
  char* pName = SeekKeyLine(pFile, szLine, szKey);
  if (pName == NULL) return 0;
  char* pValue = CutValue(pName);
  if (pValue == NULL) return 0;
  size_t nLen = strlen(pValue);
  if (nLen > nSize - 1) return 0;  // never a truncated value
  memcpy(szBuf, pValue, nLen + 1);
  return 1;
}

int ProfileGetString(const char* szSection, const char* szKey,
                     const char* szDefault, char* szBuf, unsigned nSize,
                     const char* szPath) {
  // No room even for the NUL: nothing can be delivered, not even a default.
  if (nSize == 0) return 0;
  FILE* pFile = fopen(szPath, "r");
  if (pFile == NULL) {
    CopyDefault(szDefault, szBuf, nSize);
    return 0;
  }
  int nFound = FindValue(pFile, szSection, szKey, szBuf, nSize);
  fclose(pFile);
  if (!nFound) CopyDefault(szDefault, szBuf, nSize);
  return nFound;
}

int ProfileGetInt(const char* szSection, const char* szKey, int nDefault,
                  const char* szPath) {
  char szNumber[PROFILE_NUMBER_SIZE];
  if (ProfileGetString(szSection, szKey, NULL, szNumber, PROFILE_NUMBER_SIZE,
                       szPath) == 0)
    return nDefault;
  char* pStop = NULL;
  long nValue = strtol(szNumber, &pStop, 0);
  if (*pStop != '\0' && *pStop != ' ' && *pStop != '\t') return nDefault;
  // long is 64 bits on some hosts: clamp to the 32-bit range here so that
  // every build gives the same limits as a 32-bit long would.
  if (nValue > INT_MAX) return INT_MAX;
  if (nValue < INT_MIN) return INT_MIN;
  return (int)nValue;
}

// Appends one name and its "\n" when the whole list so far still fits.
static void AddName(const char* szName, char* szBuf, int nSize,
                    int* pnNeeded) {
  int nLen = (int)strlen(szName);
  int nAt = *pnNeeded - 1;  // where the list's NUL stands while all fit
  *pnNeeded += nLen + 1;
  if (*pnNeeded > nSize) return;
  memcpy(szBuf + nAt, szName, (size_t)nLen);
  szBuf[nAt + nLen] = '\n';
  szBuf[nAt + nLen + 1] = '\0';
}

// Reads up to the first header, indented or not, bearing the name.
// Returns 0 when found, -2 at the end of the file, -1 on a read error.
static int SeekAnySection(FILE* pFile, char* szLine, const char* szSection) {
  for (;;) {
    int nRead = ProfileReadLine(szLine, PROFILE_LINE_SIZE, pFile, 1);
    if (nRead == PROFILE_LINE_ERROR) return -1;
    if (nRead == PROFILE_LINE_EOF) return -2;
    char* pFirst = SkipBlanks(szLine);
    if (*pFirst == '[' && IsHeaderName(pFirst, szSection)) return 0;
  }
}

// A line that gives no name (a bare "[]", or only "=" and blanks in a
// section) adds nothing to the list; the listing goes on after it.
static int ListNames(FILE* pFile, int bKeys, char* szBuf, int nSize,
                     int* pnNeeded) {
  char szLine[PROFILE_LINE_SIZE];
  for (;;) {
    int nRead = ProfileReadLine(szLine, PROFILE_LINE_SIZE, pFile, 1);
    if (nRead == PROFILE_LINE_ERROR) return -1;
    if (nRead == PROFILE_LINE_EOF) return 0;
    char* pFirst = SkipBlanks(szLine);
    char* pCursor = NULL;
    char* pName = NULL;
    if (bKeys) {
      if (*pFirst == '[') return 0;
      pName = ProfileToken(pFirst, PROFILE_KEY_ENDS, &pCursor);
    } else if (*pFirst == '[') {
      pName = ProfileToken(pFirst + 1, "]", &pCursor);
    }
    if (pName != NULL) AddName(pName, szBuf, nSize, pnNeeded);
  }
}

int ProfileGetNames(const char* szSection, char* szBuf, int nSize,
                    const char* szPath) {
  // Without room for the list's NUL there is nothing sound to return.
  if (nSize < 1) return -1;
  FILE* pFile = fopen(szPath, "r");
  if (pFile == NULL) return -1;
  szBuf[0] = '\0';
  int nNeeded = 1;
  int nResult = 0;
  if (szSection != NULL) {
    char szLine[PROFILE_LINE_SIZE];
    nResult = SeekAnySection(pFile, szLine, szSection);
  }
  if (nResult == 0)
    nResult = ListNames(pFile, szSection != NULL, szBuf, nSize, &nNeeded);
  fclose(pFile);
  if (nResult != 0) return nResult;
  return (nNeeded <= nSize) ? 0 : nNeeded;
}
