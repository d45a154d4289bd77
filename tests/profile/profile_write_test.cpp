// Writing a profile file: the rewritten shape byte for byte, the appended
// section, and the failures that must leave the file exactly as it was.
#include <string.h>

#include <climits>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mount.h>
#endif

#include "fault_io.h"
#include "profile_test_util.h"

namespace fs = std::filesystem;

namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

class ProfileWrite : public ProfileDir {
 protected:
  // The target holds sBytes before and after a write that must fail, and
  // no temporary file is left behind.
  void ExpectFailedWrite(const char* szSection, const char* szKey,
                         const char* szValue, int nResult,
                         const std::string& sBytes) {
    EXPECT_EQ(ProfileWriteString(szSection, szKey, szValue, sPath.c_str()),
              nResult);
    EXPECT_EQ(ReadFileBytes(sPath), sBytes);
    EXPECT_FALSE(FileExists(sTemp));
  }
};

// ------------------------------------------------------- rewritten shape

struct RewriteCase {
  const char* szRow;
  std::string sFile;
  const char* szSection;
  const char* szKey;
  const char* szValue;
  std::string sAfter;  // as written in text mode, with "\n" line ends
};

const RewriteCase kRewriteCases[] = {
    {"key replaced in place, the rest reshaped",
     "; top\n[Comment]\n  Author = Me\n\n[User1]\n  Name = Paul\n"
     "  TimeUsed = 12 ; old\nLogDate=01/01/26\n",
     "User1", "TimeUsed", "30",
     "; top\n\n[Comment]\nAuthor = Me\n\n[User1]\nName = Paul\nTimeUsed=30\n"
     "LogDate=01/01/26\n"},
    {"key added before the next section", "[A]\nX=1\n\n\n[B]\nY=2\n", "A",
     "K", "v", "\n[A]\nX=1\nK=v\n\n[B]\nY=2\n"},
    {"key added at the end of the file", "[A]\nX=1", "A", "K", "v",
     "\n[A]\nX=1\nK=v\n"},
    {"header is the last line", "[A]\nX=1\n[B]", "B", "K", "v",
     "\n[A]\nX=1\n\n[B]\nK=v\n"},
    {"key case matters", "[a]\nk=1\n", "a", "K", "v", "\n[a]\nk=1\nK=v\n"},
    {"indented headers are headers", "  [A]\n  X=1\n\t[B]\n Y=2\n", "A", "X",
     "5", "\n[A]\nX=5\n\n[B]\nY=2\n"},
    {"section found through an indented header", "[A]\nX=1\n\t[B] c\nY=2\n",
     "B", "Y", "3", "\n[A]\nX=1\n\n[B] c\nY=3\n"},
    {"only the first section of the name", "[A]\nX=1\n[A]\nX=2\n", "A", "X",
     "9", "\n[A]\nX=9\n\n[A]\nX=2\n"},
    {"only the first line of the key", "[A]\nX=1\nX=2\n", "A", "X", "9",
     "\n[A]\nX=9\nX=2\n"},
    {"comments copied unindented, never the key", "[A]\n  ;X=old\nX=1\n;e\n",
     "A", "X", "9", "\n[A]\n;X=old\nX=9\n;e\n"},
    {"trailing blanks of copied lines stay", "[A]\nY=1  \t\nX=1 \n", "A", "X",
     "9", "\n[A]\nY=1  \t\nX=9\n"},
    {"the old key line goes whole", "[A]\nX junk = 1 ; note\n", "A", "X", "9",
     "\n[A]\nX=9\n"},
    {"a line led by = has an empty key name", "[A]\n=X\nX=1\n", "A", "X", "9",
     "\n[A]\n=X\nX=9\n"},
    {"a key line without =", "[A]\nX\nY=1\n", "A", "X", "9",
     "\n[A]\nX=9\nY=1\n"},
    {"blank lines dropped", "\n \n[A]\n\n\t\nX=1\n\n", "A", "X", "9",
     "\n[A]\nX=9\n"},
    {"value written exactly as passed", "[A]\nX=1\n", "A", "X", " a ;b= ",
     "\n[A]\nX= a ;b= \n"},
    {"empty value", "[A]\nX=1\n", "A", "X", "", "\n[A]\nX=\n"},
    {"header without ]", "[A\nX=1\n", "A", "X", "9", "\n[A\nX=9\n"},
    {"long lines come out in pieces",
     "[A]\nY=" + Repeat('a', 200) + "\nX=1\n", "A", "X", "9",
     "\n[A]\nY=" + Repeat('a', 125) + "\n" + Repeat('a', 75) + "\nX=9\n"},
    {"thousands of characters",
     "[A]\n" + Repeat('b', 3000) + "\n[B]\nX=1\n", "B", "X", "9",
     [] {
       std::string s = "\n[A]\n";
       for (int n = 0; n < 23; n++) s += Repeat('b', 127) + "\n";
       return s + Repeat('b', 79) + "\n\n[B]\nX=9\n";
     }()},
    {"NUL ends a line's text", "[A]\nY=a\0b\n\0\0\n\x01\x02\nX=1\0z\n"s, "A",
     "X", "9", "\n[A]\nY=a\n\x01\x02\nX=9\n"},
    {"byte-order mark line is copied as text",
     "\xef\xbb\xbf[A]\nX=1\n[B]\nY=1\n", "B", "Y", "2",
     "\xef\xbb\xbf[A]\nX=1\n\n[B]\nY=2\n"},
};

void CheckRewrite(const RewriteCase& row, const std::string& sPath,
                  const std::string& sTemp) {
  EXPECT_EQ(
      ProfileWriteString(row.szSection, row.szKey, row.szValue, sPath.c_str()),
      PROFILE_WRITE_DONE);
  EXPECT_EQ(ReadFileBytes(sPath), TextMode(row.sAfter));
  EXPECT_FALSE(FileExists(sTemp));
}

TEST_F(ProfileWrite, RewritesTheFileInItsShape) {
  for (const RewriteCase& row : kRewriteCases) {
    SCOPED_TRACE(row.szRow);
    WriteFileBytes(sPath, row.sFile);
    CheckRewrite(row, sPath, sTemp);
  }
}

#ifdef _WIN32
TEST_F(ProfileWrite, RewritesCrlfFilesLikeLfFiles) {
  for (const RewriteCase& row : kRewriteCases) {
    SCOPED_TRACE(row.szRow);
    WriteFileBytes(sPath, ToCrlf(row.sFile));
    CheckRewrite(row, sPath, sTemp);
  }
}
#else
// Without text mode a CR stays in its line: it is copied as text, ends a
// header name only when it follows the "]", and a line of it is not blank.
TEST_F(ProfileWrite, CopiesTheCrOfCrlfFilesOnThisHost) {
  const RewriteCase rows[] = {
      {"key found, CR lines copied", "[A]\r\nY=1\r\n\r\nX=1\r\n", "A", "X",
       "9", "\n[A]\r\nY=1\r\n\r\nX=9\n"},
      {"header without ] keeps its CR: appended", "[A\r\nX=1\r\n", "A", "X",
       "9", "[A\r\nX=1\r\n\n[A]\nX=9\n"},
  };
  for (const RewriteCase& row : rows) {
    SCOPED_TRACE(row.szRow);
    WriteFileBytes(sPath, row.sFile);
    CheckRewrite(row, sPath, sTemp);
  }
}
#endif

TEST_F(ProfileWrite, ReusesALeftOverTemporaryFile) {
  WriteFileBytes(sTemp, "left over from an interrupted write\n");
  WriteFileBytes(sPath, "[A]\nX=1\n");
  EXPECT_EQ(ProfileWriteString("A", "X", "2", sPath.c_str()),
            PROFILE_WRITE_DONE);
  EXPECT_EQ(ReadFileBytes(sPath), TextMode("\n[A]\nX=2\n"));
  EXPECT_FALSE(FileExists(sTemp));
}

TEST_F(ProfileWrite, WriteIntWritesPlainDecimal) {
  const struct {
    int nValue;
    const char* szLine;
  } rows[] = {{-5, "X=-5"}, {0, "X=0"}, {42, "X=42"},
              {INT_MIN, "X=-2147483648"}, {INT_MAX, "X=2147483647"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nValue);
    WriteFileBytes(sPath, "[A]\nX=1\n");
    EXPECT_EQ(ProfileWriteInt("A", "X", row.nValue, sPath.c_str()),
              PROFILE_WRITE_DONE);
    EXPECT_EQ(ReadFileBytes(sPath),
              TextMode("\n[A]\n"s + row.szLine + "\n"));
    EXPECT_EQ(ProfileGetInt("A", "X", 7, sPath.c_str()), row.nValue);
  }
}

TEST_F(ProfileWrite, ReadsBackWhatItWrote) {
  // Keys written into an indented, commented file come back through the
  // reader, which only knows headers in column 1.
  WriteFileBytes(sPath,
                 "  [Users]\n  Paul = x\n\n  [Paul]\n  ; minutes\n"
                 "  TimeAllowed = 60\n  TimeUsed = 12 ; today\n");
  EXPECT_EQ(ProfileWriteString("Paul", "LogDate", "22/12/26", sPath.c_str()),
            PROFILE_WRITE_DONE);
  EXPECT_EQ(ProfileWriteInt("Paul", "TimeUsed", 45, sPath.c_str()),
            PROFILE_WRITE_DONE);
  EXPECT_EQ(ProfileWriteInt("Anna", "TimeUsed", 3, sPath.c_str()),
            PROFILE_WRITE_DONE);
  char szBuf[kBufSize];
  EXPECT_EQ(ProfileGetString("Paul", "LogDate", "", szBuf, 64, sPath.c_str()),
            PROFILE_FOUND);
  EXPECT_STREQ(szBuf, "22/12/26");
  EXPECT_EQ(ProfileGetInt("Paul", "TimeUsed", -1, sPath.c_str()), 45);
  EXPECT_EQ(ProfileGetInt("Paul", "TimeAllowed", -1, sPath.c_str()), 60);
  EXPECT_EQ(ProfileGetInt("Anna", "TimeUsed", -1, sPath.c_str()), 3);
}

// ------------------------------------------------------- appended section

TEST_F(ProfileWrite, AppendsAnAbsentSectionToTheUntouchedText) {
  const struct {
    const char* szRow;
    std::string sFile;
    const char* szSection;
  } rows[] = {
      {"after a line end", "[A]\nX=1\n", "B"},
      {"completing a last line", "[A]\nX=1", "B"},
      {"to an empty file", "", "B"},
      {"section case matters", "[b]\nX=1\n", "B"},
      {"CRLF text stays as it is", "[A]\r\nX=1\r\n", "B"},
      {"indentation and blanks stay", "  [A]\n\n  X = 1  \n\n", "B"},
      {"byte-order mark hides the header", "\xef\xbb\xbf[B]\nK=1\n", "B"},
      {"junk with NUL bytes", "\x01\0\xff\n\0\0"s, "B"},
      {"a comment is not a header", ";[B]\n", "B"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szRow);
    WriteFileBytes(sPath, row.sFile);
    EXPECT_EQ(ProfileWriteString(row.szSection, "K", "v", sPath.c_str()),
              PROFILE_WRITE_DONE);
    EXPECT_EQ(ReadFileBytes(sPath),
              row.sFile + TextMode("\n["s + row.szSection + "]\nK=v\n"));
    EXPECT_FALSE(FileExists(sTemp));
  }
}

// ------------------------------------------------------- several keys

struct KeysCase {
  const char* szRow;
  std::string sFile;
  std::string sSection;
  std::vector<std::pair<std::string, std::string>> listKeys;
};

const std::vector<std::pair<std::string, std::string>> kDay = {
    {"TimeUsed", "25"}, {"LogDate", "24/12/26"}};

const KeysCase kKeysCases[] = {
    {"both keys in place",
     "[Users]\nPaul\n[Paul]\nPassword=x\n  TimeUsed = 12 ; old\n"
     "LogDate=01/01/26\n[Anna]\nTimeUsed=3\n",
     "Paul", kDay},
    {"keys in the other order", "[A]\nLogDate=1\nX=2\nTimeUsed=2\n", "A",
     kDay},
    {"first present, second added", "[A]\nTimeUsed=3\n\n[B]\nLogDate=4\n", "A",
     kDay},
    {"second present, first added", "[A]\nLogDate=3\nY=1\n[B]\n", "A", kDay},
    {"both added before the next section", "[A]\nX=1\n\n\n[B]\nY=2\n", "A",
     kDay},
    {"both added after a last header", "[A]\nX=1\n[B]", "B", kDay},
    {"section absent", "; top\n  [A]\n\n  X = 1  \n\n", "B", kDay},
    {"section absent, last line without its end", "[A]\nX=1", "B", kDay},
    {"empty file", "", "B", kDay},
    {"only the first section of the name", "[A]\nTimeUsed=1\n[A]\nLogDate=2\n",
     "A", kDay},
    {"only the first line of each key",
     "[A]\nTimeUsed=1\nTimeUsed=2\nLogDate=x\nLogDate=y\n", "A", kDay},
    {"comments and case never match", "[A]\n;TimeUsed=1\ntimeused=2\n", "A",
     kDay},
    {"a key given twice, present", "[A]\nK=0\nL=1\n", "A",
     {{"K", "1"}, {"L", "2"}, {"K", "3"}}},
    {"a key given twice, absent", "[A]\nX=1\n", "B", {{"K", "1"}, {"K", "2"}}},
    {"three keys, the middle one present", "[A]\nX=1\nL=0\n", "A",
     {{"K", "1"}, {"L", "2"}, {"M", "3"}}},
    {"empty values and an empty key", "[A]\n=X\nK=1\n", "A",
     {{"K", ""}, {"", "e"}}},
    {"long lines come out in pieces",
     "[A]\n" + Repeat('a', 200) + "\n[B]\nY=" + Repeat('b', 300) + "\n", "C",
     kDay},
    {"NUL bytes and junk", "\x01\0\xff\n\0\0[A]\nX=1\0z\n"s, "B", kDay},
    {"byte-order mark hides the header", "\xef\xbb\xbf[B]\nK=1\n", "B", kDay},
    {"header without ]", "[A\nTimeUsed=1\n", "A", kDay},
    // A header of 127 characters is one line; one of 128 is read in two
    // pieces, the first still naming the section, the "]" a line apart.
    {"header of 127 characters", "[A]\nX=1\n", Repeat('s', 125), kDay},
    {"header of 128 characters", "[A]\nX=1\n", Repeat('s', 126), kDay},
    // Headers that the next write does not find again: each single write
    // appends the section anew.
    {"header of 129 characters", "[A]\nX=1\n", Repeat('s', 127), kDay},
    {"section name with ]", "[A]\nX=1\n", "a]b", kDay},
    // Windows text mode ends the file at a Ctrl-Z; elsewhere it is text.
    {"Ctrl-Z before the section", "[A]\nX=1\n\x1a\n[B]\nLogDate=1\n", "B",
     kDay},
    {"Ctrl-Z, section absent", "[A]\nX=1\n\x1a\nY\n", "B", kDay},
};

std::vector<ProfileKeyValue> KeyValues(const KeysCase& row) {
  std::vector<ProfileKeyValue> list;
  for (const auto& key : row.listKeys)
    list.push_back({key.first.c_str(), key.second.c_str()});
  return list;
}

// One write of several keys leaves the file as one write of each key in
// turn does, and pushes it to the disk and replaces it once.
TEST_F(ProfileWrite, SeveralKeysGiveWhatOneWriteOfEachGives) {
  for (const KeysCase& row : kKeysCases) {
    for (bool bCrlf : {false, true}) {
      SCOPED_TRACE(std::string(row.szRow) + (bCrlf ? ", CRLF" : ", LF"));
      const std::string sBefore = bCrlf ? ToCrlf(row.sFile) : row.sFile;
      WriteFileBytes(sPath, sBefore);
      for (const auto& key : row.listKeys)
        ASSERT_EQ(ProfileWriteString(row.sSection.c_str(), key.first.c_str(),
                                     key.second.c_str(), sPath.c_str()),
                  PROFILE_WRITE_DONE);
      const std::string sOneByOne = ReadFileBytes(sPath);
      WriteFileBytes(sPath, sBefore);
      std::vector<ProfileKeyValue> listKeys = KeyValues(row);
      {
        FaultIoScope scope;
        EXPECT_EQ(ProfileWriteKeys(row.sSection.c_str(), listKeys.data(),
                                   (int)listKeys.size(), sPath.c_str()),
                  PROFILE_WRITE_DONE);
        EXPECT_EQ(faultState.anCalls[FAULT_SYNC], 1);
        EXPECT_EQ(faultState.anCalls[FAULT_REPLACE], 1);
      }
      EXPECT_EQ(ReadFileBytes(sPath), sOneByOne);
      EXPECT_FALSE(FileExists(sTemp));
    }
  }
}

// The shape by hand for an account's two keys written at once, so that a
// fault shared with the single write shows too.
TEST_F(ProfileWrite, SeveralKeysInAPresentAndAnAbsentSection) {
  WriteFileBytes(sPath, "[A]\n  LogDate = 1\nX=2\n[B]\nY=3\n");
  std::vector<ProfileKeyValue> listKeys = {{"TimeUsed", "25"},
                                           {"LogDate", "24/12/26"}};
  EXPECT_EQ(ProfileWriteKeys("A", listKeys.data(), 2, sPath.c_str()),
            PROFILE_WRITE_DONE);
  EXPECT_EQ(ReadFileBytes(sPath),
            TextMode("\n[A]\nLogDate=24/12/26\nX=2\nTimeUsed=25\n\n[B]\nY=3\n"));
  WriteFileBytes(sPath, "  [A]\n\nX = 1\n");
  EXPECT_EQ(ProfileWriteKeys("C", listKeys.data(), 2, sPath.c_str()),
            PROFILE_WRITE_DONE);
  EXPECT_EQ(ReadFileBytes(sPath),
            TextMode("\n[A]\nX = 1\n\n[C]\nTimeUsed=25\nLogDate=24/12/26\n"));
}

TEST_F(ProfileWrite, SeveralKeysRefuseWhatNamesNothing) {
  const std::string sBytes = "[A]\nX=1\n";
  WriteFileBytes(sPath, sBytes);
  const ProfileKeyValue aGood[PROFILE_WRITE_MAX_KEYS + 1] = {
      {"K", "1"}, {"L", "2"}, {"M", "3"}, {"N", "4"}, {"O", "5"},
      {"P", "6"}, {"Q", "7"}, {"R", "8"}, {"S", "9"}};
  const ProfileKeyValue aNullKey[] = {{"K", "1"}, {nullptr, "2"}};
  const ProfileKeyValue aNullValue[] = {{"K", "1"}, {"L", nullptr}};
  const struct {
    const char* szRow;
    const char* szSection;
    const ProfileKeyValue* pKeys;
    int nKeys;
  } rows[] = {
      {"null section", nullptr, aGood, 2},
      {"null keys", "A", nullptr, 2},
      {"no key", "A", aGood, 0},
      {"one key too many", "A", aGood, PROFILE_WRITE_MAX_KEYS + 1},
      {"a null key", "A", aNullKey, 2},
      {"a null value", "A", aNullValue, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szRow);
    EXPECT_EQ(ProfileWriteKeys(row.szSection, row.pKeys, row.nKeys,
                               sPath.c_str()),
              PROFILE_WRITE_NO_NAME);
    EXPECT_EQ(ReadFileBytes(sPath), sBytes);
    EXPECT_FALSE(FileExists(sTemp));
  }
  EXPECT_EQ(ProfileWriteKeys("A", aGood, PROFILE_WRITE_MAX_KEYS, sPath.c_str()),
            PROFILE_WRITE_DONE);
}

// ------------------------------------------------------- failures

TEST_F(ProfileWrite, NullArgumentsOpenNothing) {
  const std::string sBytes = "[A]\nX=1\n";
  WriteFileBytes(sPath, sBytes);
  ExpectFailedWrite(nullptr, "X", "1", PROFILE_WRITE_NO_NAME, sBytes);
  ExpectFailedWrite("A", nullptr, "1", PROFILE_WRITE_NO_NAME, sBytes);
  ExpectFailedWrite("A", "X", nullptr, PROFILE_WRITE_NO_NAME, sBytes);
  fs::remove(sPath);
  EXPECT_EQ(ProfileWriteString(nullptr, "X", "1", sPath.c_str()),
            PROFILE_WRITE_NO_NAME);
  EXPECT_FALSE(FileExists(sPath));
}

TEST_F(ProfileWrite, AMissingTargetIsNeverCreated) {
  EXPECT_EQ(ProfileWriteString("A", "X", "1", sPath.c_str()),
            PROFILE_WRITE_FAILED);
  EXPECT_EQ(ProfileWriteInt("A", "X", 1, sPath.c_str()), PROFILE_WRITE_FAILED);
  EXPECT_FALSE(FileExists(sPath));
  EXPECT_FALSE(FileExists(sTemp));
}

TEST_F(ProfileWrite, AFolderNamedLikeTheTargetIsNotWritten) {
  fs::create_directory(sPath);
  EXPECT_EQ(ProfileWriteString("A", "X", "1", sPath.c_str()),
            PROFILE_WRITE_FAILED);
  EXPECT_TRUE(fs::is_directory(sPath));
  EXPECT_TRUE(fs::is_empty(sPath));
  EXPECT_FALSE(FileExists(sTemp));
}

#ifndef _WIN32
// Root may write any file: the write then runs as an ordinary user, so
// that the file's permissions apply to it.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() : bSwitched(geteuid() == 0 && seteuid(kNobody) == 0) {}
  ~AsOrdinaryUser() {
    if (bSwitched && seteuid(0) != 0) abort();
  }

 private:
  static const uid_t kNobody = 65534;
  bool bSwitched;
};
#endif

TEST_F(ProfileWrite, AReadOnlyTargetIsLeftAlone) {
  const std::string sBytes = "[A]\nX=1\n";
  WriteFileBytes(sPath, sBytes);
#ifdef _WIN32
  // The writer looks at the attribute itself, so this holds even where the
  // platform would let this user write the file (Wine as root).
  ASSERT_TRUE(SetFileAttributesA(sPath.c_str(), FILE_ATTRIBUTE_READONLY));
#else
  fs::permissions(sPath, fs::perms::owner_read | fs::perms::group_read |
                             fs::perms::others_read);
  AsOrdinaryUser user;
  FILE* pProbe = fopen(sPath.c_str(), "r+");
  if (pProbe != nullptr) {
    fclose(pProbe);
    GTEST_SKIP() << "this user may write read-only files (root)";
  }
#endif
  ExpectFailedWrite("A", "X", "2", PROFILE_WRITE_FAILED,
                    sBytes);  // section present
  ExpectFailedWrite("B", "X", "2", PROFILE_WRITE_FAILED,
                    sBytes);  // section absent
}

TEST_F(ProfileWrite, AnUncreatableTemporaryFileFailsTheWrite) {
  // A folder in the way of "__GUTMP__.tmp": nothing may change, whether the
  // section is present or not.
  const std::string sBytes = "[A]\nX=1\n";
  WriteFileBytes(sPath, sBytes);
  fs::create_directory(sTemp);
  for (const char* szSection : {"A", "B"}) {
    SCOPED_TRACE(szSection);
    EXPECT_EQ(ProfileWriteString(szSection, "X", "2", sPath.c_str()),
              PROFILE_WRITE_FAILED);
    EXPECT_EQ(ReadFileBytes(sPath), sBytes);
    EXPECT_TRUE(fs::is_directory(sTemp));
  }
}

// Paths are checked before anything is opened: a target over 127
// characters, or a directory too long for "__GUTMP__.tmp" beside it within
// 127 characters, fails with the target as it was.
TEST_F(ProfileWrite, PathsMustFitTheirBuffer) {
  const size_t nNameLen = strlen(PROFILE_TMP_NAME);
  const size_t nRoom = PROFILE_PATH_SIZE - 1;
  // A folder whose path with its separator takes nRoom - nNameLen chars,
  // so that the temporary path fills the buffer exactly.
  std::string sFolder = sDir;
  sFolder += PROFILE_PATH_SEP;
  size_t nPad = nRoom - nNameLen - sFolder.size() - 1;
  ASSERT_LT(sFolder.size() + 1, nRoom - nNameLen) << "temporary folder too long";
  std::string sExact = sFolder + Repeat('d', nPad);
  fs::create_directory(sExact);
  ASSERT_EQ(sExact.size() + 1 + nNameLen, nRoom);
  std::string sLonger = sExact + "e";
  fs::create_directory(sLonger);
  const struct {
    const char* szRow;
    std::string sTarget;
    int nResult;
  } rows[] = {
      {"both paths exactly 127", JoinPath(sExact, "tolvek.ini123"),
       PROFILE_WRITE_DONE},
      {"target of 128", JoinPath(sExact, "tolvek.ini1234"),
       PROFILE_WRITE_FAILED},
      {"temporary path of 128", JoinPath(sLonger, "tolvek.ini"),
       PROFILE_WRITE_FAILED},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szRow);
    std::string sDirOf = row.sTarget.substr(0, row.sTarget.rfind(PROFILE_PATH_SEP));
    std::string sTmp = JoinPath(sDirOf, PROFILE_TMP_NAME);
    // The answer others rely on must be the one the writer acts on.
    EXPECT_EQ(ProfileWriteFits(row.sTarget.c_str()),
              row.nResult == PROFILE_WRITE_DONE);
    EXPECT_EQ(ProfileTempPathLength(row.sTarget.c_str()), sTmp.size());
    const std::string sBytes = "[A]\nX=1\n";
    WriteFileBytes(row.sTarget, sBytes);
    EXPECT_EQ(ProfileWriteString("A", "X", "2", row.sTarget.c_str()),
              row.nResult);
    EXPECT_EQ(ReadFileBytes(row.sTarget), row.nResult == PROFILE_WRITE_DONE
                                              ? TextMode("\n[A]\nX=2\n")
                                              : sBytes);
    EXPECT_FALSE(FileExists(sTmp));
    EXPECT_EQ(ProfileWriteString("B", "X", "2", row.sTarget.c_str()),
              row.nResult);
  }
}

TEST_F(ProfileWrite, ABarePathPutsTheTemporaryFileInTheCurrentFolder) {
  std::string sOld = ChangeDir(sDir);
  WriteFileBytes("tolvek.ini", "[A]\nX=1\n");
  EXPECT_EQ(ProfileTempPathLength("tolvek.ini"), strlen(PROFILE_TMP_NAME));
  EXPECT_EQ(ProfileWriteString("A", "X", "2", "tolvek.ini"),
            PROFILE_WRITE_DONE);
  EXPECT_EQ(ReadFileBytes(sPath), TextMode("\n[A]\nX=2\n"));
  EXPECT_FALSE(FileExists(sTemp));
  // With the name in the way, the write shows that it used this folder.
  fs::create_directory(sTemp);
  EXPECT_EQ(ProfileWriteString("A", "X", "3", "tolvek.ini"),
            PROFILE_WRITE_FAILED);
  ChangeDir(sOld);
  EXPECT_EQ(ReadFileBytes(sPath), TextMode("\n[A]\nX=2\n"));
}

#ifndef _WIN32
// A file-size limit makes every write beyond the target's own size fail,
// as a full disk would: in the temporary file's flush or close, and in
// the append.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t nBytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &rlOld);
    struct rlimit rlNew = rlOld;
    rlNew.rlim_cur = nBytes;
    setrlimit(RLIMIT_FSIZE, &rlNew);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &rlOld); }

 private:
  struct rlimit rlOld;
};

TEST_F(ProfileWrite, AFullDiskFailsTheWriteAndKeepsTheTarget) {
  const std::string sBytes = "; a comment that the rewrite keeps\n[A]\nX=1\n";
  WriteFileBytes(sPath, sBytes);
  for (const char* szSection : {"A", "B"}) {  // rewrite, then append
    SCOPED_TRACE(szSection);
    int nResult;
    {
      FileSizeLimit limit(sBytes.size() - 4);
      nResult = ProfileWriteString(szSection, "X", "2", sPath.c_str());
    }
    EXPECT_EQ(nResult, PROFILE_WRITE_FAILED);
    EXPECT_EQ(ReadFileBytes(sPath), sBytes);
    EXPECT_FALSE(FileExists(sTemp));
  }
}
#endif

#ifdef __linux__
// A tmpfs of 16 KiB on sDisk for the life of the object, when this user
// may mount one.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::string& sDisk) : sWhere(sDisk) {
    fs::create_directory(sWhere);
    bMounted = mount("tmpfs", sWhere.c_str(), "tmpfs", 0, "size=16k") == 0;
    nError = errno;
  }
  ~SmallTmpfs() {
    if (bMounted) umount2(sWhere.c_str(), MNT_DETACH);
  }
  bool bMounted;
  int nError;

 private:
  std::string sWhere;
};

// Fills the file system that holds sPath up to its last byte.
void FillUp(const std::string& sPath) {
  FILE* pFill = fopen(sPath.c_str(), "wb");
  ASSERT_NE(pFill, nullptr);
  setvbuf(pFill, nullptr, _IONBF, 0);
  const std::string sBlock(512, 'f');
  while (fwrite(sBlock.data(), 1, sBlock.size(), pFill) == sBlock.size()) {
  }
  while (fputc('f', pFill) != EOF) {
  }
  fclose(pFill);
}

// The real thing: a full disk. The target ends 16 bytes short of a page,
// so that an append into the target itself would leave "\n[Nouveau]\nTimeU"
// behind; the guard's own writes, into a present and into an absent
// section, fail and leave the file as it was.
TEST_F(ProfileWrite, ARealFullDiskKeepsTheTarget) {
  if (geteuid() != 0)
    GTEST_SKIP() << "mounting a small tmpfs needs root; this test runs as "
                    "user "
                 << geteuid();
  std::string sDisk = JoinPath(sDir, "disk");
  SmallTmpfs disk(sDisk);
  if (!disk.bMounted)
    GTEST_SKIP() << "this host refuses to mount a small tmpfs: "
                 << strerror(disk.nError);
  const std::string sTarget = JoinPath(sDisk, "tolvek.ini");
  const std::string sTmp = JoinPath(sDisk, PROFILE_TMP_NAME);
  std::string sBytes =
      "[Paul]\nPassword=x\nTimeAllowed=60\nTimeUsed=12\nLogDate=22/12/26\n";
  const size_t nPage = 4096, nRoom = 16;
  while (sBytes.size() + 100 <= nPage - nRoom)
    sBytes += "; " + Repeat('p', 97) + "\n";
  sBytes += ";" + Repeat('p', nPage - nRoom - sBytes.size() - 2) + "\n";
  ASSERT_EQ(sBytes.size(), nPage - nRoom);
  WriteFileBytes(sTarget, sBytes);
  const std::string sFiller = JoinPath(sDisk, "filler");
  FillUp(sFiller);
  for (const char* szSection : {"Paul", "Nouveau"}) {
    SCOPED_TRACE(szSection);
    EXPECT_EQ(ProfileWriteInt(szSection, "TimeUsed", 30, sTarget.c_str()),
              PROFILE_WRITE_FAILED);
    EXPECT_EQ(ReadFileBytes(sTarget), sBytes);
    EXPECT_FALSE(FileExists(sTmp));
  }
  // With room again the same write goes through: the space was the cause.
  fs::remove(sFiller);
  EXPECT_EQ(ProfileWriteInt("Nouveau", "TimeUsed", 30, sTarget.c_str()),
            PROFILE_WRITE_DONE);
  EXPECT_EQ(ReadFileBytes(sTarget), sBytes + "\n[Nouveau]\nTimeUsed=30\n");
}
#endif

#ifdef _WIN32
// Holds the target open without delete sharing, as a scanner or indexer
// does, so that it cannot be replaced while the handle is open.
HANDLE HoldOpen(const std::string& sPath) {
  return CreateFileA(sPath.c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(ProfileWrite, AHeldTargetFailsTheWriteAndStaysAsItWas) {
  const std::string sBytes = "[A]\r\nX=1\r\n";
  WriteFileBytes(sPath, sBytes);
  HANDLE hHold = HoldOpen(sPath);
  ASSERT_NE(hHold, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ProfileWriteString("A", "X", "2", sPath.c_str()),
            PROFILE_WRITE_FAILED);
  CloseHandle(hHold);
  EXPECT_EQ(ReadFileBytes(sPath), sBytes);
  EXPECT_FALSE(FileExists(sTemp));
}

TEST_F(ProfileWrite, ATargetHeldForAMomentIsReplacedAfterAll) {
  WriteFileBytes(sPath, "[A]\r\nX=1\r\n");
  HANDLE hHold = HoldOpen(sPath);
  ASSERT_NE(hHold, INVALID_HANDLE_VALUE);
  // The handle goes shortly after the temporary file appears, well within
  // the writer's tries.
  std::string sTempPath = sTemp;
  std::thread releaser([hHold, sTempPath] {
    for (int n = 0; n < 2000 && !FileExists(sTempPath); n++) Sleep(1);
    Sleep(5);
    CloseHandle(hHold);
  });
  int nResult = ProfileWriteString("A", "X", "2", sPath.c_str());
  releaser.join();
  EXPECT_EQ(nResult, PROFILE_WRITE_DONE);
  EXPECT_EQ(ReadFileBytes(sPath), "\r\n[A]\r\nX=2\r\n");
  EXPECT_FALSE(FileExists(sTemp));
}
#endif

}  // namespace
