// The example "tolvek.ini" shipped with the guard: its shape (Windows-1252,
// CRLF, lines the reader takes whole) and the values both loaders read.
#include "config_fixture.h"

#include <sstream>

#include "common/message_codes.h"
#include "config/config_keys.h"

namespace {

class ExampleIniTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    sBytes = ReadFileBytes(SourcePath("examples/tolvek.ini"));
    ASSERT_NE(sBytes, "<missing>");
  }
  // The file as the guard would find it on this platform: only Windows
  // text mode reads CRLF as one line end, so the native build gets the
  // same text with LF.
  void InstallExample() { InstallText(sBytes); }
  void InstallText(const std::string& sText) {
#ifdef _WIN32
    WriteIni(sText);
#else
    std::string sLf;
    for (char c : sText)
      if (c != '\r') sLf += c;
    WriteIni(sLf);
#endif
  }
  std::string sBytes;
};

TEST_F(ExampleIniTest, IsWindows1252WithCrlfAndShortLines) {
  // Every line ends in CRLF, and none is longer than the reader's 127
  // characters: a longer comment would go on as a line of its own.
  size_t nStart = 0;
  int nLine = 1;
  while (nStart < sBytes.size()) {
    size_t nEnd = sBytes.find('\n', nStart);
    ASSERT_NE(nEnd, std::string::npos) << "last line has no line end";
    SCOPED_TRACE("line " + std::to_string(nLine));
    ASSERT_GT(nEnd, nStart);
    EXPECT_EQ(sBytes[nEnd - 1], '\r');
    EXPECT_LE(nEnd - nStart - 1, 127u);
    nStart = nEnd + 1;
    nLine++;
  }
  // French comments in Windows-1252: an "é" is one byte, never UTF-8's two.
  EXPECT_NE(sBytes.find("\xe9"), std::string::npos);
  EXPECT_EQ(sBytes.find("\xc3\xa9"), std::string::npos);
  EXPECT_EQ(sBytes.find("\xef\xbb\xbf"), std::string::npos);
}

TEST_F(ExampleIniTest, SettingsLoad) {
  InstallExample();
  ASSERT_EQ(LoadGuardConfig(nullptr, pConfig), 0);
  EXPECT_STREQ(pConfig->szAuthor, "Famille");
  EXPECT_STREQ(pConfig->szDate, "22/12/2026");
  EXPECT_STREQ(pConfig->szVersion, "1.2");
  EXPECT_EQ(pConfig->nTests, 3);
  EXPECT_EQ(pConfig->nTimeWarning, 5);
  EXPECT_EQ(pConfig->nTimeForLog, 60);
  EXPECT_EQ(pConfig->wEndTimeMs, 30000);
  // Shown commented out: the example never forces the shutdown and keeps
  // the default mode.
  EXPECT_EQ(pConfig->nForceTime, 0);
  EXPECT_EQ(pConfig->bPerDay, 0);
  EXPECT_STREQ(pConfig->szUniversal, "Tilleul-1987");
}

TEST_F(ExampleIniTest, AccountsLoad) {
  InstallExample();
  ASSERT_EQ(LoadUserAccounts(nullptr, pConfig), 0);
  ASSERT_EQ(pConfig->nUsers, 3);
  struct Expected {
    const char* szName;
    const char* szPassword;
    double dTimeAllowed;
    double dTimeUsed;
    const char* szLogDate;
  };
  const Expected aAccounts[] = {
      {"Lucas", "dinosaure", 60, 0, ""},
      {"Emma", "chat noir", 90, 25, "21/12/26"},
      {"Invite", "", 15, 0, ""},
  };
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(aAccounts[i].szName);
    const UserAccount* pUser = pConfig->pUsers[i];
    EXPECT_STREQ(pUser->szName, aAccounts[i].szName);
    EXPECT_STREQ(pUser->szPassword, aAccounts[i].szPassword);
    EXPECT_EQ(pUser->dTimeAllowed, aAccounts[i].dTimeAllowed);
    EXPECT_EQ(pUser->dTimeUsed, aAccounts[i].dTimeUsed);
    EXPECT_STREQ(pUser->szLogDate, aAccounts[i].szLogDate);
    // The keys of the day's time are only shown, commented out.
    for (int nSlot = 0; nSlot < DAY_SLOTS; nSlot++) {
      EXPECT_EQ(pUser->days.abMinutesSet[nSlot], 0);
      EXPECT_STREQ(pUser->days.aszHours[nSlot], "");
    }
  }
}

// The day's time as the example shows it: its commented key lines, once
// the ";" is taken away, read as their comments say.
TEST_F(ExampleIniTest, ItsDaysTimeLinesReadAsTheirCommentsSay) {
  std::string sText;
  std::istringstream in(sBytes);
  for (std::string sLine; std::getline(in, sLine);) {
    // A commented key line: ";Key=", the key one of the table's.
    size_t nEquals = sLine.find('=');
    if (sLine.size() > 1 && sLine[0] == ';' && nEquals != std::string::npos) {
      std::string sKey = sLine.substr(1, nEquals - 1);
      if (FindCfgKey(SECTION_SECURITY, sKey.c_str()) != nullptr ||
          FindCfgKey(nullptr, sKey.c_str()) != nullptr)
        sLine.erase(0, 1);
    }
    sText += sLine + "\n";
  }
  InstallText(sText);
  ASSERT_EQ(LoadGuardConfig(nullptr, pConfig), 0);
  EXPECT_EQ(pConfig->bPerDay, 1);
  // ForceTime is shown commented out too.
  EXPECT_EQ(pConfig->nForceTime, 60);
  ASSERT_EQ(LoadUserAccounts(nullptr, pConfig), 0);
  ASSERT_EQ(pConfig->nUsers, 3);
  // Lucas: two hours at the weekend, the afternoon in the week.
  const AccountDays* pLucas = &pConfig->pUsers[0]->days;
  EXPECT_EQ(pLucas->anMinutes[DAY_EVERY], 60);
  EXPECT_EQ(pLucas->abMinutesSet[6], 1);
  EXPECT_EQ(pLucas->anMinutes[6], 120);
  EXPECT_EQ(pLucas->abMinutesSet[0], 1);
  EXPECT_EQ(pLucas->anMinutes[0], 120);
  EXPECT_EQ(pLucas->abMinutesSet[1], 0);
  EXPECT_STREQ(pLucas->aszHours[DAY_EVERY], "16:00-19:30");
  EXPECT_STREQ(pLucas->aszHours[6], "09:00-12:00,14:00-19:30");
  EXPECT_STREQ(pLucas->aszHours[0], "09:00-12:00,14:00-19:30");
  // Emma: no computer on Wednesdays.
  const AccountDays* pEmma = &pConfig->pUsers[1]->days;
  EXPECT_EQ(pEmma->abMinutesSet[3], 1);
  EXPECT_EQ(pEmma->anMinutes[3], 0);
}

}  // namespace
