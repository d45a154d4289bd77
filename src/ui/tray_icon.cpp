// The tray icon: the record in its first, 88-byte layout, the two small
// pictures, and the blink that the logon wait and the warning show.
#include "ui/tray_icon.h"

#include <stdio.h>
#include <string.h>
#include "resource.h"

// The first tray record layout ends with a 64-character tip; the shell
// reads no further than the size we announce.
#define TRAY_TIP_SIZE 64
#define TRAY_TIP "Gardien TOLVEK"
#define TRAY_TIP_MINUTES TRAY_TIP " - %d min"
#define TRAY_FLAGS (NIF_MESSAGE | NIF_ICON | NIF_TIP)

static_assert(NOTIFYICONDATAA_V1_SIZE == TRAY_RECORD_SIZE,
              "the tray record is announced in its first layout");
static_assert(TRAY_FLAGS == 7, "message, icon and tip");

// The tray draws small icons: the group's own small image, loaded once per
// icon. Not shared: the shared cache would hand back the 32x32 image that
// the dialogs' icons loaded first.
HICON TrayIcon(WORD wIcon) {
  static HICON ahIcons[2];
  HICON* phIcon = &ahIcons[wIcon == IDI_BLINK ? 1 : 0];
  if (*phIcon == NULL)
    *phIcon = (HICON)LoadImageA(hInst, MAKEINTRESOURCEA(wIcon), IMAGE_ICON,
                                GetSystemMetrics(SM_CXSMICON),
                                GetSystemMetrics(SM_CYSMICON), 0);
  return *phIcon;
}

void FillTrayRecord(HWND hWnd) {
  memset(&nidTray, 0, sizeof nidTray);
  nidTray.cbSize = TRAY_RECORD_SIZE;
  nidTray.hWnd = hWnd;
  nidTray.uID = IDI_GUARD;
  nidTray.uFlags = TRAY_FLAGS;
  nidTray.uCallbackMessage = WM_TRAYNOTIFY;
  nidTray.hIcon = TrayIcon(IDI_GUARD);
  strncpy(nidTray.szTip, TRAY_TIP, TRAY_TIP_SIZE - 1);
  nidTray.szTip[TRAY_TIP_SIZE - 1] = '\0';
}

void SetTrayIcon(NOTIFYICONDATAA* pRecord, WORD wIcon) {
  pRecord->hIcon = TrayIcon(wIcon);
  Shell_NotifyIconA(NIM_MODIFY, pRecord);
}

void BlinkTrayIcon(GuardState* pState) {
  SetTrayIcon(pState->pNotifyIcon, pState->bBlink ? IDI_BLINK : IDI_GUARD);
  pState->bBlink = pState->bBlink ? 0 : 1;
}

void ShowMinutesInTip(GuardState* pState, int nMinutes) {
  if (nMinutes < 0) nMinutes = 0;
  if (pState->bTipMinutes && pState->nTipMinutes == nMinutes) return;
  pState->bTipMinutes = 1;
  pState->nTipMinutes = nMinutes;
  snprintf(pState->pNotifyIcon->szTip, TRAY_TIP_SIZE, TRAY_TIP_MINUTES,
           nMinutes);
  Shell_NotifyIconA(NIM_MODIFY, pState->pNotifyIcon);
}
