// Placement of the guard's dialogs, shared by the windows of the shell,
// the session and the auxiliary windows.
#ifndef TOLVEK_PLACEMENT_H
#define TOLVEK_PLACEMENT_H

#include <windows.h>

// Centres hWnd on the whole screen, brings it to the top and shows it.
int CenterOnScreen(HWND hWnd);
// Centres hWnd over hOwner inside the work area; does not show it.
void CenterOnOwner(HWND hWnd, HWND hOwner);

#endif
