// The about window with the program's own version resource: the values in
// place of the key names, the Windows version line, the placement over its
// owner and the ways to close it.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include "ui/about_probe.h"

namespace {

// Handles nothing but WM_INITDIALOG, where its nonzero answer lets the dialog manager set the
// default focus. The template thus gives a real owner window without running LogonDlgProc.
INT_PTR CALLBACK LogonStandIn(HWND, UINT uMsg, WPARAM, LPARAM) {
  return uMsg == WM_INITDIALOG;
}

}  // namespace

TEST(WindowsVersionLine, ThreeFamilies) {
  struct Row {
    DWORD dwVersion;
    const char* szLine;
  };
  // The low byte is the major version, the next byte the minor, and the high word without its top
  // bit the build: 0x03B60105 gives 5, 1 and 0x03B6 = 950. The top bit clear means NT. When it is
  // set, major 3 gives Win32s with its build (0x8033 becomes 0x33 = 51) and major 4 gives Windows
  // 98 with no build.
  const Row rows[] = {
      {0x03B60105, "Microsoft Windows NT 5.1 (Build: 950)"},
      {0x4A61000A, "Microsoft Windows NT 10.0 (Build: 19041)"},
      {0x7FFF0000, "Microsoft Windows NT 0.0 (Build: 32767)"},
      {0xC0000A04, "Microsoft Windows 98 4.10"},
      {0x80000004, "Microsoft Windows 98 4.0"},
      {0x80330A03, "Microsoft Win32s 3.10 (Build: 51)"},
      {0xFFFF0003, "Microsoft Win32s 3.0 (Build: 32767)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szLine);
    char szLine[80];
    // Filled with non-zero bytes so that the terminator has to come from FormatWindowsVersion
    // itself.
    memset(szLine, 'x', sizeof(szLine));
    FormatWindowsVersion(row.dwVersion, szLine, sizeof(szLine));
    EXPECT_STREQ(szLine, row.szLine);
  }
}

TEST(WindowsVersionLine, CutToTheBuffer) {
  // Twelve bytes hold eleven characters and the terminator, so the text stops after "Microsoft W".
  char szLine[12];
  FormatWindowsVersion(0x03B60105, szLine, sizeof(szLine));
  EXPECT_STREQ(szLine, "Microsoft W");
}

TEST(LoadResString, NoStringTableGivesTheEmptyText) {
  char* szFirst = LoadResString(IDS_LASTERROR);
  ASSERT_NE(szFirst, nullptr);
  EXPECT_STREQ(szFirst, "");
  // Dirties the buffer through the returned pointer, so that the next call's clearing can be seen
  // through that same pointer.
  strcpy(szFirst, "left over");
  EXPECT_EQ(LoadResString(IDS_LASTERROR), szFirst) << "one shared buffer";
  EXPECT_STREQ(szFirst, "") << "cleared by every call";
}

TEST(AboutWindow, ShowsTheVersionValuesOverALogonWindow) {
  HWND hLogon = CreateDialogParamA(GetModuleHandleA(NULL),
                                   MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                   LogonStandIn, 0);
  ASSERT_TRUE(hLogon);
  // SWP_NOSIZE makes the two zeros for width and height ignored; only the position changes.
  SetWindowPos(hLogon, HWND_TOP, 150, 120, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);

  AboutSeen seen = OpenAbout(hLogon);

  ASSERT_TRUE(seen.bSeen);
  EXPECT_EQ(seen.nResult, 1);
  EXPECT_EQ(seen.sCaption, "About TOLVEK");
  EXPECT_EQ(seen.texts[IDC_ABOUT_DESCRIPTION],
            "Contr\xf4le d'utilisation de l'ordinateur");
  EXPECT_EQ(seen.texts[IDC_ABOUT_PRODUCTVERSION], "0.1");
  EXPECT_EQ(seen.texts[IDC_ABOUT_COMPANY], "Projet TOLVEK");
  EXPECT_EQ(seen.texts[IDC_ABOUT_TRADEMARKS], "TOLVEK");
  EXPECT_EQ(seen.texts[IDC_ABOUT_RUNNINGON], "Running on:");
  EXPECT_EQ(seen.texts[IDC_ABOUT_OSVERSION], ExpectedVersionLine());
  // Of the ids below IDC_ABOUT_OSVERSION, just these four may be present; any other one found
  // fails with its id printed.
  for (int nId = kFirstAboutId; nId < IDC_ABOUT_OSVERSION; nId++) {
    bool bKeyField = nId == IDC_ABOUT_COMPANY || nId == IDC_ABOUT_DESCRIPTION ||
                     nId == IDC_ABOUT_PRODUCTVERSION || nId == IDC_ABOUT_TRADEMARKS;
    EXPECT_EQ(seen.present[nId], bKeyField) << nId;
  }
  EXPECT_TRUE(seen.bVisible);
  EXPECT_EQ(seen.hOwner, hLogon);
  // Worked out while hLogon still exists, since the expected place depends on the owner.
  POINT pt = ExpectedOverOwner(hLogon, seen.rc);
  EXPECT_EQ(seen.rc.left, pt.x);
  EXPECT_EQ(seen.rc.top, pt.y);
  DestroyWindow(hLogon);
}

TEST(AboutWindow, KeptInsideTheWorkAreaNearAnEdge) {
  RECT rcArea;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
  struct Row { const char* szName; int nX, nY; };
  // The owners are 120 by 80. The first is centred exactly on the bottom right corner of the work
  // area (60 and 40 are half its size); the second keeps 20 pixels inside the left edge and lies
  // wholly above the top one. Centring alone would push the about window outside in both cases.
  const Row rows[] = {
      {"owner past the right and bottom edges", rcArea.right - 60, rcArea.bottom - 40},
      {"owner past the left and top edges", rcArea.left - 100, rcArea.top - 90},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szName);
    HWND hOwner = MakeOwnerWindow(row.nX, row.nY, 120, 80);
    AboutSeen seen = OpenAbout(hOwner);
    ASSERT_TRUE(seen.bSeen);
    EXPECT_GE(seen.rc.left, rcArea.left);
    EXPECT_GE(seen.rc.top, rcArea.top);
    EXPECT_LE(seen.rc.right, rcArea.right);
    EXPECT_LE(seen.rc.bottom, rcArea.bottom);
    POINT pt = ExpectedOverOwner(hOwner, seen.rc);
    EXPECT_EQ(seen.rc.left, pt.x);
    EXPECT_EQ(seen.rc.top, pt.y);
    DestroyWindow(hOwner);
  }
}

TEST(AboutWindow, EveryWayOfClosingEndsWithOne) {
  struct Row { const char* szName; UINT nMsg; WPARAM wParam; };
  // By default the close box and a queued Escape key both end up as an IDCANCEL command, so the
  // last two rows also exercise the dialog manager's own translation.
  const Row rows[] = {
      {"OK button", WM_COMMAND, MAKEWPARAM(IDC_ABOUT_OK, BN_CLICKED)},
      {"cancel command (Escape)", WM_COMMAND, IDCANCEL},
      {"close box", WM_SYSCOMMAND, SC_CLOSE},
      {"Escape key", WM_KEYDOWN, VK_ESCAPE},
  };
  HWND hOwner = MakeOwnerWindow(200, 200, 300, 200);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szName);
    AboutSeen seen = OpenAbout(hOwner, row.nMsg, row.wParam);
    EXPECT_TRUE(seen.bSeen);
    EXPECT_EQ(seen.nResult, 1);
  }
  DestroyWindow(hOwner);
}

TEST(AboutWindow, OtherCommandsAndMessagesLeaveItOpen) {
  HWND hOwner = MakeOwnerWindow(200, 200, 300, 200);
  bool bStillOpen = false;
  // Neither -1 is an expected answer, so a hook that never runs fails the checks below.
  INT_PTR nCommand = -1, nOther = -1;
  // Set before DialogBoxParamA, which does not return until the dialog ends.
  WatchDialogs([&](HWND hDlg) {
    // Called directly because SendMessageA would not give back the procedure's own return value
    // for this message.
    nCommand = AboutDlgProc(hDlg, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_DESCRIPTION, 0), 0);
    SendMessageA(hDlg, WM_COMMAND, IDOK, 0);
    nOther = AboutDlgProc(hDlg, WM_TIMER, 0, 0);
    bStillOpen = IsWindowVisible(hDlg) != FALSE;
    // Posted, not sent, so the modal loop closes the dialog after the hook has returned and
    // bStillOpen has been read. Without it the dialog would stay open and the test would hang.
    PostMessageA(hDlg, WM_COMMAND, IDC_ABOUT_OK, 0);
  });
  INT_PTR nResult = DialogBoxParamA(GetModuleHandleA(NULL),
                                    MAKEINTRESOURCEA(IDD_ABOUT), hOwner,
                                    AboutDlgProc, 0);
  StopWatchingDialogs();
  EXPECT_EQ(nResult, 1);
  EXPECT_EQ(nCommand, 1) << "any command is handled";
  EXPECT_EQ(nOther, 0);
  EXPECT_TRUE(bStillOpen) << "IDOK (1) is not the OK button's command";
  DestroyWindow(hOwner);
}
