// The checks: the file's bytes, its lines, and what the guard's loaders
// make of it, each turned into findings and into the summary of what the
// guard will do.
#include "verif/verif.h"

#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "config/config.h"
#include "config/config_keys.h"
#include "config/current_dir.h"
#include "config/local_date.h"
#include "core/day_rules.h"
#include "core/rules.h"
#include "profile/profile.h"
#include "common/message_codes.h"
#include "profile/profile_line.h"
#include "verif/verif_platform.h"
#include "verif/verif_scan.h"
#include "verif/verif_texts.h"

#define SHOWN_SIZE 200         // a name or value quoted in a finding
#define MAX_READ_BYTES (4L * 1024 * 1024)  // more is no configuration file

// SEC_OTHER: an account, or a section the guard does not know. The keys
// the guard reads in each are the rows of the key table (config_keys.h):
// a new key gets its row there, and here only the checks and words of its
// own.
enum SectionKind { SEC_OTHER, SEC_COMMENT, SEC_SECURITY, SEC_USERS };

static const char* const aszKnownSections[] = {SECTION_COMMENT,
                                               SECTION_SECURITY,
                                               CFG_USERS_MARKER};

#define COUNT_OF(a) ((int)(sizeof(a) / sizeof((a)[0])))

// One account as the section list gives it: a word after "Users".
struct AccountWord {
  char szName[PROFILE_LINE_SIZE];
  int nHeader;    // the header the word was cut from
  int bListed;    // it fits the loader's 260-byte list
};

// Everything the checks share for one file.
struct CheckRun {
  VerifReport* pReport;
  const char* szPath;   // the file as the reader opens it
  char szFull[VERIF_PATH_SIZE];
  char szDir[VERIF_PATH_SIZE];
  VerifScan scan;
  int nUsersHeader;     // header holding the "Users" word, or -1
  AccountWord* pAccounts;
  int nAccounts;
  GuardConfig* pConfig;
  int nConfigCode;
  int nUsersCode;
  LocalMoment now;      // the moment of the check (zero when unknown)
  char szToday[CFG_TEXT_SIZE];
};

// The weekdays by their numbers, and the order in which a week is told.
static const char* const aszWeekdays[DAY_WEEKDAYS] = {
    TX_DAY_0, TX_DAY_1, TX_DAY_2, TX_DAY_3, TX_DAY_4, TX_DAY_5, TX_DAY_6};
static const int anWeekOrder[DAY_WEEKDAYS] = {1, 2, 3, 4, 5, 6, 0};

// A file text quoted in the output's encoding.
static const char* Shown(const char* szFile, char* szOut) {
  FileTextForOutput(szFile, szOut, SHOWN_SIZE);
  return szOut;
}

static const char* Plural(long n, const char* szOne, const char* szMany) {
  return (n >= -1 && n <= 1) ? szOne : szMany;
}

// The text the guard shows for nCode (szValue: the next period's start),
// into szOut of MESSAGE_TEXT_SIZE bytes, to be quoted.
static const char* GuardText(unsigned nCode, const char* szValue,
                             char* szOut) {
  if (!FormatMessageText(nCode, szValue, szOut, MESSAGE_TEXT_SIZE))
    szOut[0] = '\0';
  return szOut;
}

/* ---- names: nearest known name, case ---- */

// Letters to add, remove, change or swap (side by side) to go from a to
// b, case aside.
static int EditDistance(const char* a, const char* b) {
  size_t nA = strlen(a), nB = strlen(b);
  if (nA > 40 || nB > 40) return 99;
  int anD[41][41];
  for (size_t i = 0; i <= nA; i++) anD[i][0] = (int)i;
  for (size_t j = 0; j <= nB; j++) anD[0][j] = (int)j;
  for (size_t i = 1; i <= nA; i++)
    for (size_t j = 1; j <= nB; j++) {
      int ca = tolower((unsigned char)a[i - 1]);
      int cb = tolower((unsigned char)b[j - 1]);
      int n = anD[i - 1][j - 1] + (ca != cb);
      if (anD[i - 1][j] + 1 < n) n = anD[i - 1][j] + 1;
      if (anD[i][j - 1] + 1 < n) n = anD[i][j - 1] + 1;
      if (i > 1 && j > 1 && ca == tolower((unsigned char)b[j - 2]) &&
          tolower((unsigned char)a[i - 2]) == cb && anD[i - 2][j - 2] + 1 < n)
        n = anD[i - 2][j - 2] + 1;
      anD[i][j] = n;
    }
  return anD[nA][nB];
}

static int SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return 0;
  return *a == *b;
}

// A known name nearer to szName than *pnBest: equal but for case, or at
// most two letters apart (one for short names). The first of equals wins.
static void ConsiderName(const char* szName, const char* szKnown,
                         const char** pszBest, int* pnBest) {
  int n = EditDistance(szName, szKnown);
  int nLimit = strlen(szKnown) >= 5 ? 2 : 1;
  if (n <= nLimit && n < *pnBest) {
    *pnBest = n;
    *pszBest = szKnown;
  }
}

// The known name nearest to szName among aszNames, or null when none.
static const char* Nearest(const char* szName, const char* const* aszNames,
                           int nNames) {
  const char* szBest = NULL;
  int nBest = 99;
  for (int i = 0; i < nNames; i++)
    ConsiderName(szName, aszNames[i], &szBest, &nBest);
  return szBest;
}

static int SectionKindOf(const char* szName) {
  if (strcmp(szName, SECTION_COMMENT) == 0) return SEC_COMMENT;
  if (strcmp(szName, SECTION_SECURITY) == 0) return SEC_SECURITY;
  if (strcmp(szName, CFG_USERS_MARKER) == 0) return SEC_USERS;
  return SEC_OTHER;
}

// Whether a row of the key table is read in a section of kind nKind.
static int RowIsIn(const CfgKey* pKey, int nKind) {
  if (pKey->szSection == NULL) return nKind == SEC_OTHER;
  return SectionKindOf(pKey->szSection) == nKind;
}

// Whether a key line named pName (nLen bytes) holds a text that is typed
// at the logon, whatever its section.
static int IsTypedKey(const char* pName, size_t nLen) {
  for (int i = 0; i < nCfgKeys; i++)
    if ((aCfgKeys[i].nFlags & CFG_KEY_TYPED) &&
        ProfileNameIs(pName, nLen, aCfgKeys[i].szKey))
      return 1;
  return 0;
}

/* ---- the file's bytes ---- */

// A UTF-8 sequence of two to four bytes starts at p.
static int IsUtf8Sequence(const unsigned char* p, const unsigned char* pEnd) {
  int nMore = (*p >= 0xC2 && *p <= 0xDF) ? 1
              : (*p >= 0xE0 && *p <= 0xEF) ? 2
              : (*p >= 0xF0 && *p <= 0xF4) ? 3 : 0;
  if (nMore == 0 || p + nMore >= pEnd) return 0;
  for (int i = 1; i <= nMore; i++)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return 1;
}

// A line of accents written as UTF-8: a name or password then never
// matches what is typed, elsewhere the text reads otherwise.
static void CheckUtf8Line(CheckRun* pRun, const unsigned char* pStart,
                          const unsigned char* pEnd, int nLine) {
  int bUtf8 = 0;
  for (const unsigned char* p = pStart; p < pEnd && !bUtf8; p++)
    bUtf8 = *p >= 0x80 && IsUtf8Sequence(p, pEnd);
  if (!bUtf8) return;
  char szLine[PROFILE_LINE_SIZE];
  size_t nLen = (size_t)(pEnd - pStart);
  if (nLen > PROFILE_LINE_SIZE - 1) nLen = PROFILE_LINE_SIZE - 1;
  memcpy(szLine, pStart, nLen);
  szLine[nLen] = '\0';
  ProfileLine line;
  int nKind = ProfileClassifyLine(szLine, PROFILE_VIEW_LISTING, &line);
  if (nKind == PROFILE_KIND_COMMENT) return;
  int bMatched = nKind == PROFILE_KIND_HEADER;
  if (!bMatched &&
      ProfileClassifyLine(szLine, PROFILE_VIEW_LOOKUP, &line) == PROFILE_KIND_KEY)
    bMatched = IsTypedKey(line.pName, line.nNameLen);
  AddFinding(pRun->pReport, bMatched ? GRADE_ERROR : GRADE_WARNING, nLine,
             bMatched ? TX_UTF8_TYPED : TX_UTF8_TEXT);
}

// Looks at the raw bytes: byte-order marks, UTF-16, NUL and Ctrl-Z bytes,
// UTF-8 accents. Returns 0 when the lines are worth checking, else 1.
static int CheckBytes(CheckRun* pRun) {
  FILE* pFile = fopen(pRun->szPath, "rb");
  if (pFile == NULL) return 1;
  unsigned char* pBytes = (unsigned char*)malloc(MAX_READ_BYTES);
  size_t nSize = pBytes ? fread(pBytes, 1, MAX_READ_BYTES, pFile) : 0;
  fclose(pFile);
  if (pBytes == NULL) return 1;
  VerifReport* pReport = pRun->pReport;
  int nResult = 0;
  size_t nNuls = 0;
  for (size_t i = 0; i < nSize; i++) nNuls += pBytes[i] == 0;
  if (nSize >= 2 && ((pBytes[0] == 0xFF && pBytes[1] == 0xFE) ||
                     (pBytes[0] == 0xFE && pBytes[1] == 0xFF) ||
                     (nNuls * 4 >= nSize && pBytes[1] == 0))) {
    AddFinding(pReport, GRADE_ERROR, 1, TX_UTF16);
    nResult = 1;
  } else if (nNuls > 0) {
    AddFinding(pReport, GRADE_ERROR, 0, TX_BINARY, (unsigned)nNuls);
    nResult = 1;
  }
  if (nResult == 0) {
    size_t nBom = (nSize >= 3 && pBytes[0] == 0xEF && pBytes[1] == 0xBB &&
                   pBytes[2] == 0xBF) ? 3 : 0;
    if (nBom > 0) {
      // Glued to the marker, a first header is no header any more.
      size_t nAt = 3;
      while (nAt < nSize && (pBytes[nAt] == ' ' || pBytes[nAt] == '\t')) nAt++;
      int bHeader = nAt < nSize && pBytes[nAt] == '[';
      AddFinding(pReport, bHeader ? GRADE_ERROR : GRADE_WARNING, 1,
                 bHeader ? TX_UTF8_BOM : TX_UTF8_BOM_HARMLESS);
    }
#ifndef _WIN32
    // Only Windows text mode reads CR LF as one line end; here the CR
    // stays at the end of every value.
    if (memchr(pBytes, '\r', nSize) != NULL)
      AddFinding(pReport, GRADE_WARNING, 0, TX_CRLF_NATIVE);
#endif
    int nLine = 1;
    size_t nStart = 0;
    for (size_t i = 0; i <= nSize; i++) {
      if (i < nSize && pBytes[i] == 0x1A) {
        AddFinding(pReport, GRADE_WARNING, nLine, TX_CTRL_Z);
        break;
      }
      if (i == nSize || pBytes[i] == '\n') {
        size_t nFrom = nLine == 1 ? nBom : nStart;
        if (nFrom < i) CheckUtf8Line(pRun, pBytes + nFrom, pBytes + i, nLine);
        nLine++;
        nStart = i + 1;
      }
    }
  }
  free(pBytes);
  return nResult;
}

/* ---- sections ---- */

// How many section names the account loader's list holds: the listing
// into the loader's own 260 bytes, each name followed by a line feed.
static int NamesThatFit(const char* szPath) {
  char szList[CFG_WORK_SIZE] = "";
  ProfileGetNames(NULL, szList, CFG_WORK_SIZE, szPath);
  int nNames = 0;
  for (const char* p = szList; *p; p++) nNames += *p == '\n';
  return nNames;
}

// Finds the "Users" word and the account words after it, each marked
// with whether its section name fits the loader's list.
static void FindAccounts(CheckRun* pRun) {
  const VerifScan* pScan = &pRun->scan;
  int nFit = NamesThatFit(pRun->szPath);
  int nListed = 0;
  int bAfterUsers = 0;
  int nCap = 0;
  pRun->nUsersHeader = -1;
  for (int i = 0; i < pScan->nHeaders; i++) {
    char szName[PROFILE_LINE_SIZE];
    if (!pScan->pHeaders[i].bListed) continue;
    memcpy(szName, pScan->pHeaders[i].szListed, sizeof szName);
    int bFits = nListed++ < nFit;
    char* pCursor = NULL;
    for (char* pWord = ProfileToken(szName, CFG_LIST_DELIMS, &pCursor);
         pWord != NULL; pWord = ProfileToken(NULL, CFG_LIST_DELIMS, &pCursor)) {
      if (!bAfterUsers) {
        if (strcmp(pWord, CFG_USERS_MARKER) == 0 && bFits) {
          bAfterUsers = 1;
          pRun->nUsersHeader = i;
        }
        continue;
      }
      if (pRun->nAccounts == nCap) {
        int nNewCap = nCap ? nCap * 2 : 32;
        AccountWord* pNew = (AccountWord*)realloc(
            pRun->pAccounts, (size_t)nNewCap * sizeof(AccountWord));
        if (pNew == NULL) return;
        pRun->pAccounts = pNew;
        nCap = nNewCap;
      }
      AccountWord* pAccount = &pRun->pAccounts[pRun->nAccounts++];
      snprintf(pAccount->szName, sizeof pAccount->szName, "%s", pWord);
      pAccount->nHeader = i;
      pAccount->bListed = bFits;
    }
  }
}

static int IsAfterUsers(const CheckRun* pRun, int nHeader) {
  return pRun->nUsersHeader >= 0 && nHeader > pRun->nUsersHeader;
}

static void CheckOneHeader(CheckRun* pRun, int nIndex) {
  const ScanHeader* pHeader = &pRun->scan.pHeaders[nIndex];
  VerifReport* pReport = pRun->pReport;
  char szA[SHOWN_SIZE], szB[SHOWN_SIZE];
  const char* szName = pHeader->szName;
  int nLine = pHeader->nLine;
  int bAfter = IsAfterUsers(pRun, nIndex);
  if (pHeader->bIndented)
    AddFinding(pReport, bAfter ? GRADE_ERROR : GRADE_WARNING, nLine,
               TX_HEADER_INDENTED, Shown(szName, szA));
  if (!pHeader->bClosed)
    AddFinding(pReport, GRADE_WARNING, nLine, TX_HEADER_UNCLOSED,
               Shown(szName, szA));
  else if (pHeader->bTextAfter)
    AddFinding(pReport, GRADE_REMARK, nLine, TX_HEADER_TEXT_AFTER);
  if (strpbrk(szName, " \t,") != NULL)
    AddFinding(pReport, bAfter || nIndex == pRun->nUsersHeader ? GRADE_ERROR
                                                                : GRADE_WARNING,
               nLine, TX_HEADER_SPLIT, Shown(szName, szA));
  // The first header of a name is the only one the look-ups read.
  for (int i = 0; i < nIndex; i++) {
    const ScanHeader* pEarlier = &pRun->scan.pHeaders[i];
    if (strcmp(pEarlier->szName, szName) == 0) {
      AddFinding(pReport, GRADE_WARNING, nLine, TX_HEADER_DUPLICATE,
                 Shown(szName, szA), pEarlier->nLine);
      break;
    }
  }
  int nKind = SectionKindOf(szName);
  if (bAfter && (nKind == SEC_COMMENT || nKind == SEC_SECURITY)) {
    char szMessage[MESSAGE_TEXT_SIZE];
    AddFinding(pReport, GRADE_ERROR, nLine, TX_SECTION_AFTER_USERS,
               Shown(szName, szA), MSG_NO_PASSWORD,
               GuardText(MSG_NO_PASSWORD, "", szMessage));
    return;
  }
  if (bAfter || nKind != SEC_OTHER || nIndex == pRun->nUsersHeader) return;
  // Before "Users": a section the guard does not know.
  const char* szNear = Nearest(szName, aszKnownSections, COUNT_OF(aszKnownSections));
  if (szNear != NULL && SameIgnoringCase(szName, szNear)) {
    int bMissing = FindLookupHeader(&pRun->scan, szNear) < 0;
    AddFinding(pReport, bMissing ? GRADE_ERROR : GRADE_WARNING, nLine,
               TX_SECTION_CASE, Shown(szName, szA), szNear);
  } else if (szNear != NULL) {
    AddFinding(pReport, GRADE_WARNING, nLine, TX_SECTION_MISSPELT,
               Shown(szName, szA), szNear);
  } else {
    AddFinding(pReport, GRADE_REMARK, nLine, TX_SECTION_UNKNOWN,
               Shown(szName, szB));
  }
}

static void CheckHeaders(CheckRun* pRun) {
  for (int i = 0; i < pRun->scan.nHeaders; i++) CheckOneHeader(pRun, i);
  // Accounts whose names differ only by case are two accounts.
  for (int i = 0; i < pRun->nAccounts; i++)
    for (int j = 0; j < i; j++) {
      const char* a = pRun->pAccounts[i].szName;
      const char* b = pRun->pAccounts[j].szName;
      if (strcmp(a, b) != 0 && SameIgnoringCase(a, b)) {
        char szA[SHOWN_SIZE], szB[SHOWN_SIZE];
        AddFinding(pRun->pReport, GRADE_WARNING,
                   pRun->scan.pHeaders[pRun->pAccounts[i].nHeader].nLine,
                   TX_ACCOUNT_CASE, Shown(a, szA), Shown(b, szB));
        break;
      }
    }
}

/* ---- keys ---- */

static int KeySectionKind(const CheckRun* pRun, int nHeader) {
  if (nHeader < 0) return -1;
  int nKind = SectionKindOf(pRun->scan.pHeaders[nHeader].szName);
  if (IsAfterUsers(pRun, nHeader))  // an account, or a section misplaced
    return (nKind == SEC_COMMENT || nKind == SEC_SECURITY) ? -2 : SEC_OTHER;
  if (nHeader == pRun->nUsersHeader) return SEC_USERS;
  // Keys of unknown sections before "Users" are never read.
  return nKind == SEC_OTHER ? -2 : nKind;
}

static void CheckOneKey(CheckRun* pRun, int nIndex) {
  const ScanKey* pKey = &pRun->scan.pKeys[nIndex];
  VerifReport* pReport = pRun->pReport;
  char szA[SHOWN_SIZE];
  int nKind = KeySectionKind(pRun, pKey->nHeader);
  if (nKind == -2) return;
  if (nKind == -1) {
    AddFinding(pReport, GRADE_REMARK, pKey->nLine, TX_KEY_OUTSIDE);
    return;
  }
  if (nKind == SEC_USERS) {
    AddFinding(pReport, GRADE_REMARK, pKey->nLine, TX_KEY_IN_USERS);
    return;
  }
  const char* szNear = NULL;
  int nBest = 99;
  int bKnown = 0;
  for (int i = 0; i < nCfgKeys; i++) {
    if (!RowIsIn(&aCfgKeys[i], nKind)) continue;
    ConsiderName(pKey->szName, aCfgKeys[i].szKey, &szNear, &nBest);
    bKnown = bKnown || strcmp(aCfgKeys[i].szKey, pKey->szName) == 0;
  }
  if (!bKnown) {
    if (szNear != NULL && SameIgnoringCase(szNear, pKey->szName))
      AddFinding(pReport, GRADE_WARNING, pKey->nLine, TX_KEY_CASE,
                 Shown(pKey->szName, szA), szNear);
    else if (szNear != NULL)
      AddFinding(pReport, GRADE_WARNING, pKey->nLine, TX_KEY_MISSPELT,
                 Shown(pKey->szName, szA), szNear);
    else
      AddFinding(pReport, GRADE_WARNING, pKey->nLine, TX_KEY_UNKNOWN,
                 Shown(pKey->szName, szA));
    return;
  }
  // The first line of a key decides; the later ones are never read.
  const ScanKey* pFirst = FindKeyLine(&pRun->scan, pKey->nHeader, pKey->szName);
  if (pFirst != pKey) {
    AddFinding(pReport, GRADE_WARNING, pKey->nLine, TX_KEY_DUPLICATE,
               Shown(pKey->szName, szA), pFirst->nLine);
    return;
  }
  if (!pKey->bHasValue)
    AddFinding(pReport, GRADE_WARNING, pKey->nLine, TX_KEY_NO_EQUALS,
               Shown(pKey->szName, szA));
}

static void CheckKeys(CheckRun* pRun) {
  for (int i = 0; i < pRun->scan.nKeys; i++) CheckOneKey(pRun, i);
}

/* ---- values ---- */

// The line of a key as the look-up reads it, or null.
static const ScanKey* KeyLine(const CheckRun* pRun, const char* szSection,
                              const char* szKey) {
  return FindKeyLine(&pRun->scan, FindLookupHeader(&pRun->scan, szSection),
                     szKey);
}

static int LineOf(const ScanKey* pKey) { return pKey ? pKey->nLine : 0; }

// How the reader takes an integer: the value it returns, and findings for
// a default taken, an empty value, octal and hexadecimal digits, and text
// after the number. nValue is what ProfileGetInt gave; returns it.
static int CheckInteger(CheckRun* pRun, const char* szSection,
                        const char* szKey, int nDefault, int nValue) {
  const ScanKey* pKey = KeyLine(pRun, szSection, szKey);
  if (pKey == NULL || !pKey->bHasValue) return nValue;
  VerifReport* pReport = pRun->pReport;
  const char* szText = pKey->szValue;
  char szA[SHOWN_SIZE];
  int nLine = pKey->nLine;
  if (szText[0] == '\0') {
    if (nDefault != 0)
      AddFinding(pReport, GRADE_WARNING, nLine, TX_INT_EMPTY, szKey, nDefault);
    return nValue;
  }
  // A second default tells whether the first one was taken.
  if (nValue == nDefault &&
      ProfileGetInt(szSection, szKey, nDefault + 1, pRun->szPath) != nValue) {
    AddFinding(pReport, GRADE_WARNING, nLine, TX_INT_NOT_NUMBER,
               Shown(szText, szA), szKey, nDefault);
    return nValue;
  }
  const char* pDigits = szText + (szText[0] == '+' || szText[0] == '-');
  size_t nDigits = strspn(pDigits, "0123456789");
  if (pDigits[0] == '0' && (pDigits[1] == 'x' || pDigits[1] == 'X'))
    AddFinding(pReport, GRADE_REMARK, nLine, TX_INT_HEX, Shown(szText, szA), nValue);
  else if (pDigits[0] == '0' && nDigits > 1)
    AddFinding(pReport, GRADE_WARNING, nLine, TX_INT_OCTAL, Shown(szText, szA),
               nValue, atol(szText));
  else if (strpbrk(szText, " \t") != NULL)
    AddFinding(pReport, GRADE_REMARK, nLine, TX_INT_TEXT_AFTER,
               Shown(szText, szA), nValue);
  return nValue;
}

// A value kept in 16 bits that reads back otherwise.
static void CheckStored(CheckRun* pRun, const CfgKey* pKey, int nRead,
                        long nStored) {
  if (nRead == nStored) return;
  AddFinding(pRun->pReport, GRADE_WARNING,
             LineOf(KeyLine(pRun, pKey->szSection, pKey->szKey)),
             TX_INT_16_BITS, pKey->szKey, nRead, nStored);
}

// The first-word texts: missing ones stop the guard, a cut one is told.
static void CheckFirstWord(CheckRun* pRun, const char* szSection,
                           const char* szKey, int nGradeIfCut) {
  char szWord[CFG_TEXT_SIZE];
  char szA[SHOWN_SIZE], szB[SHOWN_SIZE];
  const ScanKey* pKey = KeyLine(pRun, szSection, szKey);
  if (!ReadFirstWord(szSection, szKey, szWord, pRun->szPath)) {
    AddFinding(pRun->pReport, GRADE_ERROR, LineOf(pKey), TX_FIRST_WORD_MISSING,
               szKey, szSection);
    return;
  }
  if (pKey != NULL && strcmp(pKey->szValue, szWord) != 0)
    AddFinding(pRun->pReport, nGradeIfCut, pKey->nLine, TX_FIRST_WORD_CUT,
               szKey, Shown(pKey->szValue, szA), Shown(szWord, szB));
}

// An integer setting: a row of "Comment" or "Security" that is no text
// and no flag, whose absence is the ordinary case (bOptional) or not.
static int IsSettingInteger(const CfgKey* pKey, int bOptional) {
  return pKey->szSection != NULL && pKey->nKind != CFG_KIND_FIRST_WORD &&
         pKey->nKind != CFG_KIND_TEXT && pKey->nKind != CFG_KIND_FLAG &&
         !(pKey->nFlags & CFG_KEY_OPTIONAL) == !bOptional;
}

// An integer setting as the guard reads it, with the findings on its text
// and, unless its absence is the ordinary case, on its absence.
static int CheckSettingInt(CheckRun* pRun, const CfgKey* pKey) {
  int nDefault = CfgKeyDefault(pKey, pRun->pConfig);
  int nValue =
      ProfileGetInt(pKey->szSection, pKey->szKey, nDefault, pRun->szPath);
  if (!(pKey->nFlags & CFG_KEY_OPTIONAL) &&
      KeyLine(pRun, pKey->szSection, pKey->szKey) == NULL)
    AddFinding(pRun->pReport, GRADE_REMARK, 0, TX_INT_ABSENT, pKey->szKey,
               nDefault);
  return CheckInteger(pRun, pKey->szSection, pKey->szKey, nDefault, nValue);
}

// Whether the settings' load reached the row: the rows after the first
// missing text keep nothing.
static int SettingWasRead(const CheckRun* pRun, const CfgKey* pKey) {
  if (pRun->nConfigCode == MSG_OK) return 1;
  for (const CfgKey* pRow = aCfgKeys; pRow < pKey; pRow++)
    if (pRow->szSection != NULL && pRow->nMissingCode == pRun->nConfigCode)
      return 0;
  return pKey->nMissingCode != pRun->nConfigCode;
}

// 1 in the day's time, 0 in the default mode, -1 when the settings' load
// stopped before it read "PerDay".
static int DayMode(const CheckRun* pRun) {
  if (!SettingWasRead(pRun, FindCfgKey(SECTION_SECURITY, KEY_PER_DAY)))
    return -1;
  return pRun->pConfig->bPerDay != 0;
}

// What the guard kept of an integer setting read as nRead, where it reads
// back otherwise than the file says.
static void CheckKept(CheckRun* pRun, const CfgKey* pKey, int nRead) {
  long nKept = CfgKeyStored(pKey, pRun->pConfig);
  int nLine = LineOf(KeyLine(pRun, pKey->szSection, pKey->szKey));
  switch (pKey->nKind) {
    case CFG_KIND_INT16:
    case CFG_KIND_UINT16:
      CheckStored(pRun, pKey, nRead, nKept);
      break;
    case CFG_KIND_MS16:  // the countdown, "EndTime"
      if ((long)nRead * 1000 != nKept)
        AddFinding(pRun->pReport, GRADE_WARNING, nLine, TX_ENDTIME_WRAPS,
                   nRead, (unsigned)(nKept / 1000),
                   Plural(nKept / 1000, TX_SECOND, TX_SECONDS));
      else if ((long)nRead * 1000 > COUNTDOWN_MAX_MS)
        AddFinding(pRun->pReport, GRADE_REMARK, nLine, TX_ENDTIME_CAPPED,
                   nRead, COUNTDOWN_MAX_MS / 1000);
      break;
    case CFG_KIND_CAPPED:  // the forced shutdown, "ForceTime"
      if (nRead > pKey->nMax)
        AddFinding(pRun->pReport, GRADE_WARNING, nLine, TX_FORCE_CAPPED,
                   nRead, pKey->nMax);
      break;
  }
}

static void CheckFirstWords(CheckRun* pRun) {
  for (int i = 0; i < nCfgKeys; i++) {
    const CfgKey* pKey = &aCfgKeys[i];
    if (pKey->szSection == NULL || pKey->nKind != CFG_KIND_FIRST_WORD)
      continue;
    CheckFirstWord(pRun, pKey->szSection, pKey->szKey,
                   (pKey->nFlags & CFG_KEY_TYPED) ? GRADE_WARNING
                                                  : GRADE_REMARK);
  }
}

// The text of each integer and what the guard kept of it, once read; the
// optional ones last, their absence untold.
static void CheckSettingIntegers(CheckRun* pRun) {
  for (int i = 0; i < nCfgKeys; i++)
    if (IsSettingInteger(&aCfgKeys[i], 0)) CheckSettingInt(pRun, &aCfgKeys[i]);
  for (int i = 0; i < nCfgKeys; i++) {
    const CfgKey* pKey = &aCfgKeys[i];
    if (!IsSettingInteger(pKey, 0) || !SettingWasRead(pRun, pKey)) continue;
    CheckKept(pRun, pKey,
              ProfileGetInt(pKey->szSection, pKey->szKey,
                            CfgKeyDefault(pKey, pRun->pConfig), pRun->szPath));
  }
  for (int i = 0; i < nCfgKeys; i++) {
    const CfgKey* pKey = &aCfgKeys[i];
    if (IsSettingInteger(pKey, 1) && SettingWasRead(pRun, pKey))
      CheckKept(pRun, pKey, CheckSettingInt(pRun, pKey));
  }
}

// Settings that the guard reads as they are, with an outcome to tell.
static void CheckSettingOutcomes(CheckRun* pRun) {
  GuardConfig* pConfig = pRun->pConfig;
  char szMessage[MESSAGE_TEXT_SIZE];
  if (SettingWasRead(pRun, FindCfgKey(SECTION_SECURITY, KEY_TESTS)) &&
      pConfig->nTests < 0)
    AddFinding(pRun->pReport, GRADE_ERROR,
               LineOf(KeyLine(pRun, SECTION_SECURITY, KEY_TESTS)),
               TX_TESTS_NEGATIVE, pConfig->nTests,
               GuardText(MSG_TOO_MANY_TESTS, "", szMessage));
  if (SettingWasRead(pRun, FindCfgKey(SECTION_SECURITY, KEY_TIME_FOR_LOG)) &&
      pConfig->nTimeForLog == 0)
    AddFinding(pRun->pReport, GRADE_ERROR,
               LineOf(KeyLine(pRun, SECTION_SECURITY, KEY_TIME_FOR_LOG)),
               TX_FORLOG_ZERO);
}

// A flag is on only at 1 (the day's time, "PerDay", is the one flag): any
// other value that does not plainly say 0 reads as meant on and is off.
static void CheckSettingFlags(CheckRun* pRun) {
  char szA[SHOWN_SIZE];
  for (int i = 0; i < nCfgKeys; i++) {
    const CfgKey* pKey = &aCfgKeys[i];
    if (pKey->szSection == NULL || pKey->nKind != CFG_KIND_FLAG ||
        !SettingWasRead(pRun, pKey) || CfgKeyStored(pKey, pRun->pConfig))
      continue;
    const ScanKey* pLine = KeyLine(pRun, pKey->szSection, pKey->szKey);
    if (pLine == NULL || pLine->szValue[0] == '\0' ||
        strcmp(pLine->szValue, "0") == 0)
      continue;
    AddFinding(pRun->pReport, GRADE_WARNING, pLine->nLine, TX_FLAG_NOT_ONE,
               pKey->szKey, Shown(pLine->szValue, szA), pKey->szKey);
  }
}

static void CheckSettings(CheckRun* pRun) {
  CheckFirstWords(pRun);
  CheckSettingIntegers(pRun);
  CheckSettingFlags(pRun);
  CheckSettingOutcomes(pRun);
}

/* ---- the days of the day's time ---- */

// Whether a logon with nUsed of nBudget minutes spent lets anyone in, at
// any hour: the rules' own threshold.
static int BudgetLets(int nBudget, int nUsed) {
  LogonPlan plan;
  PlanDayLogon(nBudget, nUsed, NULL, 0, &plan);
  return plan.nResult == PLAN_ADMITTED;
}

// The weekdays, in the week's order, whose value comes from slot nSlot by
// pfnSlot (DayTimeSlot or DayHoursSlot), into anDays; their count.
static int RuledDays(const AccountDays* pDays, int nSlot,
                     int (*pfnSlot)(const AccountDays*, int), int* anDays) {
  int nDays = 0;
  for (int i = 0; i < DAY_WEEKDAYS; i++)
    if (pfnSlot(pDays, anWeekOrder[i]) == nSlot) anDays[nDays++] = anWeekOrder[i];
  return nDays;
}

// Adds item nIndex of nCount to the list in szOut: "a, b et c".
static void JoinItem(char* szOut, size_t nSize, int nIndex, int nCount,
                     const char* szItem) {
  size_t nLen = strlen(szOut);
  const char* szSep = nIndex == 0                ? ""
                      : nIndex == nCount - 1 ? TX_LIST_AND
                                             : TX_LIST_COMMA;
  if (nLen < nSize) snprintf(szOut + nLen, nSize - nLen, "%s%s", szSep, szItem);
}

#define LIST_SIZE 256  // a list of weekdays or of periods

// "le lundi, le mardi et le jeudi".
static void DaysText(const int* anDays, int nDays, char* szOut) {
  szOut[0] = '\0';
  for (int i = 0; i < nDays; i++) {
    char szDay[32];
    snprintf(szDay, sizeof szDay, TX_THE_DAY, aszWeekdays[anDays[i]]);
    JoinItem(szOut, LIST_SIZE, i, nDays, szDay);
  }
}

// "de 08:00 à 12:00 et de 14:00 à 20:00", the periods as the guard holds
// them.
static void PeriodsText(const DayHours* pHours, char* szOut) {
  szOut[0] = '\0';
  for (int i = 0; i < pHours->nPeriods; i++) {
    char szFrom[DAY_CLOCK_TEXT_SIZE], szTo[DAY_CLOCK_TEXT_SIZE];
    char szPeriod[32];
    FormatDayClock(pHours->aPeriods[i].nStart, szFrom, sizeof szFrom);
    FormatDayClock(pHours->aPeriods[i].nEnd, szTo, sizeof szTo);
    snprintf(szPeriod, sizeof szPeriod, TX_PERIOD, szFrom, szTo);
    JoinItem(szOut, LIST_SIZE, i, pHours->nPeriods, szPeriod);
  }
}

// The days on which an account's budget lets nobody in: all of them is an
// erreur, some of them (a day off, meant so) a remarque for each key.
static void CheckDayBudgets(CheckRun* pRun, const char* szShownName,
                            int nHeader, const AccountDays* pDays) {
  char szMessage[MESSAGE_TEXT_SIZE];
  GuardText(MSG_TIME_SPENT, "", szMessage);
  int nClosed = 0;
  for (int nDay = 0; nDay < DAY_WEEKDAYS; nDay++)
    nClosed += !BudgetLets(DayBudget(pDays, nDay), 0);
  if (nClosed == DAY_WEEKDAYS) {
    AddFinding(pRun->pReport, GRADE_ERROR,
               LineOf(FindKeyLine(&pRun->scan, nHeader, KEY_TIME_ALLOWED)),
               TX_DAY_NEVER, szShownName, szMessage);
    return;
  }
  for (int nSlot = 0; nSlot < DAY_SLOTS; nSlot++) {
    int anDays[DAY_WEEKDAYS];
    int nDays = RuledDays(pDays, nSlot, DayTimeSlot, anDays);
    if (nDays == 0 || BudgetLets(pDays->anMinutes[nSlot], 0)) continue;
    char szDays[LIST_SIZE];
    DaysText(anDays, nDays, szDays);
    AddFinding(pRun->pReport, GRADE_REMARK,
               LineOf(FindKeyLine(&pRun->scan, nHeader, DayTimeKey(nSlot))),
               TX_DAY_ZERO, szShownName, DayTimeKey(nSlot),
               pDays->anMinutes[nSlot], szDays, szMessage);
  }
}

// One part of a value of hours that the guard does not read as written.
static void ReportHoursFault(CheckRun* pRun, const char* szShownName,
                             const char* szKey, const char* szText,
                             const HoursFault* pFault, int nLine) {
  char szPart[DAY_HOURS_TEXT_SIZE], szA[SHOWN_SIZE];
  size_t nLen = (size_t)pFault->nLength;
  if (nLen > sizeof szPart - 1) nLen = sizeof szPart - 1;
  memcpy(szPart, szText + pFault->nOffset, nLen);
  szPart[nLen] = '\0';
  Shown(szPart, szA);
  char szMidnight[DAY_CLOCK_TEXT_SIZE], szDayEnd[DAY_CLOCK_TEXT_SIZE];
  FormatDayClock(0, szMidnight, sizeof szMidnight);
  FormatDayClock(DAY_MINUTES, szDayEnd, sizeof szDayEnd);
  VerifReport* pReport = pRun->pReport;
  int nPart = pFault->nPart;
  switch (pFault->nKind) {
    case HOURS_UNREADABLE:
      if (nLen == 0)
        AddFinding(pReport, GRADE_REMARK, nLine, TX_HOURS_EMPTY_PART,
                   szShownName, szKey, nPart);
      else
        AddFinding(pReport, GRADE_WARNING, nLine, TX_HOURS_UNREADABLE,
                   szShownName, szKey, nPart, szA);
      break;
    case HOURS_OUTSIDE_DAY:
      AddFinding(pReport, GRADE_WARNING, nLine, TX_HOURS_OUTSIDE, szShownName,
                 szKey, nPart, szA, szMidnight, szDayEnd);
      break;
    case HOURS_REVERSED:
      AddFinding(pReport, GRADE_WARNING, nLine, TX_HOURS_REVERSED,
                 szShownName, szKey, nPart, szA, szDayEnd, szMidnight);
      break;
    case HOURS_OVERLAP:
      AddFinding(pReport, GRADE_REMARK, nLine, TX_HOURS_OVERLAP, szShownName,
                 szKey, nPart, szA);
      break;
    case HOURS_TOO_MANY:
      AddFinding(pReport, GRADE_WARNING, nLine, TX_HOURS_TOO_MANY,
                 szShownName, szKey, nPart, szA, DAY_MAX_PERIODS);
      break;
  }
}

// The value of hours in slot nSlot: its faults, and the days it closes
// when nothing of it reads (days whose budget already closes them aside).
static void CheckDayHours(CheckRun* pRun, const char* szShownName,
                          int nHeader, const AccountDays* pDays, int nSlot) {
  const char* szText = pDays->aszHours[nSlot];
  const char* szKey = DayHoursKey(nSlot);
  DayHours hours;
  HoursFaults faults;
  ParseDayHours(szText, &hours, &faults);
  if (!hours.bLimited) return;
  int nLine = LineOf(FindKeyLine(&pRun->scan, nHeader, szKey));
  for (int i = 0; i < faults.nFaults; i++)
    ReportHoursFault(pRun, szShownName, szKey, szText, &faults.aFaults[i],
                     nLine);
  if (faults.nLost > 0)
    AddFinding(pRun->pReport, GRADE_REMARK, nLine, TX_HOURS_LOST, szShownName,
               szKey, faults.nLost);
  if (hours.nPeriods > 0) return;
  int anDays[DAY_WEEKDAYS];
  int nRuled = RuledDays(pDays, nSlot, DayHoursSlot, anDays);
  int nDays = 0;
  for (int i = 0; i < nRuled; i++)
    if (BudgetLets(DayBudget(pDays, anDays[i]), 0)) anDays[nDays++] = anDays[i];
  if (nDays == 0) return;
  char szDays[LIST_SIZE], szA[SHOWN_SIZE], szMessage[MESSAGE_TEXT_SIZE];
  DaysText(anDays, nDays, szDays);
  AddFinding(pRun->pReport, GRADE_ERROR, nLine, TX_HOURS_NONE, szShownName,
             szKey, Shown(szText, szA), szDays,
             GuardText(MSG_NO_MORE_HOURS, "", szMessage));
}

// The keys of the day's time: ignored by default, checked in that mode.
static void CheckAccountDays(CheckRun* pRun, int nHeader,
                             const UserAccount* pUser) {
  char szA[SHOWN_SIZE];
  Shown(pUser->szName, szA);
  int nMode = DayMode(pRun);
  if (nMode < 0) return;
  if (nMode == 0) {
    for (int i = 0; i < nCfgKeys; i++) {
      const CfgKey* pKey = &aCfgKeys[i];
      if (pKey->szSection != NULL || !(pKey->nFlags & CFG_KEY_PER_DAY)) continue;
      const ScanKey* pLine = FindKeyLine(&pRun->scan, nHeader, pKey->szKey);
      if (pLine != NULL)
        AddFinding(pRun->pReport, GRADE_WARNING, pLine->nLine,
                   TX_DAY_KEY_IGNORED, szA, pKey->szKey);
    }
    return;
  }
  CheckDayBudgets(pRun, szA, nHeader, &pUser->days);
  for (int nSlot = 0; nSlot < DAY_SLOTS; nSlot++)
    CheckDayHours(pRun, szA, nHeader, &pUser->days, nSlot);
}

/* ---- accounts ---- */

static int ParseTwoDigits(const char* p) {
  if (!isdigit((unsigned char)p[0]) || !isdigit((unsigned char)p[1])) return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// Checks the form jj/mm/aa that the guard writes, and a date to come.
static void CheckLogDate(CheckRun* pRun, const UserAccount* pUser,
                         const ScanKey* pKey) {
  char szA[SHOWN_SIZE];
  int nLine = LineOf(pKey);
  const char* szDate = pKey ? pKey->szValue : pUser->szLogDate;
  if (szDate[0] == '\0') return;
  if (strlen(szDate) >= CFG_LOGDATE_SIZE) {
    AddFinding(pRun->pReport, GRADE_WARNING, nLine, TX_LOGDATE_LONG,
               Shown(szDate, szA), CFG_LOGDATE_SIZE - 1);
    return;
  }
  int nDay = ParseTwoDigits(szDate), nMonth = ParseTwoDigits(szDate + 3);
  int nYear = ParseTwoDigits(szDate + 6);
  if (strlen(szDate) != 8 || szDate[2] != '/' || szDate[5] != '/' || nDay < 1 ||
      nDay > 31 || nMonth < 1 || nMonth > 12 || nYear < 0) {
    AddFinding(pRun->pReport, GRADE_WARNING, nLine, TX_LOGDATE_FORM,
               Shown(szDate, szA));
    return;
  }
  int nTodayDay = ParseTwoDigits(pRun->szToday);
  int nTodayMonth = ParseTwoDigits(pRun->szToday + 3);
  int nTodayYear = ParseTwoDigits(pRun->szToday + 6);
  long nDate = (long)nYear * 10000 + nMonth * 100 + nDay;
  long nToday = (long)nTodayYear * 10000 + nTodayMonth * 100 + nTodayDay;
  if (nTodayDay >= 0 && nDate > nToday)
    AddFinding(pRun->pReport, GRADE_WARNING, nLine, TX_LOGDATE_FUTURE,
               Shown(szDate, szA));
}

// nHeader: the account's section as the look-ups find it, or -1.
static void CheckAccountValues(CheckRun* pRun, const AccountWord* pAccount,
                               int nHeader, const UserAccount* pUser) {
  VerifReport* pReport = pRun->pReport;
  const char* szName = pAccount->szName;
  char szA[SHOWN_SIZE];
  Shown(szName, szA);
  int bPerDay = DayMode(pRun) == 1;
  // The weekdays' minutes are read as numbers in the day's time only.
  for (int i = 0; i < nCfgKeys; i++) {
    const CfgKey* pKey = &aCfgKeys[i];
    if (pKey->szSection == NULL &&
        (pKey->nKind == CFG_KIND_MINUTES ||
         (bPerDay && pKey->nKind == CFG_KIND_DAY_MINUTES)))
      CheckInteger(pRun, szName, pKey->szKey, CfgKeyDefault(pKey, pUser),
                   (int)CfgKeyStored(pKey, pUser));
  }
  int nAllowed = (int)pUser->dTimeAllowed;
  const ScanKey* pAllowed = FindKeyLine(&pRun->scan, nHeader, KEY_TIME_ALLOWED);
  const ScanKey* pPassword = FindKeyLine(&pRun->scan, nHeader, KEY_PASSWORD);
  if (pAllowed == NULL)
    AddFinding(pReport, GRADE_REMARK, nHeader >= 0 ? pRun->scan.pHeaders[nHeader].nLine : 0,
               bPerDay ? TX_ALLOWED_ABSENT_DAY : TX_ALLOWED_ABSENT, szA, nAllowed);
  if (nAllowed <= 0) {
    // In the day's time a day without minutes is told day by day.
    if (!bPerDay)
      AddFinding(pReport, GRADE_ERROR, LineOf(pAllowed), TX_ALLOWED_NONE, szA,
                 nAllowed);
  } else if (pRun->nConfigCode == MSG_OK &&
           pRun->pConfig->nTimeWarning >= nAllowed)
    AddFinding(pReport, GRADE_WARNING, LineOf(pAllowed), TX_WARNING_AT_START,
               szA, pRun->pConfig->nTimeWarning, nAllowed);
  if (pPassword == NULL || !pPassword->bHasValue) return;
  if (pUser->szPassword[0] == '\0')
    AddFinding(pReport, GRADE_REMARK, pPassword->nLine, TX_PASSWORD_EMPTY, szA);
  else if (pRun->nConfigCode == MSG_OK &&
           strcmp(pUser->szPassword, pRun->pConfig->szUniversal) == 0)
    AddFinding(pReport, GRADE_ERROR, pPassword->nLine, TX_PASSWORD_UNIVERSAL, szA);
  CheckLogDate(pRun, pUser, FindKeyLine(&pRun->scan, nHeader, KEY_LOG_DATE));
}

// Each account word: read as the loader reads it; the first one that
// fails is what the guard shows at the first logon attempt.
static void CheckAccounts(CheckRun* pRun) {
  VerifReport* pReport = pRun->pReport;
  int nLoaded = 0;
  for (int i = 0; i < pRun->nAccounts; i++) {
    const AccountWord* pAccount = &pRun->pAccounts[i];
    int nLine = pRun->scan.pHeaders[pAccount->nHeader].nLine;
    char szA[SHOWN_SIZE];
    Shown(pAccount->szName, szA);
    int nKind = SectionKindOf(pAccount->szName);
    if (!pAccount->bListed) {
      AddFinding(pReport, GRADE_ERROR, nLine, TX_ACCOUNT_NOT_LISTED, szA,
                 CFG_WORK_SIZE - 1);
      continue;
    }
    if (nLoaded == CFG_MAX_USERS) {
      AddFinding(pReport, GRADE_ERROR, nLine, TX_ACCOUNT_BEYOND_16, szA,
                 CFG_MAX_USERS);
      continue;
    }
    nLoaded++;
    if (nKind == SEC_COMMENT || nKind == SEC_SECURITY) continue;  // told
    // A loaded table holds what the guard read; otherwise read the
    // account the same way to check it all the same.
    UserAccount user;
    memset(&user, 0, sizeof user);
    int nCode = MSG_OK;
    if (pRun->nUsersCode == MSG_OK && nLoaded <= pRun->pConfig->nUsers)
      user = *pRun->pConfig->pUsers[nLoaded - 1];
    else
      nCode = ReadAccount(&user, pAccount->szName, pRun->szPath);
    int nHeader = FindLookupHeader(&pRun->scan, pAccount->szName);
    char szMessage[MESSAGE_TEXT_SIZE];
    if (nCode == MSG_NO_PASSWORD) {
      AddFinding(pReport, GRADE_ERROR, nLine,
                 nHeader < 0 ? TX_ACCOUNT_NO_SECTION : TX_ACCOUNT_NO_PASSWORD,
                 szA, MSG_NO_PASSWORD,
                 GuardText(MSG_NO_PASSWORD, "", szMessage));
      continue;
    }
    if (nCode == MSG_NO_LOGDATE)
      AddFinding(pReport, GRADE_ERROR, nLine, TX_ACCOUNT_NO_LOGDATE, szA,
                 MSG_NO_LOGDATE, GuardText(MSG_NO_LOGDATE, "", szMessage));
    CheckAccountValues(pRun, pAccount, nHeader, &user);
    CheckAccountDays(pRun, nHeader, &user);
  }
}

/* ---- the folder and the writes ---- */

// What a record that cannot be made costs: by default each logon reads as
// a new day; in the day's time each logon is refused.
static int NoRecordGrade(const CheckRun* pRun) {
  return DayMode(pRun) == 1 ? GRADE_ERROR : GRADE_WARNING;
}

static const char* NoRecordCost(const CheckRun* pRun, char* szOut) {
  if (DayMode(pRun) != 1) return TX_NO_RECORD_SESSION;
  char szMessage[MESSAGE_TEXT_SIZE];
  snprintf(szOut, VERIF_FINDING_SIZE, TX_NO_RECORD_PER_DAY, MSG_NOT_RECORDED,
           GuardText(MSG_NOT_RECORDED, "", szMessage));
  return szOut;
}

// The writer creates "__GUTMP__.tmp" beside the file at every record: a
// file it may overwrite is harmless, a folder or a file it may not
// overwrite stops every record.
static void CheckTempPath(CheckRun* pRun, int bFileExists,
                          const char* szCost) {
  char szTemp[VERIF_PATH_SIZE + sizeof PROFILE_TMP_NAME + 1];
  snprintf(szTemp, sizeof szTemp, "%s%s%s", pRun->szDir, CFG_PATH_SEP,
           PROFILE_TMP_NAME);
  int nKind = VerifPathKind(szTemp);
  VerifReport* pReport = pRun->pReport;
  if (nKind == PATH_FILE && !bFileExists)
    AddFinding(pReport, GRADE_WARNING, 0, TX_TEMP_LEFT_NO_FILE);
  else if (nKind == PATH_DIRECTORY && bFileExists)
    AddFinding(pReport, GRADE_ERROR, 0, TX_TEMP_FOLDER, szCost);
  else if (nKind == PATH_FILE && !VerifCanWriteFile(szTemp))
    AddFinding(pReport, GRADE_ERROR, 0, TX_TEMP_LOCKED, szCost);
  else if (nKind == PATH_FILE)
    AddFinding(pReport, GRADE_WARNING, 0, TX_TEMP_LEFT);
}

static void CheckFolder(CheckRun* pRun, int bFileExists) {
  VerifReport* pReport = pRun->pReport;
  if (pRun->szDir[0] == '\0') return;
  char szBuffer[VERIF_FINDING_SIZE];
  const char* szCost = NoRecordCost(pRun, szBuffer);
  CheckTempPath(pRun, bFileExists, szCost);
  if (!bFileExists) return;
  int nGrade = NoRecordGrade(pRun);
  if (!ProfileWriteFits(pRun->szFull))
    AddFinding(pReport, nGrade, 0, TX_PATH_TOO_LONG_TO_SAVE,
               (unsigned)ProfileTempPathLength(pRun->szFull),
               PROFILE_PATH_SIZE - 1, szCost);
  if (!VerifCanWriteFile(pRun->szPath))
    AddFinding(pReport, nGrade, 0, TX_FILE_NOT_WRITABLE, szCost);
  if (!VerifCanWriteFolder(pRun->szDir))
    AddFinding(pReport, nGrade, 0, TX_FOLDER_NOT_WRITABLE, szCost);
}

/* ---- the summary ---- */

static void SummarizeSettings(CheckRun* pRun) {
  VerifText* pOut = &pRun->pReport->summary;
  GuardConfig* pConfig = pRun->pConfig;
  char szA[SHOWN_SIZE], szB[SHOWN_SIZE], szC[SHOWN_SIZE];
  char szMessage[MESSAGE_TEXT_SIZE];
  if (pRun->nConfigCode != MSG_OK) {
    AppendText(pOut, TX_SUM_NO_START, pRun->nConfigCode,
               GuardText((unsigned)pRun->nConfigCode, "", szMessage));
    return;
  }
  AppendText(pOut, TX_SUM_START);
  AppendText(pOut, TX_SUM_COMMENT, Shown(pConfig->szAuthor, szA),
             Shown(pConfig->szDate, szB), Shown(pConfig->szVersion, szC));
  int nTests = pConfig->nTests;
  if (nTests < 0)
    AppendText(pOut, TX_SUM_TESTS_NONE, nTests);
  else
    AppendText(pOut, TX_SUM_TESTS, nTests + 1,
               Plural(nTests + 1, TX_TRY_REFUSED, TX_TRIES_REFUSED), nTests + 2,
               nTests);
  if (pConfig->nTimeWarning <= 0)
    AppendText(pOut, TX_SUM_WARNING_NONE, pConfig->nTimeWarning);
  else
    AppendText(pOut, TX_SUM_WARNING, pConfig->nTimeWarning,
               Plural(pConfig->nTimeWarning, TX_MINUTE, TX_MINUTES),
               pConfig->nTimeWarning);
  AppendText(pOut, TX_SUM_FORLOG, (unsigned)pConfig->nTimeForLog,
             Plural(pConfig->nTimeForLog, TX_SECOND, TX_SECONDS),
             (unsigned)pConfig->nTimeForLog);
  unsigned nCountdown = pConfig->wEndTimeMs;
  if (nCountdown > COUNTDOWN_MAX_MS) nCountdown = COUNTDOWN_MAX_MS;
  AppendText(pOut, TX_SUM_ENDTIME, nCountdown / 1000,
             Plural(nCountdown / 1000, TX_SECOND, TX_SECONDS),
             (unsigned)pConfig->wEndTimeMs);
  if (pConfig->nForceTime == 0)
    AppendText(pOut, TX_SUM_FORCE_NEVER);
  else
    AppendText(pOut, TX_SUM_FORCE, (unsigned)pConfig->nForceTime,
               Plural(pConfig->nForceTime, TX_SECOND, TX_SECONDS));
  AppendText(pOut, TX_SUM_UNIVERSAL, (unsigned)strlen(pConfig->szUniversal));
  AppendText(pOut, pConfig->bPerDay ? TX_SUM_MODE_PER_DAY : TX_SUM_MODE_SESSION);
}

// The next logon of an account today, as the logon check will judge it.
static void SummarizeAccount(CheckRun* pRun, const UserAccount* pUser) {
  VerifText* pOut = &pRun->pReport->summary;
  char szA[SHOWN_SIZE], szMessage[MESSAGE_TEXT_SIZE];
  long nAllowed = (long)pUser->dTimeAllowed;
  long nUsed = (long)pUser->dTimeUsed;
  AppendText(pOut, TX_SUM_ACCOUNT, Shown(pUser->szName, szA), nAllowed,
             Plural(nAllowed, TX_MINUTE, TX_MINUTES));
  int nDay = AccountDayState(pUser, pRun->szToday);
  if (nDay == ACCOUNT_NEW_DAY)
    AppendText(pOut, TX_SUM_NEW_DAY);
  else if (nDay == ACCOUNT_SPENT)
    AppendText(pOut, TX_SUM_REFUSED, nUsed, nAllowed,
               GuardText(MSG_TIME_SPENT, "", szMessage));
  else
    AppendText(pOut, TX_SUM_ADMITTED, nUsed, Plural(nUsed, TX_MINUTE, TX_MINUTES));
}

// The clock at which a session that ends nEndSecond seconds after the
// start of today ends: "17:50", "24:00", "00:30 le lendemain".
static void EndClockText(int64_t nEndSecond, char* szOut, size_t nSize) {
  int64_t nMinute = nEndSecond / SECONDS_PER_MINUTE;
  char szClock[DAY_CLOCK_TEXT_SIZE];
  if (nMinute <= DAY_MINUTES) {
    FormatDayClock((int)nMinute, szOut, nSize);
  } else if (nMinute <= 2 * DAY_MINUTES) {
    FormatDayClock((int)(nMinute - DAY_MINUTES), szClock, sizeof szClock);
    snprintf(szOut, nSize, TX_SUM_NEXT_DAY, szClock);
  } else {
    snprintf(szOut, nSize, "%s", TX_SUM_LATER_DAY);
  }
}

// An admitted logon of the day's time: how long, until when, and why then.
static void SummarizeAdmitted(CheckRun* pRun, const LogonVerdict* pVerdict) {
  const UserAccount* pUser = pRun->pConfig->pUsers[pVerdict->nUser];
  LogonPlan plan;
  PlanAccountLogon(&pUser->days, pVerdict->nUsedToday, &pRun->now, &plan);
  int nMinutes = (int)(pVerdict->dLimitSeconds / SECONDS_PER_MINUTE);
  char szEnd[64];
  EndClockText(MomentSecondOfDay(&pRun->now) + (int64_t)pVerdict->dLimitSeconds,
               szEnd, sizeof szEnd);
  AppendText(&pRun->pReport->summary, TX_SUM_DAY_ADMITTED, nMinutes,
             Plural(nMinutes, TX_MINUTE, TX_MINUTES), szEnd,
             plan.nEndsBy == PLAN_END_PERIOD ? TX_SUM_END_PERIOD
                                             : TX_SUM_END_BUDGET,
             pVerdict->nUsedToday,
             DayBudget(&pUser->days, pRun->now.nWeekday));
}

// A refused logon of the day's time: the guard's message, and for a spent
// day what is spent.
static void SummarizeRefused(CheckRun* pRun, const LogonVerdict* pVerdict) {
  VerifText* pOut = &pRun->pReport->summary;
  char szNext[DAY_CLOCK_TEXT_SIZE], szMessage[MESSAGE_TEXT_SIZE];
  char szDetail[VERIF_FINDING_SIZE] = "";
  if (pVerdict->nCode == MSG_REFUSED) {  // the window shows its own box
    AppendText(pOut, TX_SUM_DAY_BAD_LOGON,
               GuardText(MSG_BAD_LOGON, "", szMessage));
    return;
  }
  if (pVerdict->nCode == MSG_TIME_SPENT && pVerdict->nUser >= 0) {
    const UserAccount* pUser = pRun->pConfig->pUsers[pVerdict->nUser];
    int nBudget = DayBudget(&pUser->days, pRun->now.nWeekday);
    if (BudgetLets(nBudget, pVerdict->nUsedToday))
      snprintf(szDetail, sizeof szDetail, "%s", TX_SUM_PERIOD_ENDING);
    else
      snprintf(szDetail, sizeof szDetail, TX_SUM_SPENT_DETAIL,
               pVerdict->nUsedToday, nBudget);
  }
  FormatDayClock(pVerdict->nNextStart, szNext, sizeof szNext);
  AppendText(pOut, TX_SUM_DAY_REFUSED,
             GuardText((unsigned)pVerdict->nCode, szNext, szMessage), szDetail);
}

// What each weekday gives, Monday first: the minutes and the hours, each
// with the key it comes from.
static void SummarizeWeek(CheckRun* pRun, const AccountDays* pDays) {
  VerifText* pOut = &pRun->pReport->summary;
  for (int i = 0; i < DAY_WEEKDAYS; i++) {
    int nDay = anWeekOrder[i];
    int nBudget = DayBudget(pDays, nDay);
    const char* szDay = aszWeekdays[nDay];
    const char* szUnit = Plural(nBudget, TX_MINUTE, TX_MINUTES);
    const char* szTimeKey = DayTimeKey(DayTimeSlot(pDays, nDay));
    DayHours hours;
    DayHoursOf(pDays, nDay, &hours, NULL);
    if (!BudgetLets(nBudget, 0)) {
      AppendText(pOut, TX_SUM_WEEKDAY_CLOSED, szDay, nBudget, szUnit, szTimeKey);
    } else if (!hours.bLimited) {
      AppendText(pOut, TX_SUM_WEEKDAY_ANY_HOUR, szDay, nBudget, szUnit,
                 szTimeKey);
    } else {
      char szPeriods[LIST_SIZE];
      if (hours.nPeriods == 0)
        snprintf(szPeriods, sizeof szPeriods, "%s", TX_SUM_NO_HOUR);
      else
        PeriodsText(&hours, szPeriods);
      AppendText(pOut, TX_SUM_WEEKDAY, szDay, nBudget, szUnit, szTimeKey,
                 szPeriods, DayHoursKey(DayHoursSlot(pDays, nDay)));
    }
  }
}

// An account in the day's time: its next logon now, judged by the rules
// as the logon check judges it, then its week.
static void SummarizeDayAccount(CheckRun* pRun, const UserAccount* pUser) {
  char szA[SHOWN_SIZE];
  AppendText(&pRun->pReport->summary, TX_SUM_DAY_ACCOUNT,
             Shown(pUser->szName, szA));
  LogonVerdict verdict;
  JudgeLogon(pRun->pConfig, pUser->szName, pUser->szPassword, &pRun->now, 0,
             &verdict);
  if (verdict.bReleased)
    AppendText(&pRun->pReport->summary, "%s", TX_SUM_DAY_RELEASES);
  else if (verdict.nCode == MSG_OK)
    SummarizeAdmitted(pRun, &verdict);
  else
    SummarizeRefused(pRun, &verdict);
  SummarizeWeek(pRun, &pUser->days);
}

static void SummarizeAccounts(CheckRun* pRun) {
  VerifText* pOut = &pRun->pReport->summary;
  GuardConfig* pConfig = pRun->pConfig;
  char szMessage[MESSAGE_TEXT_SIZE];
  if (pRun->nUsersCode != MSG_OK) {
    AppendText(pOut, TX_SUM_NO_ACCOUNTS, pRun->nUsersCode,
               GuardText((unsigned)pRun->nUsersCode, "", szMessage));
    return;
  }
  if (DayMode(pRun) != 1) {
    AppendText(pOut, TX_SUM_ACCOUNTS, pConfig->nUsers, pRun->szToday);
    for (int i = 0; i < pConfig->nUsers; i++)
      SummarizeAccount(pRun, pConfig->pUsers[i]);
    AddFinding(pRun->pReport, GRADE_REMARK, 0, TX_PER_SESSION);
    return;
  }
  char szClock[DAY_CLOCK_TEXT_SIZE];
  FormatDayClock(pRun->now.nHour * 60 + pRun->now.nMinute, szClock,
                 sizeof szClock);
  AppendText(pOut, TX_SUM_ACCOUNTS_AT, pConfig->nUsers,
             aszWeekdays[pRun->now.nWeekday], pRun->szToday, szClock);
  for (int i = 0; i < pConfig->nUsers; i++)
    SummarizeDayAccount(pRun, pConfig->pUsers[i]);
  AddFinding(pRun->pReport, GRADE_REMARK, 0, TX_PER_DAY);
}

/* ---- the whole check ---- */

// The folder part of szFull, without its last separator.
static void DirectoryOf(const char* szFull, char* szDir) {
  const char* pSep = strrchr(szFull, CFG_PATH_SEP[0]);
  size_t nLen = pSep ? (size_t)(pSep - szFull) : 0;
  if (pSep == szFull) nLen = 1;  // the root of a POSIX file system
  memcpy(szDir, szFull, nLen);
  szDir[nLen] = '\0';
}

// The file cannot be read at all: the reason, and what the guard does.
static int CheckReadable(CheckRun* pRun) {
  VerifReport* pReport = pRun->pReport;
  int nKind = VerifPathKind(pRun->szPath);
  if (nKind == PATH_FILE) {
    FILE* pFile = fopen(pRun->szPath, "r");
    if (pFile != NULL) {
      fclose(pFile);
      return 1;
    }
  }
  char szMessage[MESSAGE_TEXT_SIZE];
  GuardText(MSG_NO_AUTHOR, "", szMessage);
  const char* szFormat = nKind == PATH_MISSING     ? TX_FILE_MISSING
                         : nKind == PATH_DIRECTORY ? TX_FILE_IS_FOLDER
                                                   : TX_FILE_UNREADABLE;
  AddFinding(pReport, GRADE_ERROR, 0, szFormat, MSG_NO_AUTHOR, szMessage);
  return 0;
}

static void RunChecks(CheckRun* pRun) {
  VerifText* pOut = &pRun->pReport->summary;
  char szA[SHOWN_SIZE * 4];
  const char* szShownPath = pRun->szFull[0] ? pRun->szFull : pRun->szPath;
  AppendText(pOut, "%s\n", TX_TITLE);
  FileTextForOutput(szShownPath, szA, sizeof szA);
  AppendText(pOut, TX_SUM_FILE, szA);
  FileTextForOutput(pRun->szDir, szA, sizeof szA);
  if (pRun->szDir[0]) AppendText(pOut, TX_SUM_FOLDER, szA);
  int bReadable = CheckReadable(pRun);
  const char* pBase = strrchr(szShownPath, CFG_PATH_SEP[0]);
  pBase = pBase ? pBase + 1 : szShownPath;
#ifdef _WIN32
  int bGuardName = SameIgnoringCase(pBase, CFG_FILE_NAME);  // NTFS folds case
#else
  int bGuardName = strcmp(pBase, CFG_FILE_NAME) == 0;
#endif
  if (bReadable && !bGuardName)
    AddFinding(pRun->pReport, GRADE_REMARK, 0, TX_NOT_GUARD_NAME);
  char szMessage[MESSAGE_TEXT_SIZE];
  GuardText(MSG_NO_AUTHOR, "", szMessage);
  if (!bReadable) {
    CheckFolder(pRun, bReadable);
    AppendText(pOut, "\n%s\n", TX_SUM_TITLE);
    AppendText(pOut, TX_SUM_NO_START, MSG_NO_AUTHOR, szMessage);
    return;
  }
  pRun->nConfigCode = LoadGuardConfigAt(pRun->pConfig, pRun->szPath);
  pRun->nUsersCode = LoadUserAccountsAt(pRun->pConfig, pRun->szPath);
  // What a record that fails costs depends on the mode just read.
  CheckFolder(pRun, bReadable);
  int bLinesUnusable = CheckBytes(pRun);
  AppendText(pOut, "\n%s\n", TX_SUM_TITLE);
  SummarizeSettings(pRun);
  SummarizeAccounts(pRun);
  if (bLinesUnusable) return;
  if (ScanConfigFile(pRun->szPath, &pRun->scan, pRun->pReport) != 0) return;
  FindAccounts(pRun);
  CheckHeaders(pRun);
  CheckKeys(pRun);
  GuardText(MSG_NO_USERS, "", szMessage);
  if (pRun->nUsersHeader < 0)
    AddFinding(pRun->pReport, GRADE_ERROR, 0, TX_NO_USERS, MSG_NO_USERS,
               szMessage);
  else if (pRun->nAccounts == 0)
    AddFinding(pRun->pReport, GRADE_ERROR, pRun->scan.pHeaders[pRun->nUsersHeader].nLine,
               TX_NO_ACCOUNT_AFTER_USERS, MSG_NO_USERS, szMessage);
  CheckSettings(pRun);
  CheckAccounts(pRun);
}

VerifReport* VerifyConfigFile(const char* szPath) {
  LocalMoment now;
  if (!LocalMomentOf((int32_t)time(NULL), &now))
    return VerifyConfigFileAt(szPath, NULL);
  return VerifyConfigFileAt(szPath, &now);
}

VerifReport* VerifyConfigFileAt(const char* szPath, const LocalMoment* pNow) {
  CheckRun* pRun = (CheckRun*)calloc(1, sizeof(CheckRun));
  VerifReport* pReport = NewVerifReport();
  GuardConfig* pConfig = NewGuardConfig();
  char szGuardPath[CFG_PATH_SIZE];
  if (pRun == NULL || pReport == NULL || pConfig == NULL) {
    free(pRun);
    FreeVerifReport(pReport);
    FreeGuardConfig(pConfig);
    return NULL;
  }
  pRun->pReport = pReport;
  pRun->pConfig = pConfig;
  if (szPath == NULL) {
    BuildConfigPath(szGuardPath);
    szPath = szGuardPath;
  }
  pRun->szPath = szPath;
  // Without a moment the rules get the zero one, as the guard's logon
  // check gives them, and no day is today.
  if (pNow != NULL) {
    pRun->now = *pNow;
    FormatMomentDate(pNow, pRun->szToday, sizeof pRun->szToday);
  }
  if (szPath[0] == '\0') {
    AppendText(&pReport->summary, "%s\n", TX_TITLE);
    AddFinding(pReport, GRADE_ERROR, 0, TX_NO_GUARD_PATH, CFG_PATH_SIZE - 1);
  } else {
    if (VerifFullPath(szPath, pRun->szFull, sizeof pRun->szFull) == 0)
      DirectoryOf(pRun->szFull, pRun->szDir);
    RunChecks(pRun);
  }
  FreeScan(&pRun->scan);
  free(pRun->pAccounts);
  FreeGuardConfig(pConfig);
  free(pRun);
  return pReport;
}
