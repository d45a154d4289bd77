// The store of an account's day: both values in one durable write, the
// reset of the minutes alone, a failed write that leaves the file as it
// was, and the values read back as the account load reads them.
#include "config_fixture.h"

#include <cstdio>
#include <string>

#include "common/message_codes.h"
#include "config/account_store.h"
#include "profile/fault_io.h"
#include "profile/profile_test_util.h"

namespace {

const char* const kBefore =
    "[Users]\n[paul]\nPassword=pw\n  TimeUsed = 12 ; old\nLogDate=21/12/26\n"
    "[anna]\nPassword=x\nTimeUsed=3\nLogDate=20/12/26\n";

class AccountStoreTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    sIni = JoinPath(sDir, CFG_FILE_NAME);
    sTemp = JoinPath(sDir, PROFILE_TMP_NAME);
  }
  std::string sIni, sTemp;
};

TEST_F(AccountStoreTest, TheDayIsOneDurableWriteOfBothValues) {
  const struct {
    const char* szRow;
    std::string sFile;
    const char* szName;
    std::string sAfter;  // in text mode, with "\n" line ends
  } rows[] = {
      {"both replaced in place", kBefore, "paul",
       "\n[Users]\n\n[paul]\nPassword=pw\nTimeUsed=25\nLogDate=24/12/26\n"
       "\n[anna]\nPassword=x\nTimeUsed=3\nLogDate=20/12/26\n"},
      {"both added to a section without them", "[paul]\nPassword=pw\n[anna]\n",
       "paul", "\n[paul]\nPassword=pw\nTimeUsed=25\nLogDate=24/12/26\n\n[anna]\n"},
      {"a section gone meanwhile comes back at the end",
       "[Users]\n[anna]\nTimeUsed=3\n", "paul",
       "\n[Users]\n\n[anna]\nTimeUsed=3\n\n[paul]\nTimeUsed=25\n"
       "LogDate=24/12/26\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szRow);
    WriteFileBytes(sIni, row.sFile);
    FaultIoScope scope;
    EXPECT_EQ(StoreAccountDay(sIni.c_str(), row.szName, 25, "24/12/26"),
              PROFILE_WRITE_DONE);
    EXPECT_EQ(faultState.anCalls[FAULT_SYNC], 1);
    EXPECT_EQ(faultState.anCalls[FAULT_REPLACE], 1);
    EXPECT_EQ(ReadFileBytes(sIni), TextMode(row.sAfter));
    EXPECT_FALSE(FileExists(sTemp));
  }
}

TEST_F(AccountStoreTest, TheResetWritesTheMinutesAlone) {
  WriteFileBytes(sIni, kBefore);
  EXPECT_EQ(StoreTimeUsed(sIni.c_str(), "paul", 0), PROFILE_WRITE_DONE);
  EXPECT_EQ(ReadFileBytes(sIni),
            TextMode("\n[Users]\n\n[paul]\nPassword=pw\nTimeUsed=0\n"
                     "LogDate=21/12/26\n\n[anna]\nPassword=x\nTimeUsed=3\n"
                     "LogDate=20/12/26\n"));
}

// Whatever step fails, neither value is written: the file stays byte for
// byte as it was, and the result says so, so that the caller may retry.
TEST_F(AccountStoreTest, AFailedWriteLeavesTheFileAsItWas) {
  for (int nStep = 0; nStep < FAULT_STEPS; nStep++) {
    if (nStep == FAULT_WRITE) continue;  // the append's copy: not this path
    SCOPED_TRACE(FaultStepName(nStep));
    WriteFileBytes(sIni, kBefore);
    FaultPlan plan;
    plan.nStep = nStep;
    plan.nAt = 1;
    FaultIoScope scope(plan);
    EXPECT_EQ(StoreAccountDay(sIni.c_str(), "paul", 25, "24/12/26"),
              PROFILE_WRITE_FAILED);
    EXPECT_EQ(faultState.nFired, 1);
    EXPECT_EQ(ReadFileBytes(sIni), kBefore);
    EXPECT_FALSE(FileExists(sTemp));
  }
  EXPECT_EQ(StoreAccountDay(sIni.c_str(), "paul", 25, nullptr),
            PROFILE_WRITE_NO_NAME);
  EXPECT_EQ(StoreTimeUsed(sIni.c_str(), nullptr, 0), PROFILE_WRITE_NO_NAME);
  EXPECT_EQ(ReadFileBytes(sIni), kBefore);
  std::remove(sIni.c_str());
  EXPECT_EQ(StoreAccountDay(sIni.c_str(), "paul", 25, "24/12/26"),
            PROFILE_WRITE_FAILED);
  EXPECT_FALSE(FileExists(sIni));
}

// What the store writes is what the account load reads back.
TEST_F(AccountStoreTest, TheDayReadsBackAsTheLoadReadsIt) {
  WriteFileBytes(sIni, kBefore);
  ASSERT_EQ(StoreAccountDay(sIni.c_str(), "paul", -2, "24/12/26"),
            PROFILE_WRITE_DONE);
  UserAccount user = {};
  EXPECT_EQ(ReadAccountDay(&user, "paul", sIni.c_str()), MSG_OK);
  EXPECT_EQ(user.dTimeUsed, -2.0);
  EXPECT_STREQ(user.szLogDate, "24/12/26");
  const struct {
    const char* szRow;
    const char* szSection;
    int nCode;
    double dTimeUsed;
  } rows[] = {
      {"minutes absent: 0", "[paul]\nLogDate=\n", MSG_OK, 0},
      {"date absent", "[paul]\nTimeUsed=7\n", MSG_NO_LOGDATE, 7},
      {"no section", "[anna]\nTimeUsed=7\nLogDate=1\n", MSG_NO_LOGDATE, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szRow);
    WriteFileBytes(sIni, row.szSection);
    UserAccount read = {};
    EXPECT_EQ(ReadAccountDay(&read, "paul", sIni.c_str()), row.nCode);
    EXPECT_EQ(read.dTimeUsed, row.dTimeUsed);
  }
}

}  // namespace
