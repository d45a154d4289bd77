// The supervisor release window driven by messages: the remaining minutes,
// the universal password, what does and does not close it, and the about
// window over it.
#include "ui/supervisor_probe.h"
#include "ui/about_probe.h"

// Opens the supervisor window as a real modal dialog and inspects it from a handler that runs
// while it is open. RunSupervisor returns only when the dialog ends, so a handler copies what it
// sees into locals, gets the window closed, and the checks follow afterwards. The result separates
// the two endings: 1 for a plain close, SUPERVISOR_RELEASED for the universal password. The
// fixture's state, config and accounts feed the window, while its seen record counts release
// messages reaching the logon window, which should stay at zero.
TEST_F(SupervisorTest, OpensCentredWithValidateDisabled) {
  LogOn(0, 61);
  bool bOpenFlag = false, bValidate = true, bField = false, bVisible = false;
  std::string sCaption, sGroup;
  RECT rc = {};
  HWND hFocus = NULL, hAboutButton = NULL;
  INT_PTR nResult = RunSupervisor([&](HWND hDlg) {
    bOpenFlag = state.bSupervisorOpen == 1;
    bValidate = ItemEnabled(hDlg, IDC_SUP_VALIDATE);
    bField = ItemEnabled(hDlg, IDC_SUP_PASSWORD);
    bVisible = IsWindowVisible(hDlg) != FALSE;
    sCaption = WindowText(hDlg);
    sGroup = GroupBoxText(hDlg);
    GetWindowRect(hDlg, &rc);
    hFocus = GetFocus();
    hAboutButton = GetDlgItem(hDlg, IDC_SUP_ABOUT);
    // Posted, not sent, so the handler returns before the dialog's own loop processes the close.
    PostMessageA(hDlg, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(nResult, 1);
  EXPECT_TRUE(bOpenFlag);
  EXPECT_FALSE(bValidate);
  EXPECT_TRUE(bField);
  EXPECT_TRUE(bVisible);
  EXPECT_EQ(sCaption, "TOLVEK");
  EXPECT_EQ(sGroup, "D\xe9" "sactiver TOLVEK");
  EXPECT_EQ(hFocus, hAboutButton) << "first control that takes the focus";
  RECT rcDesk;
  GetWindowRect(GetDesktopWindow(), &rcDesk);
  // Centred on the desktop: a window 300 wide on a desktop 1920 wide should have its left edge at
  // (1920 - 300) / 2 = 810.
  EXPECT_EQ(rc.left, (rcDesk.right - rcDesk.left - (rc.right - rc.left)) / 2);
  EXPECT_EQ(rc.top, (rcDesk.bottom - rcDesk.top - (rc.bottom - rc.top)) / 2);
  EXPECT_EQ(state.bSupervisorOpen, 1) << "the logon window clears it";
  EXPECT_EQ(seen.nCount, 0);
}

// The expected figure is (allowed * 60 - elapsed) / 60 with the fraction dropped. For 30 minutes
// and 1861 seconds that is -61 / 60, or -1.02, shown as -1 where rounding down would give -2. One
// second over gives 0 for the same reason.
TEST_F(SupervisorTest, RemainingMinutesTruncatedTowardZero) {
  struct Row {
    const char* szName;
    bool bLoggedOn;
    int nUser;
    double dAllowed;  // minutes, of that user
    double dElapsed;  // seconds
    const char* szShown;
  };
  const Row rows[] = {
      {"30 min allowed, 61 s used: 28 min 59 s left", true, 0, 30, 61, "28"},
      {"exactly spent", true, 0, 30, 1800, "0"},
      {"one second over, as in the countdown", true, 0, 30, 1801, "0"},
      {"61 s over: -1, not -2", true, 0, 30, 1861, "-1"},
      {"121 s over", true, 0, 30, 1921, "-2"},
      {"a fraction of a second left", true, 0, 30, 1799.5, "0"},
      {"negative allowance", true, 0, -5, 10, "-5"},
      {"the logged-on account, not the first", true, 1, 45, 0, "45"},
      {"nobody logged on: no figure", false, 0, 30, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szName);
    state.bLoggedOn = row.bLoggedOn;
    state.nUser = (int16_t)row.nUser;
    state.dElapsed = row.dElapsed;
    // Earlier rows leave -5 in accounts[0], so the row for user 1 would show -5 instead of 45 if
    // the window read the first account.
    accounts[row.nUser].dTimeAllowed = row.dAllowed;
    // Differs from the empty string, so the row with nobody logged on cannot pass unless the
    // handler ran.
    std::string sShown = "<not seen>";
    RunSupervisor([&](HWND hDlg) {
      sShown = DlgItemText(hDlg, IDC_SUP_MINUTES);
      PostMessageA(hDlg, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(sShown, row.szShown);
  }
}

// The rows reach the dialog as WM_COMMAND with different notification codes: EN_SETFOCUS from the
// focus change, EN_CHANGE from the new text, and EN_MAXTEXT sent by hand. The focus row works
// because the focus starts on the about button, so moving it to the field is a real change.
TEST_F(SupervisorTest, AnyNotificationOfTheFieldEnablesValidate) {
  struct Row {
    const char* szName;
    std::function<void(HWND)> fnNotify;
  };
  const Row rows[] = {
      {"the field takes the focus",
       [](HWND hDlg) { SetFocus(GetDlgItem(hDlg, IDC_SUP_PASSWORD)); }},
      {"its text changes",
       [](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_SUP_PASSWORD, "x"); }},
      {"an unusual notification code",
       [](HWND hDlg) {
         // The low word carries the control's identifier and the high word the notification code,
         // as a real edit control would send them.
         SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDC_SUP_PASSWORD, EN_MAXTEXT),
                      (LPARAM)GetDlgItem(hDlg, IDC_SUP_PASSWORD));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szName);
    bool bBefore = true, bAfter = false;
    RunSupervisor([&](HWND hDlg) {
      bBefore = ItemEnabled(hDlg, IDC_SUP_VALIDATE);
      row.fnNotify(hDlg);
      bAfter = ItemEnabled(hDlg, IDC_SUP_VALIDATE);
      PostMessageA(hDlg, WM_CLOSE, 0, 0);
    });
    EXPECT_FALSE(bBefore);
    EXPECT_TRUE(bAfter);
  }
}

namespace {

// Two ways of pressing "VALIDER": a click on the button, and its command
// arriving while the password field still has the focus.
void ClickValidate(HWND hDlg) {
  SendMessageA(GetDlgItem(hDlg, IDC_SUP_VALIDATE), BM_CLICK, 0, 0);
}
// Sending the command directly leaves the focus in the field, where a click would move it to the
// button. The field's notifications enable VALIDER, so one arriving while the field is being
// locked could undo the lock on the button.
void CommandWithFocusInField(HWND hDlg) {
  SetFocus(GetDlgItem(hDlg, IDC_SUP_PASSWORD));
  SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDC_SUP_VALIDATE, BN_CLICKED),
               (LPARAM)GetDlgItem(hDlg, IDC_SUP_VALIDATE));
}

}  // namespace

// The comparison must be exact: case, surrounding spaces and length all count, and an empty field
// is refused like any other wrong text. Each row opens a new window, so a lock left by the
// previous row does not carry over.
TEST_F(SupervisorTest, AnyOtherTextLocksFieldAndButton) {
  struct Row {
    const char* szName;
    const char* szTyped;
    void (*fnPress)(HWND);
  };
  const Row rows[] = {
      {"another case", "sesame", ClickValidate},
      {"all capitals", "SESAME", CommandWithFocusInField},
      {"a trailing space", "Sesame ", ClickValidate},
      {"a leading space", " Sesame", CommandWithFocusInField},
      {"a prefix of it", "Sesam", ClickValidate},
      {"empty field", "", ClickValidate},
      {"empty field, focus in it", "", CommandWithFocusInField},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szName);
    bool bField = true, bValidate = true, bOpen = false;
    size_t nDialogs = 0;
    INT_PTR nResult = RunSupervisor([&](HWND hDlg) {
      SetFocus(GetDlgItem(hDlg, IDC_SUP_PASSWORD));
      // Setting the text also notifies the dialog, which enables VALIDER before it is pressed.
      SetDlgItemTextA(hDlg, IDC_SUP_PASSWORD, row.szTyped);
      row.fnPress(hDlg);
      bField = ItemEnabled(hDlg, IDC_SUP_PASSWORD);
      bValidate = ItemEnabled(hDlg, IDC_SUP_VALIDATE);
      bOpen = IsWindowVisible(hDlg) != FALSE;
      // Counted while the window is still open: the supervisor window accounts for the one dialog,
      // and a message box would add another.
      nDialogs = ThreadDialogs().size();
      PostMessageA(hDlg, WM_CLOSE, 0, 0);
    });
    EXPECT_FALSE(bField);
    EXPECT_FALSE(bValidate);
    EXPECT_TRUE(bOpen) << "a refusal does not close the window";
    EXPECT_EQ(nDialogs, 1u) << "no message shown";
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(seen.nCount, 0);
    EXPECT_TRUE(IsWindow(hLogon));
  }
}

// The release is the window's result, which only the logon window that
// opened it receives: no message that another program could forge.
TEST_F(SupervisorTest, TheUniversalPasswordEndsTheWindowWithTheRelease) {
  struct Row {
    const char* szName;
    std::string sUniversal;
    void (*fnPress)(HWND);
  };
  const Row rows[] = {
      {"clicked", "Sesame", ClickValidate},
      {"command with the focus in the field", "Sesame", CommandWithFocusInField},
      {"accented, 254 characters", "m\xe9" + std::string(252, 'z'), ClickValidate},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szName);
    SetUp();
    // Strictly less, to leave room for the terminator that strcpy writes: the accented row has 2 +
    // 252 = 254 characters and needs 255 bytes.
    ASSERT_LT(row.sUniversal.size(), sizeof(config.szUniversal));
    strcpy(config.szUniversal, row.sUniversal.c_str());
    LogOn(0, 100);
    INT_PTR nResult = RunSupervisor([&](HWND hDlg) {
      SetDlgItemTextA(hDlg, IDC_SUP_PASSWORD, row.sUniversal.c_str());
      row.fnPress(hDlg);
      // If the password were refused the window would stay open and RunSupervisor would not
      // return. The posted close ends it with 1 instead, which the result check then reports.
      if (IsWindow(hDlg)) PostMessageA(hDlg, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(nResult, SUPERVISOR_RELEASED);
    EXPECT_EQ(seen.nCount, 0) << "no release message sent";
    EXPECT_TRUE(IsWindow(hLogon)) << "the logon window acts, not this one";
    TearDown();
  }
}

TEST_F(SupervisorTest, EscapeDoesNotCloseTheCloseBoxDoes) {
  bool bAfterCancel = false;
  INT_PTR nCancelResult = -1;
  HWND hDlgSeen = NULL;
  INT_PTR nResult = RunSupervisor([&](HWND hDlg) {
    hDlgSeen = hDlg;
    SendMessageA(hDlg, WM_COMMAND, IDCANCEL, 0);
    // Called directly because SendMessage to a dialog does not hand back the dialog procedure's
    // own return value.
    nCancelResult = SupervisorDlgProc(hDlg, WM_COMMAND, IDCANCEL, 0);
    bAfterCancel = IsWindowVisible(hDlg) != FALSE;
    // The Escape key itself, through the dialog's own loop, then the close
    // box once it has been handled.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    // Posted messages are taken in order, so Escape is handled first. Default processing turns
    // SC_CLOSE into WM_CLOSE, the same path as a click on the close box.
    PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  EXPECT_TRUE(bAfterCancel);
  EXPECT_EQ(nCancelResult, 0) << "IDCANCEL is not handled";
  EXPECT_EQ(nResult, 1);
  EXPECT_FALSE(IsWindow(hDlgSeen));
  EXPECT_EQ(seen.nCount, 0);
}

// A return of 0 leaves the message to the dialog's default processing. The calls are made inside
// the handler because the procedure needs a live window, and both results start at -1 so that a 0
// must come from the calls.
TEST_F(SupervisorTest, OtherCommandsAreNotHandled) {
  INT_PTR nOther = -1, nTimer = -1;
  RunSupervisor([&](HWND hDlg) {
    nOther = SupervisorDlgProc(hDlg, WM_COMMAND, IDC_SUP_MINUTES, 0);
    nTimer = SupervisorDlgProc(hDlg, WM_TIMER, 1, 0);
    PostMessageA(hDlg, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(nOther, 0);
  EXPECT_EQ(nTimer, 0);
}

TEST_F(SupervisorTest, AboutOpensOverTheSupervisorWindow) {
  HWND hSupervisor = NULL;
  AboutSeen about;
  POINT ptExpect = {};
  int nStep = 0;
  INT_PTR nResult = RunSupervisor([&](HWND hDlg) {
    // The handler runs once for the supervisor window and again for the about window; nStep tells
    // the two apart. The first pass returns without closing anything, so that the supervisor's
    // loop can go on to open the about window.
    if (nStep++ == 0) {
      hSupervisor = hDlg;
      PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDC_SUP_ABOUT, BN_CLICKED),
                   (LPARAM)GetDlgItem(hDlg, IDC_SUP_ABOUT));
      return;
    }
    ReadAbout(hDlg, &about);
    // Worked out here, while the supervisor window still exists to be measured.
    ptExpect = ExpectedOverOwner(hSupervisor, about.rc);
    // The about window is dismissed first, so that control is back in the supervisor's loop when
    // its own close is handled.
    PostMessageA(hDlg, WM_COMMAND, IDC_ABOUT_OK, 0);
    PostMessageA(hSupervisor, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(nResult, 1);
  // Without a second pass of the handler, the owner, caption and position compared below would
  // never have been read.
  ASSERT_TRUE(about.bSeen);
  EXPECT_EQ(about.hOwner, hSupervisor);
  EXPECT_EQ(about.sCaption, "About TOLVEK");
  EXPECT_EQ(about.rc.left, ptExpect.x);
  EXPECT_EQ(about.rc.top, ptExpect.y);
}
