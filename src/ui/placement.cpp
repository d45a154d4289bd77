// Placement of the guard's dialogs: centred on the screen, or over their
// owner and kept inside the work area.
#include "ui/placement.h"

int CenterOnScreen(HWND hWnd) {
  RECT rcDesktop = {0, 0, 0, 0};
  RECT rcWindow = {0, 0, 0, 0};
  GetWindowRect(GetDesktopWindow(), &rcDesktop);
  GetWindowRect(hWnd, &rcWindow);
  // The desktop's own origin is deliberately left out: the primary screen
  // starts at 0,0.
  int nX = ((rcDesktop.right - rcDesktop.left) -
            (rcWindow.right - rcWindow.left)) / 2;
  int nY = ((rcDesktop.bottom - rcDesktop.top) -
            (rcWindow.bottom - rcWindow.top)) / 2;
  SetWindowPos(hWnd, HWND_TOP, nX, nY, 0, 0, SWP_NOSIZE);
  ShowWindow(hWnd, SW_SHOWNORMAL);
  return 1;
}

// One axis of CenterOnOwner: centred over the owner, then moved onto the
// work area's near edge, or failing that its far edge (never both).
static int CenterSpan(int nOwnerStart, int nOwnerSize, int nSize,
                      int nAreaStart, int nAreaEnd) {
  int nPos = nOwnerStart + (nOwnerSize - nSize) / 2;
  if (nPos < nAreaStart)
    nPos = nAreaStart;
  else if (nPos + nSize > nAreaEnd)
    nPos = nAreaEnd - nSize;
  return nPos;
}

void CenterOnOwner(HWND hWnd, HWND hOwner) {
  RECT rcWindow = {0, 0, 0, 0};
  RECT rcOwner = {0, 0, 0, 0};
  RECT rcArea;
  GetWindowRect(hWnd, &rcWindow);
  GetWindowRect(hOwner, &rcOwner);
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0)) {
    rcArea.left = 0;
    rcArea.top = 0;
    rcArea.right = GetSystemMetrics(SM_CXSCREEN);
    rcArea.bottom = GetSystemMetrics(SM_CYSCREEN);
  }
  int nX = CenterSpan(rcOwner.left, rcOwner.right - rcOwner.left,
                      rcWindow.right - rcWindow.left, rcArea.left,
                      rcArea.right);
  int nY = CenterSpan(rcOwner.top, rcOwner.bottom - rcOwner.top,
                      rcWindow.bottom - rcWindow.top, rcArea.top,
                      rcArea.bottom);
  SetWindowPos(hWnd, NULL, nX, nY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
