// Watching the countdown window from a test: what it shows right after
// each tick of its own timer (id 0), read back from the real window.
#ifndef TOLVEK_TEST_COUNTDOWN_PROBE_H
#define TOLVEK_TEST_COUNTDOWN_PROBE_H

#include <windows.h>
#include <string>
#include <vector>
#include "resource.h"
#include "ui/aux_windows.h"
#include "session/session.h"
#include "support/winprobe.h"

struct SeenTick {
  std::string sFigure;  // control 1016 after the tick was handled
  bool bVisible;        // false once the tick has ended the dialog
};

inline std::vector<SeenTick>& CountdownTicks() {
  static std::vector<SeenTick> listTicks;
  return listTicks;
}

inline WNDPROC& CountdownOriginalProc() {
  static WNDPROC pfnProc;
  return pfnProc;
}

inline LRESULT CALLBACK CountdownTickRecorder(HWND hWnd, UINT uMsg,
                                              WPARAM wParam, LPARAM lParam) {
  LRESULT nResult =
      CallWindowProcA(CountdownOriginalProc(), hWnd, uMsg, wParam, lParam);
  if (uMsg == WM_TIMER && wParam == COUNTDOWN_TIMER_ID)
    CountdownTicks().push_back({DlgItemText(hWnd, IDC_CD_SECONDS),
                                IsWindowVisible(hWnd) != FALSE});
  return nResult;
}

// From now on every real tick of the countdown hDlg is recorded.
inline void RecordCountdownTicks(HWND hDlg) {
  CountdownTicks().clear();
  CountdownOriginalProc() = (WNDPROC)SetWindowLongPtrA(
      hDlg, GWLP_WNDPROC, (LONG_PTR)CountdownTickRecorder);
}

// N shows at the opening, N - 1 after the first tick, 0 after the N-th,
// and the window goes at tick N + 1. Empty when this holds, else what
// differed.
inline std::string CountdownTicksDiffer(int nSeconds) {
  const std::vector<SeenTick>& listTicks = CountdownTicks();
  if (listTicks.size() != (size_t)nSeconds + 1)
    return "ticks seen: " + std::to_string(listTicks.size());
  for (int nTick = 0; nTick < nSeconds; ++nTick) {
    const SeenTick& tick = listTicks[nTick];
    if (tick.sFigure != std::to_string(nSeconds - 1 - nTick) || !tick.bVisible)
      return "tick " + std::to_string(nTick + 1) + " showed \"" +
             tick.sFigure + "\"" + (tick.bVisible ? "" : " hidden");
  }
  if (listTicks[nSeconds].bVisible) return "still showing after the last";
  return "";
}

#endif
