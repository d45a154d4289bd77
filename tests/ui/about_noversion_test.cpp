// The about window in a program without version data (see
// about_noversion.rc): the template's texts stay, the version line is set.
#include <gtest/gtest.h>
#include <windows.h>
#include "ui/about_probe.h"

TEST(AboutWindowNoVersion, KeepsTheTemplateTexts) {
  HWND hOwner = MakeOwnerWindow(200, 150, 400, 300);
  AboutSeen seen = OpenAbout(hOwner);
  ASSERT_TRUE(seen.bSeen);
  EXPECT_EQ(seen.sCaption, "A propos de...");
  EXPECT_EQ(seen.texts[IDC_ABOUT_COMPANY], "CompanyName");
  EXPECT_EQ(seen.texts[IDC_ABOUT_DESCRIPTION], "FileDescription");
  EXPECT_EQ(seen.texts[IDC_ABOUT_PRODUCTVERSION], "ProductVersion");
  EXPECT_EQ(seen.texts[IDC_ABOUT_TRADEMARKS], "LegalTrademarks");
  EXPECT_EQ(seen.texts[IDC_ABOUT_OSVERSION], ExpectedVersionLine());
  EXPECT_EQ(seen.nResult, 1);
  POINT pt = ExpectedOverOwner(hOwner, seen.rc);
  EXPECT_EQ(seen.rc.left, pt.x);
  EXPECT_EQ(seen.rc.top, pt.y);
  DestroyWindow(hOwner);
}
