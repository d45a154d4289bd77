// The about window: the values of the program's own version resource and
// the version of Windows; also the loader of the program's string resources.
#include <stdio.h>
#include <string.h>
#include "ui/aux_windows.h"
#include "ui/placement.h"
#include "resource.h"

#define MODULE_PATH_SIZE 256     // the program's path, at most 255 characters
#define VERSION_PATH_SIZE 300    // the string table's prefix and a key name
#define CAPTION_PREFIX "About "
#define CAPTION_SIZE (sizeof(CAPTION_PREFIX) + ABOUT_TEXT_SIZE)
#define OSVERSION_SIZE 64
#define STRING_TABLE_PATH "\\StringFileInfo\\040c04b0\\"

// The fields that show a version value; each one's template text is the
// name of its key.
static const int aKeyFieldIds[] = {IDC_ABOUT_COMPANY, IDC_ABOUT_DESCRIPTION,
                                   IDC_ABOUT_PRODUCTVERSION,
                                   IDC_ABOUT_TRADEMARKS};

static char szResString[RESSTRING_SIZE];

// The text of a key without a value is a string resource, so that a
// resource script with a string table can word it; the program carries
// none, so that text, and the field, are empty.
char* LoadResString(UINT nId) {
  szResString[0] = '\0';
  // The running program's module, not a library that might hold strings.
  LoadStringA(GetModuleHandleA(NULL), nId, szResString, RESSTRING_SIZE);
  return szResString;
}

void FormatWindowsVersion(DWORD dwVersion, char* szLine, size_t nSize) {
  unsigned nMajor = LOBYTE(LOWORD(dwVersion));
  unsigned nMinor = HIBYTE(LOWORD(dwVersion));
  unsigned nBuild = HIWORD(dwVersion);
  if (!(dwVersion & 0x80000000u))
    snprintf(szLine, nSize, "Microsoft Windows NT %u.%u (Build: %u)", nMajor,
             nMinor, nBuild);
  else if (nMajor >= 4)
    snprintf(szLine, nSize, "Microsoft Windows 98 %u.%u", nMajor, nMinor);
  else
    snprintf(szLine, nSize, "Microsoft Win32s %u.%u (Build: %u)", nMajor,
             nMinor, nBuild & 0x7FFFu);
}

// Copies into szValue (ABOUT_TEXT_SIZE bytes) the non-empty value of the
// version key szKey; returns 0 when there is none.
static int QueryVersionKey(void* pBlock, const char* szKey, char* szValue) {
  char szPath[VERSION_PATH_SIZE];
  char* pValue = NULL;
  UINT uLength = 0;
  snprintf(szPath, sizeof(szPath), "%s%s", STRING_TABLE_PATH, szKey);
  if (!VerQueryValueA(pBlock, szPath, (void**)&pValue, &uLength) ||
      pValue == NULL || uLength == 0 || pValue[0] == '\0')
    return 0;
  snprintf(szValue, ABOUT_TEXT_SIZE, "%s", pValue);
  return 1;
}

static void SetCaptionFromVersion(HWND hWnd, void* pBlock) {
  char szValue[ABOUT_TEXT_SIZE];
  char szCaption[CAPTION_SIZE];
  if (!QueryVersionKey(pBlock, "ProductName", szValue))
    szValue[0] = '\0';
  snprintf(szCaption, sizeof(szCaption), "%s%s", CAPTION_PREFIX, szValue);
  SetWindowTextA(hWnd, szCaption);
}

// Each key field holds the name of its version key and gets its value; a
// key without a value empties the field (the program has no string 35).
static void FillKeyFields(HWND hWnd, void* pBlock) {
  for (int nId : aKeyFieldIds) {
    char szKey[ABOUT_TEXT_SIZE];
    char szText[ABOUT_TEXT_SIZE];
    szKey[0] = '\0';
    GetDlgItemTextA(hWnd, nId, szKey, ABOUT_TEXT_SIZE);
    if (!QueryVersionKey(pBlock, szKey, szText))
      snprintf(szText, sizeof(szText), LoadResString(IDS_LASTERROR),
               (unsigned long)GetLastError());
    SetDlgItemTextA(hWnd, nId, szText);
  }
}

// Reads the program's version data; without it the caption and the key
// fields keep the template's texts.
static void ShowVersionValues(HWND hWnd) {
  char szModule[MODULE_PATH_SIZE];
  DWORD dwHandle = 0;
  szModule[0] = '\0';
  GetModuleFileNameA(NULL, szModule, MODULE_PATH_SIZE);
  szModule[MODULE_PATH_SIZE - 1] = '\0';
  DWORD dwSize = GetFileVersionInfoSizeA(szModule, &dwHandle);
  if (dwSize == 0)
    return;
  HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE, dwSize);
  if (hBlock == NULL)
    return;
  void* pBlock = GlobalLock(hBlock);
  if (pBlock != NULL && GetFileVersionInfoA(szModule, dwHandle, dwSize,
                                            pBlock)) {
    SetCaptionFromVersion(hWnd, pBlock);
    FillKeyFields(hWnd, pBlock);
  }
  GlobalUnlock(hBlock);
  GlobalFree(hBlock);
}

static INT_PTR OnAboutInit(HWND hWnd) {
  char szLine[OSVERSION_SIZE];
  ShowWindow(hWnd, SW_HIDE);
  CenterOnOwner(hWnd, GetWindow(hWnd, GW_OWNER));
  ShowVersionValues(hWnd);
  FormatWindowsVersion(GetVersion(), szLine, sizeof(szLine));
  SetDlgItemTextA(hWnd, IDC_ABOUT_OSVERSION, szLine);
  ShowWindow(hWnd, SW_SHOW);
  return 1;
}

INT_PTR CALLBACK AboutDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam) {
  (void)lParam;
  switch (uMsg) {
    case WM_INITDIALOG:
      return OnAboutInit(hWnd);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_ABOUT_OK || LOWORD(wParam) == IDCANCEL)
        EndDialog(hWnd, 1);
      return 1;
  }
  return 0;
}
