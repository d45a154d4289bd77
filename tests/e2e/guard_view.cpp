// The guard's windows seen from the driver's process: which dialogs are
// open, what kind each is, and the texts they show.
#include "e2e/e2e.h"

#include <commctrl.h>
#include <stdio.h>
#include <tlhelp32.h>
#include "resource.h"

// GetClassNameA cuts a longer name to fit. The longest class compared here has 25 characters, so a
// cut name of 31 cannot match by mistake.
#define CLASS_SIZE 32
#define TEXT_SIZE 1024
// Bounds each text request, so a guard that stops answering cannot hold up the driver for good.
#define GETTEXT_TIMEOUT_MS 2000
#define HEX_SIZE 8

// Indexed by WindowKind, so the order must follow that enum.
static const char* const aszKindNames[] = {"none", "logon", "supervisor", "about",
                                            "countdown", "box"};

const char* KindName(int nKind) { return aszKindNames[nKind]; }

int KindFromName(const std::string& sName) {
  // Starts after "none", so that word and an unknown one both give WK_NONE.
  for (int i = WK_LOGON; i <= WK_BOX; i++)
    if (sName == aszKindNames[i]) return i;
  return WK_NONE;
}

// Carries the arguments through EnumWindows' single LPARAM. The list belongs to GuardDialogs and
// outlives the search, because EnumWindows returns only when the last callback has.
struct DialogSearch {
  DWORD nPid;
  bool bAll;
  std::vector<HWND>* pList;
};

static BOOL CALLBACK CollectGuardDialog(HWND hWnd, LPARAM lParam) {
  DialogSearch* pSearch = (DialogSearch*)lParam;
  DWORD nPid = 0;
  GetWindowThreadProcessId(hWnd, &nPid);
  if (nPid != pSearch->nPid) return TRUE;
  char szClass[CLASS_SIZE] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  // The system's dialog class, which message boxes use too, so boxes are collected along with the
  // guard's own dialogs.
  if (lstrcmpA(szClass, "#32770") != 0) return TRUE;
  if (pSearch->bAll || IsWindowVisible(hWnd)) pSearch->pList->push_back(hWnd);
  return TRUE;
}

std::vector<HWND> GuardDialogs(DWORD nPid, bool bAll) {
  std::vector<HWND> list;
  DialogSearch search = {nPid, bAll, &list};
  EnumWindows(CollectGuardDialog, (LPARAM)&search);
  return list;
}

// Each of the guard's windows is known by controls that only it has.
int ClassifyDialog(HWND hDlg) {
  if (GetDlgItem(hDlg, IDC_LOGON_NAME) && GetDlgItem(hDlg, IDC_LOGON_ENTER))
    return WK_LOGON;
  if (GetDlgItem(hDlg, IDC_SUP_PASSWORD) && GetDlgItem(hDlg, IDC_SUP_VALIDATE))
    return WK_SUPERVISOR;
  if (GetDlgItem(hDlg, IDC_ABOUT_OK) && GetDlgItem(hDlg, IDC_ABOUT_OSVERSION))
    return WK_ABOUT;
  if (GetDlgItem(hDlg, IDC_CD_MESSAGE) && GetDlgItem(hDlg, IDC_CD_SECONDS))
    return WK_COUNTDOWN;
  // Whatever lacks those pairs counts as a box. That includes a dialog destroyed since it was
  // listed, as GetDlgItem then finds nothing.
  return WK_BOX;
}

HWND FindKind(DWORD nPid, int nKind, bool bAll) {
  for (HWND hDlg : GuardDialogs(nPid, bAll))
    if (ClassifyDialog(hDlg) == nKind) return hDlg;
  return NULL;
}

bool ReadControlText(HWND hWnd, std::string* psText) {
  char szText[TEXT_SIZE] = "";
  DWORD_PTR nResult = 0;
  // Cleared before anything can fail, so a false result always comes with an empty text.
  psText->clear();
  if (!hWnd) return false;
  // GetWindowText does not fetch a control's text from another process; for WM_GETTEXT the system
  // carries the buffer across.
  if (!SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof szText, (LPARAM)szText,
                           SMTO_ABORTIFHUNG, GETTEXT_TIMEOUT_MS, &nResult))
    return false;
  szText[sizeof szText - 1] = '\0';
  *psText = szText;
  return true;
}

// A missing control gives a visible marker, but a failed read gives "", the same as an empty
// control. Use ReadControlText where that difference matters.
std::string ControlText(HWND hWnd) {
  std::string s;
  if (!hWnd) return "<no control>";
  ReadControlText(hWnd, &s);
  return s;
}

std::string CaptionText(HWND hWnd) { return ControlText(hWnd); }

struct StaticSearch {
  std::string sText;
};

static BOOL CALLBACK FindBoxStatic(HWND hChild, LPARAM lParam) {
  char szClass[CLASS_SIZE] = "";
  GetClassNameA(hChild, szClass, sizeof szClass);
  if (lstrcmpiA(szClass, "Static") != 0) return TRUE;
  // The static's type is a number under a mask, not a single bit, so it is compared whole. This
  // skips a message box's icon, which is a Static like its text.
  if ((GetWindowLongA(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
  std::string s = ControlText(hChild);
  if (s.empty()) return TRUE;
  ((StaticSearch*)lParam)->sText = s;
  return FALSE;
}

std::string BoxText(HWND hBox) {
  StaticSearch search;
  EnumChildWindows(hBox, FindBoxStatic, (LPARAM)&search);
  return search.sText;
}

std::string Escaped(const std::string& sBytes) {
  std::string s;
  // Unsigned, because a negative char would be widened with its sign: 0xE9 must give \xe9, not
  // \xffffffe9. The backslash is escaped as well, so the output can be read only one way.
  for (unsigned char c : sBytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      s += (char)c;
    } else {
      char szHex[HEX_SIZE];
      snprintf(szHex, sizeof szHex, "\\x%02x", c);
      s += szHex;
    }
  }
  return s;
}

std::string DescribeScreen(DWORD nPid) {
  std::vector<HWND> list = GuardDialogs(nPid, false);
  if (list.empty()) return "no window of the guard showing";
  std::string s = "showing:";
  for (HWND hDlg : list) {
    int nKind = ClassifyDialog(hDlg);
    s += std::string(" [") + KindName(nKind) + " \"" + Escaped(CaptionText(hDlg)) + "\"";
    if (nKind == WK_BOX) s += " \"" + Escaped(BoxText(hDlg)) + "\"";
    s += "]";
  }
  return s;
}

// ---- The tray icon, as Wine's own tray shows it without a desktop ----

#define TRAY_CLASS "__winex11_standalone_tray"
#define TRAY_ICON_CLASS "__winex11_tray_icon"
// The blink picture's eyeball is red; the normal one has no red at all.
#define RED_MIN 180
#define OTHER_MAX 90

static BOOL CALLBACK FindTrayIconChild(HWND hWnd, LPARAM lParam) {
  char szClass[CLASS_SIZE] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  if (lstrcmpA(szClass, TRAY_ICON_CLASS) != 0 || !IsWindowVisible(hWnd)) return TRUE;
  *(HWND*)lParam = hWnd;
  return FALSE;
}

static BOOL CALLBACK FindTray(HWND hWnd, LPARAM lParam) {
  char szClass[CLASS_SIZE] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  if (lstrcmpA(szClass, TRAY_CLASS) == 0) EnumChildWindows(hWnd, FindTrayIconChild, lParam);
  // Goes on to the next top-level window until an icon has been stored, so a tray without a
  // visible icon does not end the search. TrayIconWindow must therefore start from NULL.
  return *(HWND*)lParam == NULL;
}

HWND TrayIconWindow() {
  HWND hIcon = NULL;
  EnumWindows(FindTray, (LPARAM)&hIcon);
  return hIcon;
}

int TrayIconRedPixels(HWND hIcon) {
  RECT r;
  if (!GetWindowRect(hIcon, &r)) return 0;
  int nWidth = r.right - r.left, nHeight = r.bottom - r.top;
  HDC hScreen = GetDC(NULL);
  HDC hMem = CreateCompatibleDC(hScreen);
  // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would lose the red.
  HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, nWidth, nHeight);
  HGDIOBJ hOld = SelectObject(hMem, hBitmap);
  // Copies the screen itself, so a window lying over the icon is what gets counted. The pixels are
  // then read from one picture, not from a screen that may change meanwhile.
  BitBlt(hMem, 0, 0, nWidth, nHeight, hScreen, r.left, r.top, SRCCOPY);
  int nRed = 0;
  for (int y = 0; y < nHeight; y++)
    for (int x = 0; x < nWidth; x++) {
      COLORREF c = GetPixel(hMem, x, y);
      // Red must be strong and the others weak: (200, 40, 40) counts, white does not.
      if (GetRValue(c) >= RED_MIN && GetGValue(c) <= OTHER_MAX && GetBValue(c) <= OTHER_MAX) nRed++;
    }
  // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
  SelectObject(hMem, hOld);
  DeleteObject(hBitmap);
  DeleteDC(hMem);
  ReleaseDC(NULL, hScreen);
  return nRed;
}

// ---- The tray icon's tip ----

// Wine's tray gives each icon window a tooltip (a top-level window of the
// tray's process, owned by the icon window's top-level parent) with one
// tool, TTF_IDISHWND, for the icon window itself. TTM_GETTEXTW takes
// pointers of the tooltip's own process: the record and the text are
// placed there. The tooltip copies up to INFOTIPSIZE characters whatever
// the size it is told.
#define TIP_CLASS "tooltips_class32"
// Must not be less than INFOTIPSIZE, 1024, or the tooltip could write past the end of awText.
#define TIP_CHARS 1024
#define TIP_TIMEOUT_MS 2000
#define TIP_NOT_FOUND 0xFFFF  // left in the text when no tool matched
#define TIP_BYTES_SIZE (TIP_CHARS * 2)

// Request and answer in one block, copied whole in both directions.
struct RemoteTip {
  TTTOOLINFOW ti;
  WCHAR awText[TIP_CHARS];
};

struct TipSearch {
  DWORD nPid;
  std::vector<HWND> list;
};

static BOOL CALLBACK CollectTooltip(HWND hWnd, LPARAM lParam) {
  TipSearch* pSearch = (TipSearch*)lParam;
  DWORD nPid = 0;
  GetWindowThreadProcessId(hWnd, &nPid);
  char szClass[CLASS_SIZE] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  // Visibility is not asked for, since a tooltip is normally hidden until the pointer rests on its
  // tool.
  if (nPid == pSearch->nPid && lstrcmpiA(szClass, TIP_CLASS) == 0) pSearch->list.push_back(hWnd);
  return TRUE;
}

// Asks one tooltip for the icon's tool text; false when it has no such
// tool or does not answer.
static bool AskTooltip(HANDLE hProcess, RemoteTip* pRemote, HWND hTip, HWND hIcon,
                       std::wstring* pwText) {
  RemoteTip local;
  ZeroMemory(&local, sizeof local);
  local.ti.cbSize = sizeof local.ti;
  local.ti.uFlags = TTF_IDISHWND;
  local.ti.hwnd = hIcon;
  local.ti.uId = (UINT_PTR)hIcon;
  // An address in the tray's process. Taking it from pRemote only computes an offset; nothing is
  // read through the pointer here.
  local.ti.lpszText = pRemote->awText;
  // Tells a tool with an empty tip from no tool at all: an empty tip overwrites the mark with a
  // terminator. The whole record is written again for each tooltip, which renews the mark.
  local.awText[0] = TIP_NOT_FOUND;
  SIZE_T nDone = 0;
  if (!WriteProcessMemory(hProcess, pRemote, &local, sizeof local, &nDone)) return false;
  DWORD_PTR nResult = 0;
  if (!SendMessageTimeoutW(hTip, TTM_GETTEXTW, TIP_CHARS, (LPARAM)pRemote, SMTO_ABORTIFHUNG,
                           TIP_TIMEOUT_MS, &nResult))
    return false;
  if (!ReadProcessMemory(hProcess, pRemote, &local, sizeof local, &nDone)) return false;
  if (local.awText[0] == TIP_NOT_FOUND) return false;
  local.awText[TIP_CHARS - 1] = L'\0';
  *pwText = local.awText;
  return true;
}

static std::string Cp1252(const std::wstring& w) {
  char szBytes[TIP_BYTES_SIZE] = "";
  // Characters outside Windows-1252 become the default character instead of a look-alike, so a
  // wrong tip cannot pass for the right one. The length excludes the terminator, so the result is
  // built from n; an empty tip gives 0.
  int n = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, w.c_str(), (int)w.size(), szBytes,
                              sizeof szBytes - 1, NULL, NULL);
  return std::string(szBytes, n > 0 ? n : 0);
}

bool TrayTipText(HWND hIcon, std::string* psTip, std::string* psError) {
  TipSearch search;
  search.nPid = 0;
  GetWindowThreadProcessId(hIcon, &search.nPid);
  EnumWindows(CollectTooltip, (LPARAM)&search);
  std::string sPid = std::to_string(search.nPid);
  if (search.list.empty()) {
    *psError = "the tray's process " + sPid + " has no " TIP_CLASS " window";
    return false;
  }
  // Allocating and freeing need PROCESS_VM_OPERATION, and the copies need the read and write
  // rights.
  HANDLE hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
                                FALSE, search.nPid);
  if (!hProcess) {
    *psError = "cannot open the tray's process " + sPid + " (error " +
               std::to_string(GetLastError()) + ")";
    return false;
  }
  RemoteTip* pRemote = (RemoteTip*)VirtualAllocEx(hProcess, NULL, sizeof(RemoteTip),
                                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  bool bFound = false;
  std::wstring wText;
  // One remote block serves each tooltip in turn until one knows the icon. A failed allocation
  // skips the loop and gets its own error below.
  for (size_t i = 0; pRemote && !bFound && i < search.list.size(); i++)
    bFound = AskTooltip(hProcess, pRemote, search.list[i], hIcon, &wText);
  // MEM_RELEASE requires a size of 0 and frees the whole block. It needs the process handle, so it
  // comes before CloseHandle.
  if (pRemote) VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
  CloseHandle(hProcess);
  if (!pRemote) *psError = "cannot place the request in the tray's process " + sPid;
  else if (!bFound)
    *psError = "none of the " + std::to_string(search.list.size()) + " " TIP_CLASS
               " windows of the tray's process " + sPid + " has a tool for the icon window";
  else *psTip = Cp1252(wText);
  return bFound;
}

// ---- Modules ----

bool LoadedModule(DWORD nPid, const std::string& sName, std::string* psPath) {
  HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, nPid);
  if (hSnap == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32 me = {};
  // Module32First fails unless the size is set beforehand.
  me.dwSize = sizeof me;
  bool bFound = Module32First(hSnap, &me) != 0;
  // bFound turns false when the list runs out, so after the loop it tells a match from the end,
  // and me holds the match.
  while (bFound && lstrcmpiA(me.szModule, sName.c_str()) != 0)
    bFound = Module32Next(hSnap, &me) != 0;
  CloseHandle(hSnap);
  if (!bFound) return false;
  *psPath = me.szExePath;
  return true;
}
