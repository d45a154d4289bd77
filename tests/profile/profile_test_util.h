// Shared pieces of the profile tests: a fresh folder holding the file under
// test, sentinel-filled result buffers, and the platform's text-mode form.
#ifndef TOLVEK_PROFILE_TEST_UTIL_H
#define TOLVEK_PROFILE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "profile/profile.h"
#include "support/fixture.h"

using namespace std::string_literals;

// Every byte of a result buffer starts as this, so that a byte written
// where it should not be shows.
constexpr char kSentinel = '\x5a';
constexpr unsigned kBufSize = 300;

// What a text written in text mode ends up as on disk.
inline std::string TextMode(const std::string& sText) {
#ifdef _WIN32
  return ToCrlf(sText);
#else
  return sText;
#endif
}

// The buffer holds szExpected and its NUL, and sentinels everywhere after;
// a null szExpected means that the buffer was not touched at all.
inline ::testing::AssertionResult BufferHolds(const char* pBuf, size_t nSize,
                                              const char* szExpected) {
  size_t nFrom = 0;
  if (szExpected != nullptr) {
    std::string sGot(pBuf, strnlen(pBuf, nSize));
    if (sGot != szExpected)
      return ::testing::AssertionFailure()
             << "buffer holds \"" << sGot << "\", expected \"" << szExpected
             << "\"";
    nFrom = sGot.size() + 1;
  }
  for (size_t n = nFrom; n < nSize; n++)
    if (pBuf[n] != kSentinel)
      return ::testing::AssertionFailure() << "byte " << n << " was written";
  return ::testing::AssertionSuccess();
}

class ProfileDir : public ::testing::Test {
 protected:
  void SetUp() override {
    sDir = MakeTempDir("profile");
    sPath = JoinPath(sDir, "tolvek.ini");
    sTemp = JoinPath(sDir, PROFILE_TMP_NAME);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(sDir, ec);
  }
  std::string sDir, sPath, sTemp;
};

#endif
