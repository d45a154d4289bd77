// The supervisor release window, the about window and the shutdown
// countdown.
#ifndef TOLVEK_AUX_WINDOWS_H
#define TOLVEK_AUX_WINDOWS_H

#include <windows.h>

#define ABOUT_TEXT_SIZE 256      // texts read and set, cut to 255
#define RESSTRING_SIZE 260
#define SUP_PASSWORD_SIZE 255
#define COUNTDOWN_TIMER_ID 0
// What the supervisor window ends with: closed, or the universal password
// typed into it.
#define SUPERVISOR_CLOSED 1
#define SUPERVISOR_RELEASED 2

INT_PTR CALLBACK SupervisorDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                   LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam);
INT_PTR CALLBACK CountdownDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                  LPARAM lParam);
// Ends the countdown at once if it shows; its owner then goes on with the
// end.
void CloseCountdown(void);
// The about window's Windows version line for the 32-bit value that
// GetVersion returns, into szLine (nSize bytes).
void FormatWindowsVersion(DWORD dwVersion, char* szLine, size_t nSize);
// String resource nId of the program's own module (empty when it has no
// such string), in a shared buffer that the next call overwrites.
char* LoadResString(UINT nId);

#endif
