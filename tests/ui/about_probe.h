// Opening the about window from a test and reading back what it showed.
#ifndef TOLVEK_TEST_ABOUT_PROBE_H
#define TOLVEK_TEST_ABOUT_PROBE_H

#include <windows.h>
#include <map>
#include <string>
#include "resource.h"
#include "support/winprobe.h"
#include "ui/aux_windows.h"

// Below the about template's lowest control id (11): reading from here up
// also shows whether a control sits between the key fields.
const int kFirstAboutId = 10;

// The about window as it was when it first showed.
struct AboutSeen {
  bool bSeen = false;
  std::string sCaption;
  std::map<int, std::string> texts;   // control id -> text
  std::map<int, bool> present;        // control id -> exists
  HWND hOwner = NULL;
  RECT rc = {};
  bool bVisible = false;
  INT_PTR nResult = 0;
};

inline void ReadAbout(HWND hDlg, AboutSeen* pSeen) {
  pSeen->bSeen = true;
  pSeen->sCaption = WindowText(hDlg);
  for (int nId = kFirstAboutId; nId <= IDC_ABOUT_RUNNINGON; nId++) {
    pSeen->present[nId] = GetDlgItem(hDlg, nId) != NULL;
    pSeen->texts[nId] = DlgItemText(hDlg, nId);
  }
  pSeen->hOwner = GetWindow(hDlg, GW_OWNER);
  GetWindowRect(hDlg, &pSeen->rc);
  pSeen->bVisible = IsWindowVisible(hDlg) != FALSE;
}

// Opens the about window over hOwner the way the guard does; when it shows,
// reads it and then closes it by posting nCloseMsg (wParam, lParam).
inline AboutSeen OpenAbout(HWND hOwner, UINT nCloseMsg = WM_COMMAND,
                           WPARAM wClose = IDC_ABOUT_OK, LPARAM lClose = 0) {
  AboutSeen seen;
  WatchDialogs([&](HWND hDlg) {
    ReadAbout(hDlg, &seen);
    PostMessageA(hDlg, nCloseMsg, wClose, lClose);
  });
  seen.nResult = DialogBoxParamA(GetModuleHandleA(NULL),
                                 MAKEINTRESOURCEA(IDD_ABOUT), hOwner,
                                 AboutDlgProc, 0);
  StopWatchingDialogs();
  return seen;
}

// A plain visible popup that stands for the window that opens the about.
inline HWND MakeOwnerWindow(int nX, int nY, int nWidth, int nHeight) {
  static bool bRegistered = false;
  if (!bRegistered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "TolvekAboutOwner";
    RegisterClassA(&wc);
    bRegistered = true;
  }
  HWND hWnd = CreateWindowExA(0, "TolvekAboutOwner", "", WS_POPUP, nX, nY,
                              nWidth, nHeight, NULL, NULL,
                              GetModuleHandleA(NULL), NULL);
  ShowWindow(hWnd, SW_SHOWNORMAL);
  return hWnd;
}

// Where the window of rcWindow's size belongs over hOwner: centred, moved
// onto the work area's near edge, else its far edge.
inline POINT ExpectedOverOwner(HWND hOwner, const RECT& rcWindow) {
  RECT rcOwner, rcArea;
  GetWindowRect(hOwner, &rcOwner);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
  const long nW = rcWindow.right - rcWindow.left;
  const long nH = rcWindow.bottom - rcWindow.top;
  POINT pt = {rcOwner.left + (rcOwner.right - rcOwner.left - nW) / 2,
              rcOwner.top + (rcOwner.bottom - rcOwner.top - nH) / 2};
  if (pt.x < rcArea.left) pt.x = rcArea.left;
  else if (pt.x + nW > rcArea.right) pt.x = rcArea.right - nW;
  if (pt.y < rcArea.top) pt.y = rcArea.top;
  else if (pt.y + nH > rcArea.bottom) pt.y = rcArea.bottom - nH;
  return pt;
}

// The version line the rules give for what GetVersion reports here.
inline std::string ExpectedVersionLine() {
  DWORD v = GetVersion();
  char sz[80];
  unsigned nMajor = v & 0xFF, nMinor = (v >> 8) & 0xFF, nHigh = v >> 16;
  if (!(v & 0x80000000u))
    wsprintfA(sz, "Microsoft Windows NT %u.%u (Build: %u)", nMajor, nMinor, nHigh);
  else if (nMajor >= 4)
    wsprintfA(sz, "Microsoft Windows 98 %u.%u", nMajor, nMinor);
  else
    wsprintfA(sz, "Microsoft Win32s %u.%u (Build: %u)", nMajor, nMinor,
              nHigh & 0x7FFF);
  return sz;
}

#endif
