// The shutdown countdown window on its own, from the real template 106:
// the 30 s cap, the figure after each real tick, the close at tick N + 1,
// and the early ends.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "resource.h"
#include "session/session.h"
#include "support/winprobe.h"
#include "ui/countdown_probe.h"
#include "ui/aux_windows.h"

namespace {

enum EarlyEnd { RUN_OUT, CLOSE_COUNTDOWN, DESTROY_OWNER };

struct CountdownRow {
  const char* szName;
  uint16_t wEndTimeMs;
  uint16_t wExpectedMs;   // the notice after the opening
  const char* szOpening;  // the figure shown at the opening
  EarlyEnd nEnd;          // how the countdown is ended once seen
};

const CountdownRow kRows[] = {
    {"zero", 0, 0, "0", RUN_OUT},
    {"under a second", 464, 464, "0", RUN_OUT},
    {"just under a second", 999, 999, "0", RUN_OUT},
    {"two seconds", 2000, 2000, "2", RUN_OUT},
    {"exactly the cap", 30000, 30000, "30", CLOSE_COUNTDOWN},
    {"just over the cap", 30001, 30000, "30", CLOSE_COUNTDOWN},
    {"45 s", 45000, 30000, "30", CLOSE_COUNTDOWN},
    {"a negative EndTime", 64536, 30000, "30", DESTROY_OWNER},
};

void PrintTo(const CountdownRow& row, std::ostream* pStream) {
  *pStream << row.szName;
}

class CountdownWindow : public ::testing::TestWithParam<CountdownRow> {
 protected:
  void SetUp() override {
    hInst = GetModuleHandleA(NULL);
    hOwner = CreateWindowA("STATIC", "owner", WS_OVERLAPPED | WS_VISIBLE, 10,
                           10, 200, 100, NULL, NULL, hInst, NULL);
    ASSERT_NE(hOwner, (HWND)NULL);
    CountdownTicks().clear();
  }
  void TearDown() override {
    StopWatchingDialogs();
    if (IsWindow(hOwner)) DestroyWindow(hOwner);
  }
  HWND hOwner = NULL;
};

TEST_P(CountdownWindow, CountsDownFromTheCappedLength) {
  const CountdownRow& row = GetParam();
  ShutdownNotice notice = {};
  strcpy(notice.szTitle, "Titre");
  strcpy(notice.szMessage, "Message");
  strcpy(notice.szLabel, "Libell\xe9");
  notice.wEndTimeMs = row.wEndTimeMs;

  int nSeen = 0;
  std::string sCaption, sMessage, sLabel, sOpening, sAfterOtherTimer;
  bool bOwnerEnabled = true;
  HWND hSeenOwner = NULL;
  HWND hOwnerCopy = hOwner;
  WatchDialogs([&](HWND hDlg) {
    ++nSeen;
    sCaption = WindowText(hDlg);
    sMessage = DlgItemText(hDlg, IDC_CD_MESSAGE);
    sLabel = DlgItemText(hDlg, IDC_CD_LABEL);
    sOpening = DlgItemText(hDlg, IDC_CD_SECONDS);
    hSeenOwner = GetWindow(hDlg, GW_OWNER);
    bOwnerEnabled = IsWindowEnabled(hOwnerCopy) != FALSE;
    // A timer that is not the countdown's changes nothing.
    SendMessageA(hDlg, WM_TIMER, COUNTDOWN_TIMER_ID + 7, 0);
    sAfterOtherTimer = DlgItemText(hDlg, IDC_CD_SECONDS);
    RecordCountdownTicks(hDlg);
    if (row.nEnd == CLOSE_COUNTDOWN) PostMessageA(hDlg, WM_CLOSE, 0, 0);
    if (row.nEnd == DESTROY_OWNER) DestroyWindow(hOwnerCopy);
  });
  INT_PTR nResult =
      DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_COUNTDOWN), hOwner,
                      CountdownDlgProc, (LPARAM)&notice);
  StopWatchingDialogs();

  // Destroyed under its modal loop, the dialog has no result to give back
  // (the platform's 0); every other end gives the window's 1.
  if (row.nEnd != DESTROY_OWNER) {
    EXPECT_EQ(nResult, 1);
  }
  ASSERT_EQ(nSeen, 1);
  EXPECT_EQ(sCaption, "Titre");
  EXPECT_EQ(sMessage, "Message");
  EXPECT_EQ(sLabel, "Libell\xe9");
  EXPECT_EQ(hSeenOwner, hOwnerCopy);
  EXPECT_FALSE(bOwnerEnabled) << "the countdown is modal";
  EXPECT_EQ(notice.wEndTimeMs, row.wExpectedMs);
  EXPECT_EQ(sOpening, row.szOpening);
  EXPECT_EQ(sAfterOtherTimer, row.szOpening);

  if (row.nEnd != RUN_OUT) {
    EXPECT_TRUE(CountdownTicks().empty()) << "ended before its first tick";
    return;
  }
  EXPECT_EQ(CountdownTicksDiffer(row.wExpectedMs / 1000), "");
}

INSTANTIATE_TEST_SUITE_P(Lengths, CountdownWindow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<CountdownRow>& info) {
                           std::string sName;
                           for (const char* p = info.param.szName; *p; ++p)
                             sName += isalnum((unsigned char)*p) ? *p : '_';
                           return sName;
                         });

}  // namespace
