// CreateConfig against a real hidden window: the loaded settings, the
// counters reset, the one-second ticks, and a failed load's box.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <filesystem>
#include <string>
#include "config/config.h"
#include "ui/state.h"
#include "support/fixture.h"
#include "support/winprobe.h"

namespace {

// Runs CreateConfig on a state pre-filled with leftover values, so that a field that was reset can
// be told from one left alone. The window procedure counts timer messages in globals while the
// tests pump the queue, and SetUp clears those counts for the next case. One test follows a good
// settings file through to repeated ticks; a table of damaged files checks that a failed load
// shows one box and leaves state and timer as they were.
const char* const kWindowClass = "TolvekStateTestWindow";
int nTicksSeen;
int nOtherTimers;

// A timer created with its own callback would bypass this procedure, so a count here also shows
// that the tick is delivered to the window.
LRESULT CALLBACK TestWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                LPARAM lParam) {
  if (uMsg == WM_TIMER) {
    if (wParam == TICK_TIMER_ID) nTicksSeen++;
    else nOtherTimers++;
    return 0;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Entries are whole lines ending in \r\n, so a FailRow can cut one out cleanly. The date row
// cannot hit LogDate by mistake, because the two values differ.
const char kGoodIni[] =
    "[Comment]\r\nAuthor=Atelier\r\nDate=01/09/03\r\nVersion=1.0\r\n"
    "[Security]\r\nTests=5\r\nTimeWarning=4\r\nTimeForLog=20\r\n"
    "EndTime=10\r\nUniversal=sesame\r\n"
    "[Users]\r\n[alice]\r\nPassword=pa ss\r\nLogDate=01/01/03\r\n";

class CreateConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sDir = MakeTempDir("state");
    sOldDir = ChangeDir(sDir);
    sIni = JoinPath(sDir, "tolvek.ini");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);  // already registered by an earlier case is fine
    hWnd = CreateWindowA(kWindowClass, "state", WS_OVERLAPPEDWINDOW, 0, 0,
                         100, 100, NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_NE(hWnd, (HWND)NULL);
    // As the logon window hands it over: zero-filled, window and timer set,
    // and counters that a successful load must clear.
    pState = (GuardState*)calloc(1, sizeof(GuardState));
    pTimer = (TickTimer*)calloc(1, sizeof(TickTimer));
    pTimer->nTimerId = TICK_TIMER_ID;
    // Marks the result as not yet written: a successful load must replace it with another non-zero
    // value, a failed one must leave it.
    pTimer->nTimerResult = 0xDEADBEEF;
    pState->hWnd = hWnd;
    pState->pTimer = pTimer;
    pState->nAttempts = 9;
    pState->bReleased = 1;
    pState->bLoggedOn = 1;
    pState->nUser = 3;
    nTicksSeen = 0;
    nOtherTimers = 0;
  }

  void TearDown() override {
    KillTimer(hWnd, TICK_TIMER_ID);
    DestroyWindow(hWnd);
    // Still null after a failed load, so FreeGuardConfig is also called with null.
    FreeGuardConfig(pConfig);
    free(pTimer);
    free(pState);
    // Windows will not remove a directory that is the process's current one, so leave it before
    // remove_all.
    ChangeDir(sOldDir);
    std::error_code ec;
    std::filesystem::remove_all(sDir, ec);
  }

  std::string sDir, sOldDir, sIni;
  HWND hWnd = NULL;
  GuardState* pState = nullptr;
  TickTimer* pTimer = nullptr;
  GuardConfig* pConfig = nullptr;
};

TEST_F(CreateConfigTest, LoadsResetsAndTicksEverySecond) {
  WriteFileBytes(sIni, kGoodIni);
  std::vector<SeenBox> seen =
      CloseBoxesDuring([&] { pConfig = CreateConfig(pState); });
  ASSERT_NE(pConfig, nullptr);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(pConfig->nTests, 5);
  EXPECT_EQ(pConfig->nTimeForLog, 20);
  EXPECT_STREQ(pConfig->szUniversal, "sesame");
  EXPECT_EQ(pConfig->nUsers, 0);  // accounts wait for the first attempt
  EXPECT_EQ(pState->nAttempts, 0);
  EXPECT_EQ(pState->bReleased, 0);
  EXPECT_EQ(pState->bLoggedOn, 0);
  EXPECT_EQ(pState->nUser, 0);
  EXPECT_EQ(pTimer->nTimerId, (uint32_t)TICK_TIMER_ID);
  EXPECT_NE(pTimer->nTimerResult, 0u);
  EXPECT_NE(pTimer->nTimerResult, 0xDEADBEEFu);

  // Generous waits: the ticks are counted, not timed.
  EXPECT_TRUE(PumpUntil([] { return nTicksSeen >= 2; }, 10000));
  EXPECT_EQ(nOtherTimers, 0);
  // Loading must not rewrite the settings file.
  EXPECT_EQ(ReadFileBytes(sIni), kGoodIni);
}

struct FailRow {
  const char* szLabel;
  const char* szFrom;  // removed from the good file; null: no file at all
  const char* szText;
};

class CreateConfigFails : public CreateConfigTest,
                          public ::testing::WithParamInterface<FailRow> {};

TEST_P(CreateConfigFails, ShowsTheLoadersBoxAndStartsNoTimer) {
  const FailRow& row = GetParam();
  std::string sText = kGoodIni;
  // With a null szFrom nothing is written, and the fresh directory has no tolvek.ini.
  if (row.szFrom != nullptr) {
    size_t nAt = sText.find(row.szFrom);
    // Stops a row whose text no longer occurs in kGoodIni, since erase at npos would throw.
    ASSERT_NE(nAt, std::string::npos);
    sText.erase(nAt, strlen(row.szFrom));
    WriteFileBytes(sIni, sText);
  }
  // Starts non-null so that the null checked below must come from the call. It is a local, not
  // pConfig, so TearDown never tries to free the value 1.
  GuardConfig* pResult = (GuardConfig*)1;
  std::vector<SeenBox> seen =
      CloseBoxesDuring([&] { pResult = CreateConfig(pState); });
  EXPECT_EQ(pResult, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].sCaption, "Erreur");
  EXPECT_EQ(seen[0].sText, row.szText);
  EXPECT_EQ(seen[0].hOwner, hWnd);

  // Nothing reset, no timer started.
  EXPECT_EQ(pState->nAttempts, 9);
  EXPECT_EQ(pState->bReleased, 1);
  EXPECT_EQ(pState->bLoggedOn, 1);
  EXPECT_EQ(pState->nUser, 3);
  EXPECT_EQ(pTimer->nTimerResult, 0xDEADBEEFu);
  // Longer than one second, so a timer started by mistake would have ticked by now.
  PumpFor(1500);
  EXPECT_EQ(nTicksSeen, 0);
  // For the row without a file, this also checks that a failed load does not create one.
  EXPECT_EQ(ReadFileBytes(sIni), row.szFrom ? sText : "<missing>");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateConfigFails,
    ::testing::Values(
        FailRow{"NoFile", nullptr,
                "tolvek.ini : Auteur du fichier de configuration inconnu !."},
        FailRow{"NoAuthor", "Author=Atelier\r\n",
                "tolvek.ini : Auteur du fichier de configuration inconnu !."},
        FailRow{"NoDate", "Date=01/09/03\r\n",
                "tolvek.ini : date du fichier de configuration inconnu !.."},
        FailRow{"NoVersion", "Version=1.0\r\n",
                "tolvek.ini : version du fichier de configuration inconnu !.."},
        FailRow{"NoUniversal", "Universal=sesame\r\n",
                "tolvek.ini : mot de passe universel inconnu !.."}),
    [](const ::testing::TestParamInfo<FailRow>& info) {
      // The label becomes part of the test's name, so it must be unique and free of spaces and
      // punctuation.
      return std::string(info.param.szLabel);
    });

}  // namespace
