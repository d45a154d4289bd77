// The about window with a version resource that lacks some keys and holds
// a value too long for its field (see about_keys.rc).
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "ui/about_probe.h"

namespace {
const UINT kLongString = 36;  // 300 characters in about_keys.rc
}

TEST(AboutWindowMissingKeys, CaptionAloneAndTheMissingFieldEmptied) {
  HWND hOwner = MakeOwnerWindow(200, 150, 400, 300);
  AboutSeen seen = OpenAbout(hOwner);
  ASSERT_TRUE(seen.bSeen);
  EXPECT_EQ(seen.sCaption, "About ") << "no ProductName";
  EXPECT_EQ(seen.texts[IDC_ABOUT_TRADEMARKS], "") << "no LegalTrademarks";
  EXPECT_EQ(seen.texts[IDC_ABOUT_DESCRIPTION],
            "Contr\xf4le d'utilisation de l'ordinateur");
  EXPECT_EQ(seen.texts[IDC_ABOUT_PRODUCTVERSION], "0.1");
  // 300 characters in the resource, cut to the field's 255.
  std::string sCompany = "Soci\xe9t\xe9 " + std::string(300, 'x');
  EXPECT_EQ(seen.texts[IDC_ABOUT_COMPANY], sCompany.substr(0, 255));
  EXPECT_EQ(seen.texts[IDC_ABOUT_OSVERSION], ExpectedVersionLine());
  EXPECT_EQ(seen.hOwner, hOwner);
  DestroyWindow(hOwner);
}

TEST(AboutWindowMissingKeys, LoadResStringCutsTo259) {
  const char* szText = LoadResString(kLongString);
  EXPECT_EQ(strlen(szText), 259u);
  EXPECT_EQ(std::string(szText), std::string(259, 'y'));
  EXPECT_STREQ(LoadResString(IDS_LASTERROR), "") << "no string 35";
}
