// Writing side of the profile-file library: sets keys of one section by
// writing the new text into "__GUTMP__.tmp" beside the file, pushing it to
// the disk and putting it in the file's place in one step. The file itself
// is only ever read, so a write that fails at any step leaves it as it was.
#include "profile/profile.h"
#include "profile/profile_io.h"
#include "profile/profile_line.h"
#include "profile/replace_file.h"

#include <string.h>

#define PROFILE_COPY_SIZE 512  // bytes copied at a time when appending

// Virus scanners and indexers open a freshly written file for a moment,
// and the guard writes the same file again soon after: like the
// Windows storage engines that meet the same, the replace is retried ten
// times with pauses growing by 25 ms, about a second and a half in all.
#define REPLACE_RETRIES 10
#define REPLACE_PAUSE_STEP_MS 25

// Length of the target's folder with its last separator; 0 for a bare name.
static size_t FolderLength(const char* szPath) {
  const char* pSep = strrchr(szPath, PROFILE_PATH_SEP);
  return (pSep != NULL) ? (size_t)(pSep - szPath) + 1 : 0;
}

size_t ProfileTempPathLength(const char* szPath) {
  return FolderLength(szPath) + sizeof(PROFILE_TMP_NAME) - 1;
}

int ProfileWriteFits(const char* szPath) {
  return strlen(szPath) <= PROFILE_PATH_SIZE - 1 &&
         ProfileTempPathLength(szPath) <= PROFILE_PATH_SIZE - 1;
}

// Builds the temporary path in the target's directory. A path that does
// not fit the buffer is refused (0) instead of cut short: a cut path would
// name some other file, so the write fails before anything is opened.
static int BuildTempPath(const char* szPath, char* szTemp) {
  if (!ProfileWriteFits(szPath)) return 0;
  size_t nDirLen = FolderLength(szPath);
  memcpy(szTemp, szPath, nDirLen);
  memcpy(szTemp + nDirLen, PROFILE_TMP_NAME, sizeof(PROFILE_TMP_NAME));
  return 1;
}

// Writes a line read from the target from its first non-blank character;
// a header gets the empty line before it.
static int CopyLine(FILE* pOut, const ProfileLine* pLine) {
  int nWritten =
      (pLine->nKind == PROFILE_KIND_HEADER)
          ? pProfileIo->pPrint(pOut, PROFILE_FORMAT_HEADER, pLine->pText)
          : pProfileIo->pPrint(pOut, PROFILE_FORMAT_LINE, pLine->pText);
  return nWritten >= 0;
}

// Reads the target's next line, comments included, as the writer sees it.
static int ReadTargetLine(FILE* pIn, char* szLine, ProfileLine* pLine) {
  int nRead =
      ProfileReadLine(szLine, PROFILE_LINE_SIZE, pIn, PROFILE_KEEP_COMMENTS);
  if (nRead == PROFILE_LINE_OK)
    ProfileClassifyLine(szLine, PROFILE_VIEW_WRITER, pLine);
  return nRead;
}

// Copies the lines up to and including the first header of the section.
// Returns 1 when found, 0 at the end of the file, -1 on any error.
static int CopyToSection(FILE* pIn, FILE* pOut, char* szLine,
                         const char* szSection) {
  ProfileLine line;
  for (;;) {
    int nRead = ReadTargetLine(pIn, szLine, &line);
    if (nRead == PROFILE_LINE_ERROR) return -1;
    if (nRead == PROFILE_LINE_EOF) return 0;
    if (!CopyLine(pOut, &line)) return -1;
    if (line.nKind == PROFILE_KIND_HEADER &&
        ProfileNameIs(line.pName, line.nNameLen, szSection))
      return 1;
  }
}

// The keys of one write, and which of them are written already.
typedef struct KeySet {
  const ProfileKeyValue* pKeys;
  int nKeys;
  int abWritten[PROFILE_WRITE_MAX_KEYS];
} KeySet;

// Writes the line of entry nIndex and marks every entry of its key done. A
// key given twice takes the place of its first entry with the value of its
// last, as the later of two single writes leaves it.
static int WriteKeyLine(FILE* pOut, KeySet* pSet, int nIndex) {
  const char* szKey = pSet->pKeys[nIndex].szKey;
  const char* szValue = pSet->pKeys[nIndex].szValue;
  for (int i = nIndex; i < pSet->nKeys; i++) {
    if (strcmp(pSet->pKeys[i].szKey, szKey) != 0) continue;
    szValue = pSet->pKeys[i].szValue;
    pSet->abWritten[i] = 1;
  }
  return pProfileIo->pPrint(pOut, PROFILE_FORMAT_KEY, szKey, szValue) >= 0;
}

// The first entry not yet written whose key the line bears, or -1: only
// the first line of a key in the section is replaced.
static int EntryOfLine(const KeySet* pSet, const ProfileLine* pLine) {
  for (int i = 0; i < pSet->nKeys; i++)
    if (!pSet->abWritten[i] &&
        ProfileNameIs(pLine->pName, pLine->nNameLen, pSet->pKeys[i].szKey))
      return i;
  return -1;
}

// Writes, in their order, the keys that no line of the section held.
static int WriteMissingKeys(FILE* pOut, KeySet* pSet) {
  for (int i = 0; i < pSet->nKeys; i++)
    if (!pSet->abWritten[i] && !WriteKeyLine(pOut, pSet, i)) return 0;
  return 1;
}

// Copies the section's lines, each key's first line replaced by its new
// line, up to the next header or the end; the keys it did not hold go
// after its last line, before that header. Returns 1, or 0 on any error.
static int RewriteSection(FILE* pIn, FILE* pOut, char* szLine, KeySet* pSet) {
  ProfileLine line;
  for (;;) {
    int nRead = ReadTargetLine(pIn, szLine, &line);
    if (nRead == PROFILE_LINE_ERROR) return 0;
    if (nRead == PROFILE_LINE_EOF) return WriteMissingKeys(pOut, pSet);
    if (line.nKind == PROFILE_KIND_HEADER)
      return WriteMissingKeys(pOut, pSet) && CopyLine(pOut, &line);
    int nEntry = EntryOfLine(pSet, &line);
    int bOk = (nEntry >= 0)
                  ? WriteKeyLine(pOut, pSet, nEntry)
                  : pProfileIo->pPrint(pOut, PROFILE_FORMAT_LINE,
                                       line.pText) >= 0;
    if (!bOk) return 0;
  }
}

// Copies every remaining line. Returns 1, or 0 on any error.
static int CopyRest(FILE* pIn, FILE* pOut, char* szLine) {
  ProfileLine line;
  for (;;) {
    int nRead = ReadTargetLine(pIn, szLine, &line);
    if (nRead == PROFILE_LINE_ERROR) return 0;
    if (nRead == PROFILE_LINE_EOF) return 1;
    if (!CopyLine(pOut, &line)) return 0;
  }
}

// Puts the temporary file in the target's place, trying again while
// another program holds one of them for a moment. Returns 1 when done.
static int ReplaceTarget(const char* szTemp, const char* szPath) {
  for (int nRetry = 0;; nRetry++) {
    int nResult = pProfileIo->pReplace(szTemp, szPath);
    if (nResult == PROFILE_REPLACE_DONE) return 1;
    if (nResult == PROFILE_REPLACE_FAILED || nRetry == REPLACE_RETRIES)
      return 0;
    pProfileIo->pPause(REPLACE_PAUSE_STEP_MS * (nRetry + 1));
  }
}

// Closes the finished temporary file and puts it in the target's place.
// The target is only replaced when every byte of the new text reached
// the disk: a power cut after the replace then finds the new text, not an
// empty file. Otherwise the temporary file goes and the target stays
// exactly as it was.
static int CommitTemp(FILE* pTemp, const char* szTemp, const char* szPath,
                      int bOk) {
  if (pProfileIo->pFlush(pTemp) != 0) bOk = 0;
  if (bOk && pProfileIo->pSync(pTemp) != 0) bOk = 0;
  if (pProfileIo->pClose(pTemp) != 0) bOk = 0;
  if (bOk && ReplaceTarget(szTemp, szPath)) return PROFILE_WRITE_DONE;
  remove(szTemp);
  return PROFILE_WRITE_FAILED;
}

// Copies the target's bytes exactly into pOut. Returns 1, or 0 on any
// error.
static int CopyBytes(const char* szPath, FILE* pOut) {
  FILE* pIn = pProfileIo->pOpen(szPath, "rb");
  if (pIn == NULL) return 0;
  char achBuf[PROFILE_COPY_SIZE];
  int bOk = 1;
  size_t nRead;
  while (bOk && (nRead = fread(achBuf, 1, sizeof achBuf, pIn)) > 0)
    bOk = pProfileIo->pWrite(achBuf, nRead, pOut) == nRead;
  if (ferror(pIn)) bOk = 0;
  fclose(pIn);
  return bOk;
}

// Writes the target's text unchanged and then the missing section, once
// for each key, into the temporary file, and commits it. The copy is
// binary, so that every byte stays as it was; the sections are then written
// in text mode, so that their line ends are the platform's, as in a
// rewritten file.
static int AppendSections(const char* szPath, const char* szTemp,
                          const char* szSection, const KeySet* pSet) {
  FILE* pTemp = pProfileIo->pOpen(szTemp, "wb");
  if (pTemp == NULL) {
    remove(szTemp);
    return PROFILE_WRITE_FAILED;
  }
  int bOk = CopyBytes(szPath, pTemp);
  if (pProfileIo->pClose(pTemp) != 0) bOk = 0;
  pTemp = bOk ? pProfileIo->pOpen(szTemp, "a") : NULL;
  if (pTemp == NULL) {
    remove(szTemp);
    return PROFILE_WRITE_FAILED;
  }
  for (int i = 0; bOk && i < pSet->nKeys; i++)
    bOk = pProfileIo->pPrint(pTemp, PROFILE_FORMAT_SECTION, szSection,
                             pSet->pKeys[i].szKey,
                             pSet->pKeys[i].szValue) >= 0;
  return CommitTemp(pTemp, szTemp, szPath, bOk);
}

// Windows text mode ends a file at its first Ctrl-Z: the lines after it,
// and a section appended after it, are never read.
#ifdef _WIN32
#define PROFILE_TEXT_END "\x1a"
#else
#define PROFILE_TEXT_END ""
#endif

// Whether the next write finds the header that an append writes for
// szSection: its first piece of 127 characters at most names the section
// with all the text after the "[" up to a "]" or the piece's end.
static int HeaderReadsBack(const char* szSection) {
  return strlen(szSection) + 2 <= PROFILE_LINE_SIZE &&
         strpbrk(szSection, "]\n" PROFILE_TEXT_END) == NULL;
}

// The header of szSection as the next write rewrites it: a name that fills
// the first piece leaves its "]" to a line of its own, in the section.
static int WriteNewHeader(FILE* pOut, const char* szSection) {
  const char* szFormat = (strlen(szSection) + 2 == PROFILE_LINE_SIZE)
                             ? PROFILE_FORMAT_NEW_HEADER_CUT
                             : PROFILE_FORMAT_NEW_HEADER;
  return pProfileIo->pPrint(pOut, szFormat, szSection) >= 0;
}

// 1 when the text-mode reading of the target stopped before its last
// byte, 0 when it read it all, -1 when the target cannot be read.
static int ReadingStoppedEarly(const char* szPath) {
  if (PROFILE_TEXT_END[0] == '\0') return 0;
  FILE* pIn = pProfileIo->pOpen(szPath, "rb");
  if (pIn == NULL) return -1;
  int nChar;
  while ((nChar = fgetc(pIn)) != EOF && nChar != PROFILE_TEXT_END[0]) {
  }
  int nResult = ferror(pIn) ? -1 : (nChar != EOF);
  fclose(pIn);
  return nResult;
}

// The section is absent and pTemp holds the target's lines rewritten.
// After one key's append the next write would find the section and
// rewrite the whole file; so several keys give the rewritten lines, the
// header and the keys, unless that write would not find the header and
// append again, once for each key.
static int WriteAbsentSection(FILE* pTemp, const char* szTemp,
                              const char* szPath, const char* szSection,
                              KeySet* pSet) {
  int nStopped = (pSet->nKeys > 1 && HeaderReadsBack(szSection))
                     ? ReadingStoppedEarly(szPath)
                     : 1;
  if (nStopped < 0) {
    fclose(pTemp);
    remove(szTemp);
    return PROFILE_WRITE_FAILED;
  }
  if (nStopped) {
    // The lines copied so far are of no use: the section is appended to
    // the target's text as it stands.
    fclose(pTemp);
    return AppendSections(szPath, szTemp, szSection, pSet);
  }
  int bOk = WriteNewHeader(pTemp, szSection) && WriteMissingKeys(pTemp, pSet);
  return CommitTemp(pTemp, szTemp, szPath, bOk);
}

// A null text is refused like a missing name: there is no text that
// could stand for it in the file.
static int KeysAreNamed(const char* szSection, const ProfileKeyValue* pKeys,
                        int nKeys) {
  if (szSection == NULL || pKeys == NULL || nKeys < 1 ||
      nKeys > PROFILE_WRITE_MAX_KEYS)
    return 0;
  for (int i = 0; i < nKeys; i++)
    if (pKeys[i].szKey == NULL || pKeys[i].szValue == NULL) return 0;
  return 1;
}

int ProfileWriteKeys(const char* szSection, const ProfileKeyValue* pKeys,
                     int nKeys, const char* szPath) {
  if (!KeysAreNamed(szSection, pKeys, nKeys)) return PROFILE_WRITE_NO_NAME;
  KeySet set;
  memset(&set, 0, sizeof set);
  set.pKeys = pKeys;
  set.nKeys = nKeys;
  char szTemp[PROFILE_PATH_SIZE];
  if (!BuildTempPath(szPath, szTemp)) return PROFILE_WRITE_FAILED;
  // A file that may not be written is not replaced either.
  if (!pProfileIo->pMayWrite(szPath)) return PROFILE_WRITE_FAILED;
  FILE* pTarget = pProfileIo->pOpen(szPath, "r");
  if (pTarget == NULL) return PROFILE_WRITE_FAILED;
  FILE* pTemp = pProfileIo->pOpen(szTemp, "w");
  if (pTemp == NULL) {
    fclose(pTarget);
    return PROFILE_WRITE_FAILED;
  }
  char szLine[PROFILE_LINE_SIZE];
  int nFound = CopyToSection(pTarget, pTemp, szLine, szSection);
  if (nFound == 0) {
    fclose(pTarget);
    return WriteAbsentSection(pTemp, szTemp, szPath, szSection, &set);
  }
  int bOk = nFound == 1 && RewriteSection(pTarget, pTemp, szLine, &set) &&
            CopyRest(pTarget, pTemp, szLine);
  fclose(pTarget);
  return CommitTemp(pTemp, szTemp, szPath, bOk);
}

int ProfileWriteString(const char* szSection, const char* szKey,
                       const char* szValue, const char* szPath) {
  ProfileKeyValue key = {szKey, szValue};
  return ProfileWriteKeys(szSection, &key, 1, szPath);
}

int ProfileWriteInt(const char* szSection, const char* szKey, int nValue,
                    const char* szPath) {
  char szNumber[PROFILE_WNUMBER_SIZE];
  snprintf(szNumber, sizeof szNumber, "%d", nValue);
  return ProfileWriteString(szSection, szKey, szNumber, szPath);
}
