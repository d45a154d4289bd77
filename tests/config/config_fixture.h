// Shared by the configuration tests: each test runs in a fresh folder made
// the current directory, where it writes its own "tolvek.ini".
#ifndef TOLVEK_TEST_CONFIG_FIXTURE_H
#define TOLVEK_TEST_CONFIG_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/config.h"
#include "support/fixture.h"

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    sDir = MakeTempDir("config");
    sOldDir = ChangeDir(sDir);
    pConfig = NewGuardConfig();
    ASSERT_NE(pConfig, nullptr);
  }
  void TearDown() override {
    FreeGuardConfig(pConfig);
    // Not ChangeDir: a test may leave a current folder that no longer
    // exists, and asking for it would throw.
    std::error_code ec;
    std::filesystem::current_path(sOldDir, ec);
    std::filesystem::remove_all(sDir, ec);
  }
  void WriteIni(const std::string& sBytes) {
    WriteFileBytes(JoinPath(sDir, CFG_FILE_NAME), sBytes);
  }

  std::string sDir;
  std::string sOldDir;
  GuardConfig* pConfig = nullptr;
};

// A "Comment" section whose three values are all present.
inline std::string GoodComment() {
  return "[Comment]\nAuthor=Martin\nDate=22/12/26\nVersion=1.0\n";
}

#endif
