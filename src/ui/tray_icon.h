// The guard's one icon in the notification area: its record, its two
// pictures and the blink.
#ifndef TOLVEK_TRAY_ICON_H
#define TOLVEK_TRAY_ICON_H

#include <windows.h>
#include "common/guard_state.h"

// Fills the tray record nidTray for the logon window hWnd.
void FillTrayRecord(HWND hWnd);
// Shows icon wIcon (IDI_GUARD or IDI_BLINK) in the record's place.
void SetTrayIcon(NOTIFYICONDATAA* pRecord, WORD wIcon);
// Shows the other picture than last time.
void BlinkTrayIcon(GuardState* pState);
// Once a user is logged on the tip tells the whole minutes left (below 0
// reads 0); changed only when the figure changes.
void ShowMinutesInTip(GuardState* pState, int nMinutes);
// The small (tray-sized) image of icon IDI_GUARD or IDI_BLINK.
HICON TrayIcon(WORD wIcon);

#endif
