// A fresh folder made current with its own tolvek.ini, a zero-filled guard
// state as the logon window allocates it, and the loaded configuration.
#ifndef TOLVEK_TEST_SESSION_FIXTURE_H
#define TOLVEK_TEST_SESSION_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <filesystem>
#include <string>
#include "config/config.h"
#include "session/account_ini.h"
#include "session/session.h"
#include "common/guard_state.h"
#include "support/fixture.h"
#include "support/test_clock.h"

// The text with its one occurrence of sFrom replaced by sTo.
inline std::string Replaced(const std::string& sText, const std::string& sFrom,
                            const std::string& sTo) {
  size_t nAt = sText.find(sFrom);
  EXPECT_NE(nAt, std::string::npos) << "no " << sFrom;
  EXPECT_EQ(sText.find(sFrom, nAt + 1), std::string::npos) << "two " << sFrom;
  if (nAt == std::string::npos) return sText;
  return sText.substr(0, nAt) + sTo + sText.substr(nAt + sFrom.size());
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sDir = MakeTempDir("session");
    sOldDir = ChangeDir(sDir);
    sIni = JoinPath(sDir, "tolvek.ini");
    pState = (GuardState*)calloc(1, sizeof(GuardState));
  }

  void TearDown() override {
    MakeWritable();
    FreeGuardConfig(pConfig);
    free(pState);
    ChangeDir(sOldDir);
    std::error_code ec;
    std::filesystem::remove_all(sDir, ec);
  }

  // Writes the file and loads its settings, as the logon window does at
  // start; the accounts are loaded by the logon check itself.
  void Start(const std::string& sText) {
    WriteFileBytes(sIni, sText);
    pConfig = NewGuardConfig();
    ASSERT_NE(pConfig, nullptr);
    ASSERT_EQ(LoadGuardConfig(pState, pConfig), 0);
  }

  // What the logon window copies from its two fields.
  void Type(const std::string& sName, const std::string& sPassword) {
    ASSERT_LT(sName.size(), sizeof pState->szUserName);
    ASSERT_LT(sPassword.size(), sizeof pState->szPassword);
    memcpy(pState->szUserName, sName.c_str(), sName.size() + 1);
    memcpy(pState->szPassword, sPassword.c_str(), sPassword.size() + 1);
  }

  int Attempt(const std::string& sName, const std::string& sPassword) {
    Type(sName, sPassword);
    return CheckLogon(pState, pConfig);
  }

  // Marks tolvek.ini read-only. Wine run as root still opens such a file
  // for writing, so when a probe shows the mark alone does not stop writers
  // a handle that shares the file for reading only is held as well.
  bool MakeReadOnly() {
    if (!SetFileAttributesA(sIni.c_str(), FILE_ATTRIBUTE_READONLY)) return false;
    FILE* pProbe = fopen(sIni.c_str(), "r+");
    if (pProbe == NULL) return true;
    fclose(pProbe);
    hReadLock = CreateFileA(sIni.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    return hReadLock != INVALID_HANDLE_VALUE;
  }

  void MakeWritable() {
    if (hReadLock != INVALID_HANDLE_VALUE) CloseHandle(hReadLock);
    hReadLock = INVALID_HANDLE_VALUE;
    SetFileAttributesA(sIni.c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  std::string FileText() { return ReadFileBytes(sIni); }
  bool TempFileLeft() { return FileExists(JoinPath(sDir, "__GUTMP__.tmp")); }

  std::string sDir, sOldDir, sIni;
  GuardState* pState = nullptr;
  GuardConfig* pConfig = nullptr;
  HANDLE hReadLock = INVALID_HANDLE_VALUE;
};

// The same, with the guard's clock held by the test from the start.
class ClockedSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    HoldGuardClock();
  }
  void TearDown() override {
    ReleaseGuardClock();
    SessionTest::TearDown();
  }
};

#endif
