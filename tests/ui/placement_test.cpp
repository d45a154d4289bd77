// Placement of real windows under the test display: centred on the screen,
// or over an owner and kept inside the work area.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "ui/placement.h"

namespace {

const char* const kProbeClass = "TolvekPlacementProbe";

HWND MakeWindow(int nX, int nY, int nWidth, int nHeight, bool bVisible) {
  static bool bRegistered = false;
  if (!bRegistered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = kProbeClass;
    RegisterClassA(&wc);
    bRegistered = true;
  }
  HWND hWnd = CreateWindowExA(0, kProbeClass, "", WS_POPUP, 0, 0, 10, 10,
                              NULL, NULL, GetModuleHandleA(NULL), NULL);
  // Sized after creation so that nothing limits it to the screen.
  SetWindowPos(hWnd, NULL, nX, nY, nWidth, nHeight,
               SWP_NOZORDER | SWP_NOACTIVATE |
                   (bVisible ? SWP_SHOWWINDOW : 0));
  return hWnd;
}

RECT RectOf(HWND hWnd) {
  RECT rc;
  GetWindowRect(hWnd, &rc);
  return rc;
}

RECT DesktopRect() { return RectOf(GetDesktopWindow()); }

RECT WorkArea() {
  RECT rc;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &rc, 0)) {
    rc.left = rc.top = 0;
    rc.right = GetSystemMetrics(SM_CXSCREEN);
    rc.bottom = GetSystemMetrics(SM_CYSCREEN);
  }
  return rc;
}

// True when hAbove is somewhere above hBelow in the z-order.
bool IsAbove(HWND hAbove, HWND hBelow) {
  for (HWND h = GetWindow(hBelow, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV))
    if (h == hAbove) return true;
  return false;
}

struct ScreenRow {
  const char* szName;
  int nWidthDelta;   // window width minus the desktop width
  int nHeightDelta;
  int nExpectX;      // from the desktop's width difference, halved to zero
  int nExpectY;
};

}  // namespace

TEST(CenterOnScreen, PlacesOnTheWholeScreenAndShows) {
  const RECT rcDesk = DesktopRect();
  const int nDeskW = rcDesk.right - rcDesk.left;
  const int nDeskH = rcDesk.bottom - rcDesk.top;
  ASSERT_EQ(nDeskW, 1024);
  ASSERT_EQ(nDeskH, 768);
  const ScreenRow rows[] = {
      {"smaller, even differences", -724, -568, 362, 284},
      {"smaller, odd differences", -723, -567, 361, 283},
      {"larger by 7: offset -3, not -4", 7, 7, -3, -3},
      {"larger than the screen", 76, 132, -38, -66},
      {"as large as the screen", 0, 0, 0, 0},
  };
  HWND hOther = MakeWindow(5, 5, 50, 50, true);
  for (const ScreenRow& row : rows) {
    SCOPED_TRACE(row.szName);
    HWND hWnd = MakeWindow(17, 23, nDeskW + row.nWidthDelta,
                           nDeskH + row.nHeightDelta, false);
    SetWindowPos(hOther, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(IsAbove(hOther, hWnd));

    EXPECT_EQ(CenterOnScreen(hWnd), 1);

    RECT rc = RectOf(hWnd);
    EXPECT_EQ(rc.left, row.nExpectX);
    EXPECT_EQ(rc.top, row.nExpectY);
    EXPECT_EQ(rc.right - rc.left, nDeskW + row.nWidthDelta) << "size kept";
    EXPECT_EQ(rc.bottom - rc.top, nDeskH + row.nHeightDelta);
    EXPECT_TRUE(IsWindowVisible(hWnd));
    EXPECT_TRUE(IsAbove(hWnd, hOther)) << "brought to the top";
    EXPECT_FALSE(GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetActiveWindow(), hWnd);
    DestroyWindow(hWnd);
  }
  DestroyWindow(hOther);
}

// A work area narrower than the screen on every side, as a taskbar and
// other desktop bars leave it; restored when the test ends.
class ReducedWorkArea : public testing::Test {
 protected:
  void SetUp() override {
    rcSaved = WorkArea();
    RECT rcArea = {60, 30, 1024 - 20, 768 - 40};
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &rcArea, 0));
    ASSERT_EQ(WorkArea().left, 60) << "the system took the work area";
    ASSERT_EQ(WorkArea().bottom, 728);
  }
  void TearDown() override {
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &rcSaved, 0);
  }
  RECT rcSaved;
};

TEST_F(ReducedWorkArea, CenterOnScreenIgnoresIt) {
  // As tall as the screen: from the very top, partly under the bottom bar.
  HWND hWnd = MakeWindow(0, 100, 200, 768, false);
  CenterOnScreen(hWnd);
  EXPECT_EQ(RectOf(hWnd).top, 0);
  EXPECT_EQ(RectOf(hWnd).left, (1024 - 200) / 2);
  DestroyWindow(hWnd);
}

namespace {

struct OwnerRow {
  const char* szName;
  RECT rcOwner;      // left, top, right, bottom
  SIZE sizeWindow;
  POINT ptExpect;
};

// The cases as the rules place them, relative to the real work area a.
std::vector<OwnerRow> OwnerRows(const RECT& a) {
  const int nW = a.right - a.left;
  const int nH = a.bottom - a.top;
  return {
      {"centred over the owner", {a.left + 200, a.top + 150, a.left + 600, a.top + 450},
       {200, 100}, {a.left + 300, a.top + 250}},
      {"odd difference +7 halves to 3",
       {a.left + 100, a.top + 100, a.left + 407, a.top + 307}, {300, 200},
       {a.left + 103, a.top + 103}},
      {"odd difference -7 halves to -3",
       {a.left + 100, a.top + 100, a.left + 393, a.top + 293}, {300, 200},
       {a.left + 97, a.top + 97}},
      {"owner over the left and top edges",
       {a.left - 50, a.top - 20, a.left + 50, a.top + 40}, {300, 200},
       {a.left, a.top}},
      {"owner at the right and bottom edges",
       {a.right - 80, a.bottom - 50, a.right + 20, a.bottom + 50}, {300, 200},
       {a.right - 300, a.bottom - 200}},
      {"centred exactly on the far edges is kept",
       {a.right - 300, a.bottom - 200, a.right, a.bottom}, {300, 200},
       {a.right - 300, a.bottom - 200}},
      // Wider and taller than the work area: the centred edge decides which
      // single test applies.
      {"too large, centred start inside: far edge on the area's edge",
       {a.left + 30, a.top + 30, a.left + 30 + nW, a.top + 30 + nH},
       {nW + 40, nH + 40}, {a.right - (nW + 40), a.bottom - (nH + 40)}},
      {"too large, centred start outside: near edge on the area's edge",
       {a.left + 10, a.top + 10, a.left + 10 + nW, a.top + 10 + nH},
       {nW + 40, nH + 40}, {a.left, a.top}},
      {"too large, centred start on the edge",
       {a.left + 20, a.top + 20, a.left + 20 + nW, a.top + 20 + nH},
       {nW + 40, nH + 40}, {a.right - (nW + 40), a.bottom - (nH + 40)}},
  };
}

}  // namespace

void ExpectOwnerRows() {
  const RECT rcArea = WorkArea();
  for (const OwnerRow& row : OwnerRows(rcArea)) {
    SCOPED_TRACE(row.szName);
    HWND hOwner = MakeWindow(row.rcOwner.left, row.rcOwner.top,
                             row.rcOwner.right - row.rcOwner.left,
                             row.rcOwner.bottom - row.rcOwner.top, false);
    ASSERT_EQ(RectOf(hOwner).left, row.rcOwner.left);
    ASSERT_EQ(RectOf(hOwner).bottom, row.rcOwner.bottom);
    HWND hWnd = MakeWindow(3, 4, row.sizeWindow.cx, row.sizeWindow.cy, false);

    CenterOnOwner(hWnd, hOwner);

    RECT rc = RectOf(hWnd);
    EXPECT_EQ(rc.left, row.ptExpect.x);
    EXPECT_EQ(rc.top, row.ptExpect.y);
    EXPECT_EQ(rc.right - rc.left, row.sizeWindow.cx) << "size kept";
    EXPECT_EQ(rc.bottom - rc.top, row.sizeWindow.cy);
    EXPECT_FALSE(IsWindowVisible(hWnd)) << "not shown";
    DestroyWindow(hWnd);
    DestroyWindow(hOwner);
  }
}

TEST(CenterOnOwner, CentresOverTheOwnerInsideTheWorkArea) { ExpectOwnerRows(); }

TEST_F(ReducedWorkArea, CenterOnOwnerKeepsInsideIt) { ExpectOwnerRows(); }
