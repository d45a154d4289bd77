// libFuzzer target over the profile reader and writer. The input is a
// profile file; its last bytes choose one write, and whether one step of
// it (an open, a write, a flush, the push to the disk, a close, the
// replace) fails. Every look-up runs into exact-size heap buffers, and the
// write is checked as it goes: the value reads back, a failed write leaves
// the file as it was, an absent section is appended to the untouched
// text, a rewrite has the rewritten shape. A second key, chosen by the
// bytes before, is written with the first in one write of two keys, which
// must give what the two single writes in turn give.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault_io.h"
#include "profile/profile.h"

namespace {

const size_t kMaxInput = 1 << 16;
const size_t kMaxNames = 8;
const size_t kMaxLine = PROFILE_LINE_SIZE - 1;

// Memory-backed when the host has it: the writer renames a file per run.
char szShmDir[] = "/dev/shm/tolvek-fuzz-XXXXXX";
char szTmpDir[] = "/tmp/tolvek-fuzz-XXXXXX";
const char* szDir = nullptr;
std::string sPath, sTemp;

void Check(bool bHolds, const char* szWhat) {
  if (bHolds) return;
  fprintf(stderr, "check failed: %s\n", szWhat);
  abort();
}

void RemoveWorkFiles() {
  unlink(sPath.c_str());
  unlink(sTemp.c_str());
  rmdir(sTemp.c_str());
  rmdir(szDir);
}

void WriteBytes(const std::string& sBytes) {
  FILE* pFile = fopen(sPath.c_str(), "wb");
  Check(pFile != nullptr, "the work file can be created");
  fwrite(sBytes.data(), 1, sBytes.size(), pFile);
  fclose(pFile);
}

std::string ReadBytes(const std::string& sWhere) {
  std::string s;
  FILE* pFile = fopen(sWhere.c_str(), "rb");
  if (pFile == nullptr) return "<missing>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pFile)) > 0) s.append(buf, n);
  fclose(pFile);
  return s;
}

bool Exists(const std::string& sWhere) {
  struct stat st;
  return stat(sWhere.c_str(), &st) == 0;
}

// Splits a "name\n" list.
std::vector<std::string> SplitNames(const char* szList) {
  std::vector<std::string> names;
  const char* p = szList;
  while (const char* pEnd = strchr(p, '\n')) {
    names.emplace_back(p, pEnd);
    p = pEnd + 1;
  }
  Check(*p == '\0', "a name list ends with its last \"\\n\"");
  return names;
}

// Lists names twice: with room to spare, then in a buffer of exactly the
// needed size and one byte less, each allocated to its size.
std::vector<std::string> ListNames(const char* szSection, size_t nInput) {
  int nBig = (int)(nInput * 2 + 2);
  std::vector<char> big(nBig);
  int nResult = ProfileGetNames(szSection, big.data(), nBig, sPath.c_str());
  if (nResult > 0) {  // more than the guess: try again with what it asked
    nBig = nResult;
    big.assign(nBig, '\0');
    nResult = ProfileGetNames(szSection, big.data(), nBig, sPath.c_str());
  }
  if (nResult != PROFILE_NAMES_ALL) {
    Check(nResult == PROFILE_NAMES_NO_SECTION && szSection != nullptr &&
              big[0] == '\0',
          "only an absent section fails a listing of a readable file");
    return {};
  }
  int nNeeded = (int)strlen(big.data()) + 1;
  char* pExact = (char*)malloc(nNeeded);
  Check(ProfileGetNames(szSection, pExact, nNeeded, sPath.c_str()) ==
            PROFILE_NAMES_ALL,
        "the needed size is enough");
  Check(strcmp(pExact, big.data()) == 0, "the same list in the exact size");
  free(pExact);
  if (nNeeded > 1) {
    char* pShort = (char*)malloc(nNeeded - 1);
    Check(ProfileGetNames(szSection, pShort, nNeeded - 1, sPath.c_str()) ==
              nNeeded,
          "one byte short gives the needed size");
    size_t nLen = strlen(pShort);
    Check(strncmp(pShort, big.data(), nLen) == 0 &&
              (nLen == 0 || pShort[nLen - 1] == '\n'),
          "a short list holds whole names from the start");
    free(pShort);
  }
  return SplitNames(big.data());
}

// A value found with room to spare is found in its exact size, and is
// refused one byte short in favour of the default.
void LookUp(const std::string& sSection, const std::string& sKey) {
  char szBig[PROFILE_LINE_SIZE];
  if (ProfileGetString(sSection.c_str(), sKey.c_str(), nullptr, szBig,
                       sizeof szBig, sPath.c_str()) == PROFILE_NOT_FOUND)
    return;
  unsigned nSize = (unsigned)strlen(szBig) + 1;
  char* pExact = (char*)malloc(nSize);
  Check(ProfileGetString(sSection.c_str(), sKey.c_str(), "", pExact, nSize,
                         sPath.c_str()) == PROFILE_FOUND &&
            strcmp(pExact, szBig) == 0,
        "a value fits a buffer of its own size");
  free(pExact);
  if (nSize > 1) {
    char* pShort = (char*)malloc(nSize - 1);
    Check(ProfileGetString(sSection.c_str(), sKey.c_str(), "", pShort,
                           nSize - 1, sPath.c_str()) == PROFILE_NOT_FOUND &&
              pShort[0] == '\0',
          "a value one byte too long gives the default");
    free(pShort);
  }
  ProfileGetInt(sSection.c_str(), sKey.c_str(), -1, sPath.c_str());
}

std::vector<std::string> ExerciseReaders(size_t nInput) {
  std::vector<std::string> sections = ListNames(nullptr, nInput);
  for (size_t n = 0; n < sections.size() && n < kMaxNames; n++) {
    std::vector<std::string> keys = ListNames(sections[n].c_str(), nInput);
    for (size_t k = 0; k < keys.size() && k < kMaxNames; k++)
      LookUp(sections[n], keys[k]);
  }
  return sections;
}

// Up to nMax bytes of the text from nAt, ending at a NUL.
std::string Slice(const std::string& sText, size_t nAt, size_t nMax) {
  if (sText.empty()) return "";
  std::string s = sText.substr(nAt % sText.size(), nMax);
  return s.substr(0, s.find('\0'));
}

std::string Pick(const std::vector<std::string>& names, unsigned nChoice,
                 const char* szFresh, const std::string& sText) {
  unsigned nAt = nChoice >> 3;
  switch (nChoice & 7) {
    case 0:
      return szFresh;
    case 1:
      return Slice(sText, nAt, 1 + nAt % 24);
    default:
      return names.empty() ? szFresh : names[nAt % names.size()];
  }
}

std::string PickValue(unsigned nChoice, const std::string& sText) {
  switch (nChoice & 3) {
    case 0:
      return "22/12/26";
    case 1:
      return std::to_string((int)(nChoice >> 2) - 1000);
    case 2:
      return Slice(sText, nChoice >> 2, 1 + (nChoice >> 2) % 40);
    default:
      return std::string(60 + (nChoice >> 2) % 80, 'v');
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The limits within which a written value must read back, and a header
// that fits one line without a line end inside it.
bool ReadsBack(const std::string& sSection, const std::string& sKey,
               const std::string& sValue) {
  if (!sValue.empty() &&
      (IsBlank(sValue.front()) || IsBlank(sValue.back())))
    return false;
  if (sValue.find('\n') != std::string::npos) return false;
  if (sKey.size() + 1 + sValue.size() > kMaxLine) return false;
  if (sKey.empty() || sKey.find_first_of(" \t=\n") != std::string::npos)
    return false;
  if (sKey[0] == ';' || sKey[0] == '[') return false;
  if (sSection.find_first_of("]\n") != std::string::npos) return false;
  return sSection.size() + 2 <= kMaxLine;
}

// Whether the writer sees a header of the section: any line whose first
// non-blank character is "[" with the name up to "]" or the end.
bool HasHeader(const std::string& sSection) {
  FILE* pFile = fopen(sPath.c_str(), "r");
  if (pFile == nullptr) return false;
  char szLine[PROFILE_LINE_SIZE];
  bool bFound = false;
  while (!bFound && ProfileReadLine(szLine, PROFILE_LINE_SIZE, pFile,
                                    PROFILE_KEEP_COMMENTS) == PROFILE_LINE_OK) {
    char* p = szLine + strspn(szLine, " \t");
    if (*p != '[') continue;
    p[1 + strcspn(p + 1, "]")] = '\0';
    bFound = sSection == p + 1;
  }
  fclose(pFile);
  return bFound;
}

// A rewritten file: lines start at a non-blank, the only empty lines stand
// before headers, no NUL, no line over 127 characters; the key's own line
// is as the caller made it.
void CheckShape(const std::string& sAfter, const std::string& sKeyLine) {
  Check(!sAfter.empty() && sAfter.back() == '\n', "ends with a line end");
  Check(sAfter.find('\0') == std::string::npos, "no NUL byte");
  size_t nAt = 0;
  while (nAt < sAfter.size()) {
    size_t nEnd = sAfter.find('\n', nAt);
    std::string sLine = sAfter.substr(nAt, nEnd - nAt);
    nAt = nEnd + 1;
    if (sLine == sKeyLine) continue;  // written as the caller passed it
    if (sLine.empty()) {
      Check(nAt < sAfter.size() && sAfter[nAt] == '[',
            "an empty line only before a header");
      continue;
    }
    Check(!IsBlank(sLine[0]), "no indentation");
    Check(sLine.size() <= kMaxLine,
          "copied lines hold at most 127 characters");
  }
}

// Whether a key line written for sKey is read again as one line of that
// key: then one write of two keys must give what two single writes give.
bool KeyLineIsOneLine(const std::string& sKey, const std::string& sValue) {
  if (sKey.find_first_of(" \t=\n") != std::string::npos) return false;
  if (!sKey.empty() && (sKey[0] == '[' || sKey[0] == ']')) return false;
  if (sValue.find('\n') != std::string::npos) return false;
  return sKey.size() + 1 + sValue.size() <= kMaxLine;
}

// Two keys of the section written at once and one after the other, from
// the same text: the same bytes. Leaves the file holding sText again.
void CompareTwoKeys(const std::string& sSection, const std::string& sKey,
                    const std::string& sValue,
                    const std::vector<std::string>& keys,
                    const std::string& sText, unsigned nSecond) {
  std::string sKey2 = Pick(keys, nSecond & 0xff, "LogDate", sText);
  std::string sValue2 = PickValue(nSecond >> 8, sText);
  if (!KeyLineIsOneLine(sKey, sValue) || !KeyLineIsOneLine(sKey2, sValue2))
    return;
  Check(ProfileWriteString(sSection.c_str(), sKey.c_str(), sValue.c_str(),
                           sPath.c_str()) == PROFILE_WRITE_DONE &&
            ProfileWriteString(sSection.c_str(), sKey2.c_str(),
                               sValue2.c_str(),
                               sPath.c_str()) == PROFILE_WRITE_DONE,
        "two single writes are done");
  std::string sOneByOne = ReadBytes(sPath);
  WriteBytes(sText);
  const ProfileKeyValue aKeys[] = {{sKey.c_str(), sValue.c_str()},
                                   {sKey2.c_str(), sValue2.c_str()}};
  Check(ProfileWriteKeys(sSection.c_str(), aKeys, 2, sPath.c_str()) ==
            PROFILE_WRITE_DONE,
        "a write of two keys is done");
  Check(ReadBytes(sPath) == sOneByOne,
        "two keys at once give what one write of each gives");
  WriteBytes(sText);
}

// The tries of the replace: the first and ten retries.
const int kReplaceTries = 11;

// The fault that nFault asks for: in half of the inputs none; otherwise
// the nth call of one kind of step, and for the replace an error that
// lasts for some tries.
FaultPlan PlanFault(unsigned nFault) {
  static const int anErrors[] = {PROFILE_REPLACE_FAILED,
                                 PROFILE_REPLACE_SHARING,
                                 PROFILE_REPLACE_ACCESS, PROFILE_REPLACE_LOCK};
  FaultPlan plan;
  plan.nStep = (int)(nFault & 15);  // FAULT_STEPS and above: none
  plan.nAt = 1 + (int)((nFault >> 4) & 31);
  plan.nReplaceError = anErrors[(nFault >> 9) & 3];
  plan.nTimes = 1 + (int)((nFault >> 11) & 15);
  return plan;
}

// Whether the faults that fired must fail the write: any but a passing
// lock on the replace that lets go before the last try.
bool FaultFailsTheWrite(const FaultPlan& plan) {
  if (faultState.nFired == 0) return false;
  if (plan.nStep != FAULT_REPLACE) return true;
  if (plan.nReplaceError == PROFILE_REPLACE_FAILED) return true;
  return faultState.nFired >= kReplaceTries;
}

void ExerciseWriter(const std::vector<std::string>& sections,
                    const std::string& sText, unsigned nChoice,
                    unsigned nFault, unsigned nSecond) {
  std::string sSection = Pick(sections, nChoice & 0xff, "Fresh", sText);
  std::vector<std::string> keys = ListNames(sSection.c_str(), sText.size());
  std::string sKey = Pick(keys, (nChoice >> 8) & 0xff, "TimeUsed", sText);
  std::string sValue = PickValue(nChoice >> 16, sText);
  CompareTwoKeys(sSection, sKey, sValue, keys, sText, nSecond);
  bool bBlocked = (nChoice >> 30) == 3;  // a folder where the temp goes
  if (bBlocked) mkdir(sTemp.c_str(), 0700);
  bool bPresent = HasHeader(sSection);
  FaultPlan plan = PlanFault(nFault);
  int nResult;
  bool bFaultFails;
  {
    FaultIoScope scope(plan);
    nResult = ProfileWriteString(sSection.c_str(), sKey.c_str(),
                                 sValue.c_str(), sPath.c_str());
    bFaultFails = FaultFailsTheWrite(plan);
    Check(nResult != PROFILE_WRITE_DONE || faultState.anCalls[FAULT_SYNC] == 1,
          "a write that is done has pushed its data to the disk once");
  }
  std::string sAfter = ReadBytes(sPath);
  if (bFaultFails)
    Check(nResult == PROFILE_WRITE_FAILED, "a failed step fails the write");
  if (bBlocked) {
    Check(nResult == PROFILE_WRITE_FAILED,
          "a blocked temporary file fails the write");
    rmdir(sTemp.c_str());
  }
  Check(!Exists(sTemp), "no temporary file is left");
  if (nResult != PROFILE_WRITE_DONE) {
    Check(nResult == PROFILE_WRITE_FAILED, "only -1 for a failed write");
    Check(sAfter == sText, "a failed write leaves the file unchanged");
    return;
  }
  if (!bPresent)
    Check(sAfter == sText + "\n[" + sSection + "]\n" + sKey + "=" + sValue +
                        "\n",
          "an absent section is appended to the untouched text");
  else if ((sKey + sValue).find('\n') == std::string::npos)
    CheckShape(sAfter, sKey + "=" + sValue);  // the key's line is one line
  if (!ReadsBack(sSection, sKey, sValue)) return;
  char szBuf[PROFILE_LINE_SIZE];
  Check(ProfileGetString(sSection.c_str(), sKey.c_str(), nullptr, szBuf,
                         sizeof szBuf, sPath.c_str()) == PROFILE_FOUND &&
            sValue == szBuf,
        "the value written reads back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  szDir = mkdtemp(szShmDir);
  if (szDir == nullptr) szDir = mkdtemp(szTmpDir);
  Check(szDir != nullptr, "a private folder");
  sPath = std::string(szDir) + "/tolvek.ini";
  sTemp = std::string(szDir) + "/" PROFILE_TMP_NAME;
  atexit(RemoveWorkFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize > kMaxInput) return 0;
  FuzzedDataProvider fdp(pData, nSize);
  unsigned nChoice = fdp.ConsumeIntegral<uint32_t>();  // from the end
  unsigned nFault = fdp.ConsumeIntegral<uint16_t>();
  unsigned nSecond = fdp.ConsumeIntegral<uint32_t>();
  std::string sText = fdp.ConsumeRemainingBytesAsString();
  WriteBytes(sText);
  std::vector<std::string> sections = ExerciseReaders(sText.size());
  ExerciseWriter(sections, sText, nChoice, nFault, nSecond);
  return 0;
}
