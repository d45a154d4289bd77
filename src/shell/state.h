// The guard's shared state: the session record, its timer record, the
// program-wide variables and the logon window's private messages.
#ifndef TOLVEK_STATE_H
#define TOLVEK_STATE_H

#include <windows.h>
#include <shellapi.h>
#include <stdint.h>
#include "config/config.h"

#define STATE_TEXT_SIZE 255     // typed name and password, 254 characters
#define TICK_TIMER_ID 1         // the session timer's one fixed identifier
#define TICK_PERIOD_MS 1000
#define TRAY_RECORD_SIZE 88     // the tray record's first layout

#define WM_TRAYNOTIFY (WM_USER + 100)    // 1124, the tray icon's callback
#define WM_RELEASEGUARD (WM_USER + 101)  // 1125, from the supervisor window

struct ShutdownNotice;

struct TickTimer {
  uint32_t nTimerResult;  // what SetTimer returned
  uint32_t nTimerId;      // always TICK_TIMER_ID
};

struct GuardState {
  HWND hWnd;                       // the logon window
  NOTIFYICONDATAA* pNotifyIcon;    // always &nidTray
  char szUserName[STATE_TEXT_SIZE];
  char szPassword[STATE_TEXT_SIZE];
  int32_t nAttempts;
  int32_t bReleased;
  uint8_t bLoggedOn;
  int16_t nUser;
  TickTimer* pTimer;
  int32_t tLogon;                  // calendar time of the logon
  double dElapsed;                 // seconds since tLogon, as of the last tick
  uint8_t bSupervisorOpen;
  ShutdownNotice* pNotice;
  GuardConfig* pConfig;            // the same record as pCfg
};

extern HINSTANCE hInst;
extern GuardState* pParam;
extern GuardConfig* pCfg;
extern NOTIFYICONDATAA nidTray;
extern int bWarned;
extern uint8_t bBlink;
extern uint32_t nLogonTicks;

// Creates and loads the configuration, resets the counters and starts the
// session timer; after a failure it has shown the box and returns null.
GuardConfig* CreateConfig(GuardState* pState);
// Starts the one-second window timer on the state's window; returns 1.
int StartTickTimer(GuardState* pState);

#endif
