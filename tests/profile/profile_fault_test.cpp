// Every step of a write made to fail, one at a time, through a stand-in
// for the writer's file calls: each failure returns -1, leaves the target
// byte for byte as it was and no temporary file. Also the order of the
// steps (the data reaches the disk before the replace) and the retries of
// the replace while another program holds the file.
#include <string>
#include <vector>

#include "fault_io.h"
#include "profile_test_util.h"

namespace {

// Long enough for the append's copy to take several pieces.
std::string TargetText() {
  std::string s = "; accounts of the guard\n";
  for (int n = 0; n < 12; n++) s += "; " + std::string(100, 'c') + "\n";
  return s + "[A]\n  X = 1\nY=2\n\n[C]\nZ=3\n";
}

struct WritePath {
  const char* szName;
  const char* szSection;
  int nKeys;           // 1: "X" alone; 2: "X" and then "W"
  bool bCopiesBytes;   // the target's bytes are copied as they are
  std::string sAfter;  // the target after a successful write
};

std::vector<WritePath> WritePaths() {
  std::string sBefore = TargetText();
  std::string sComments = sBefore.substr(0, sBefore.find("[A]"));
  return {
      {"rewrite", "A", 1, false,
       TextMode(sComments + "\n[A]\nX=9\nY=2\n\n[C]\nZ=3\n")},
      {"append", "B", 1, true, sBefore + TextMode("\n[B]\nX=9\n")},
      {"two keys, rewrite", "A", 2, false,
       TextMode(sComments + "\n[A]\nX=9\nY=2\nW=8\n\n[C]\nZ=3\n")},
      {"two keys, absent section", "B", 2, false,
       TextMode(sComments + "\n[A]\nX = 1\nY=2\n\n[C]\nZ=3\n\n[B]\nX=9\nW=8\n")},
  };
}

class ProfileFault : public ProfileDir {
 protected:
  void SetUp() override {
    ProfileDir::SetUp();
    WriteFileBytes(sPath, TargetText());
  }

  int Write(const WritePath& path) {
    if (path.nKeys == 1)
      return ProfileWriteString(path.szSection, "X", "9", sPath.c_str());
    const ProfileKeyValue aKeys[] = {{"X", "9"}, {"W", "8"}};
    return ProfileWriteKeys(path.szSection, aKeys, 2, sPath.c_str());
  }

  // The calls of each kind that a write along path makes.
  std::vector<int> CountCalls(const WritePath& path) {
    FaultIoScope scope;
    EXPECT_EQ(Write(path), PROFILE_WRITE_DONE);
    WriteFileBytes(sPath, TargetText());
    return std::vector<int>(faultState.anCalls,
                            faultState.anCalls + FAULT_STEPS);
  }

  void ExpectUnchanged() {
    EXPECT_EQ(ReadFileBytes(sPath), TargetText());
    EXPECT_FALSE(FileExists(sTemp));
  }
};

TEST_F(ProfileFault, TheDataReachesTheDiskBeforeTheReplace) {
  for (const WritePath& path : WritePaths()) {
    SCOPED_TRACE(path.szName);
    WriteFileBytes(sPath, TargetText());
    FaultIoScope scope;
    EXPECT_EQ(Write(path), PROFILE_WRITE_DONE);
    EXPECT_EQ(ReadFileBytes(sPath), path.sAfter);
    EXPECT_FALSE(FileExists(sTemp));
    // One push to the disk, after the last write and the stream's flush,
    // and then only the close and the replace.
    const std::vector<int>& steps = faultState.listSteps;
    EXPECT_EQ(faultState.anCalls[FAULT_SYNC], 1);
    EXPECT_EQ(faultState.anCalls[FAULT_REPLACE], 1);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(std::vector<int>(steps.end() - 4, steps.end()),
              (std::vector<int>{FAULT_FLUSH, FAULT_SYNC, FAULT_CLOSE,
                                FAULT_REPLACE}));
    EXPECT_TRUE(faultState.listPauses.empty());
    // The target itself is only ever opened for reading.
    for (const FaultOpen& open : faultState.listOpens) {
      SCOPED_TRACE(open.sPath + " " + open.sMode);
      if (open.sPath == sPath)
        EXPECT_TRUE(open.sMode == "r" || open.sMode == "rb");
      else
        EXPECT_EQ(open.sPath, sTemp);
    }
  }
}

TEST_F(ProfileFault, EveryFailedStepLeavesTheTargetAsItWas) {
  for (const WritePath& path : WritePaths()) {
    std::vector<int> listCalls = CountCalls(path);
    for (int nStep = 0; nStep < FAULT_STEPS; nStep++) {
      // Every kind of step but the append's byte copy is on every path.
      if (nStep != FAULT_WRITE || path.bCopiesBytes) {
        EXPECT_GE(listCalls[nStep], 1)
            << path.szName << " makes no " << FaultStepName(nStep);
      }
      for (int nAt = 1; nAt <= listCalls[nStep]; nAt++) {
        SCOPED_TRACE(std::string(path.szName) + ": " + FaultStepName(nStep) +
                     " " + std::to_string(nAt) + " of " +
                     std::to_string(listCalls[nStep]));
        FaultPlan plan;
        plan.nStep = nStep;
        plan.nAt = nAt;
        FaultIoScope scope(plan);
        EXPECT_EQ(Write(path), PROFILE_WRITE_FAILED);
        EXPECT_EQ(faultState.nFired, 1);
        EXPECT_TRUE(faultState.listPauses.empty());  // nothing to wait for
        ExpectUnchanged();
        WriteFileBytes(sPath, TargetText());
      }
    }
  }
}

// The replace is tried once and then ten times more, each pause 25 ms
// longer than the one before, while the error is one that passes.
TEST_F(ProfileFault, TheReplaceWaitsOutPassingLocks) {
  const std::vector<int> listAll = {25,  50,  75,  100, 125,
                                    150, 175, 200, 225, 250};
  const struct {
    const char* szRow;
    int nError;
    int nTimes;
    int nResult;
    std::vector<int> listPauses;
  } rows[] = {
      {"sharing violation throughout", PROFILE_REPLACE_SHARING, 11,
       PROFILE_WRITE_FAILED, listAll},
      {"access denied throughout", PROFILE_REPLACE_ACCESS, 11,
       PROFILE_WRITE_FAILED, listAll},
      {"lock violation throughout", PROFILE_REPLACE_LOCK, 11,
       PROFILE_WRITE_FAILED, listAll},
      {"sharing violation for three tries",
       PROFILE_REPLACE_SHARING,
       3,
       PROFILE_WRITE_DONE,
       {25, 50, 75}},
      {"lock released at the last try", PROFILE_REPLACE_LOCK, 10,
       PROFILE_WRITE_DONE, listAll},
      {"any other error: no retry",
       PROFILE_REPLACE_FAILED,
       1,
       PROFILE_WRITE_FAILED,
       {}},
  };
  for (const WritePath& path : WritePaths()) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(path.szName) + ": " + row.szRow);
      WriteFileBytes(sPath, TargetText());
      FaultPlan plan;
      plan.nStep = FAULT_REPLACE;
      plan.nAt = 1;
      plan.nTimes = row.nTimes;
      plan.nReplaceError = row.nError;
      FaultIoScope scope(plan);
      EXPECT_EQ(Write(path), row.nResult);
      EXPECT_EQ(faultState.listPauses, row.listPauses);
      if (row.nResult == PROFILE_WRITE_DONE) {
        EXPECT_EQ(ReadFileBytes(sPath), path.sAfter);
        EXPECT_FALSE(FileExists(sTemp));
      } else {
        ExpectUnchanged();
      }
    }
  }
}

}  // namespace
