// What every subsystem of the guard shares: the session record with its
// timer and shutdown notice records, the program-wide variables and the
// logon window's private messages. Includes no subsystem's header.
#ifndef TOLVEK_GUARD_STATE_H
#define TOLVEK_GUARD_STATE_H

#include <windows.h>
#include <shellapi.h>
#include <stdint.h>
#include "common/end_outcome.h"

#define STATE_TEXT_SIZE 255     // typed name and password, 254 characters
#define TICK_TIMER_ID 1         // the session timer's one fixed identifier
#define TRAY_RECORD_SIZE 88     // the tray record's first layout
#define NOTICE_TEXT_SIZE 255
#define NOTICE_LABEL_SIZE 256
#define STATE_DATE_SIZE 16      // the logon's date, as the accounts store it

#define WM_TRAYNOTIFY (WM_USER + 100)    // 1124, the tray icon's callback
#define WM_RELEASEGUARD (WM_USER + 101)  // 1125, never obeyed: see the window

struct GuardConfig;  // the configuration's own folder defines it
struct PipeLink;     // the client's folder defines it

struct TickTimer {
  uint32_t nTimerResult;  // what SetTimer returned
  uint32_t nTimerId;      // always TICK_TIMER_ID
};

// The texts and length of the shutdown countdown.
struct ShutdownNotice {
  char szTitle[NOTICE_TEXT_SIZE];
  char szMessage[NOTICE_TEXT_SIZE];
  char szLabel[NOTICE_LABEL_SIZE];
  uint16_t wEndTimeMs;
};

// Where the end of the guard stands: the countdown is modal, so a close or
// a release can arrive while it shows; they only cut it short.
enum { END_RUNNING, END_COUNTDOWN, END_DONE };

// The guard's one record, owned by the logon window: created with it,
// reached from it, freed when it is destroyed. pNotifyIcon and pConfig
// point at what the globals nidTray and pCfg hold: a window given only the
// state (the supervisor's) reaches them this way.
struct GuardState {
  HWND hWnd;                       // the logon window
  NOTIFYICONDATAA* pNotifyIcon;    // always &nidTray
  char szUserName[STATE_TEXT_SIZE];
  char szPassword[STATE_TEXT_SIZE];
  int32_t nAttempts;
  int32_t bReleased;               // released by the universal password
  uint8_t bLoggedOn;
  int16_t nUser;
  TickTimer* pTimer;
  int32_t tLogon;                  // calendar time of the logon
  double dElapsed;                 // seconds since tLogon, as of the last tick
  uint8_t bSupervisorOpen;
  ShutdownNotice* pNotice;
  GuardConfig* pConfig;            // the same record as pCfg
  // The run's own values, which live and die with the window.
  uint32_t nLogonTicks;            // ticks counted while nobody logs on
  int bWarned;                     // the warning has been shown
  uint8_t bBlink;                  // the next blink shows the blink icon
  int nEndPhase;                   // END_RUNNING, END_COUNTDOWN, END_DONE
  EndOutcome end;                  // decided when the end begins
  EndOutcome* pHandOver;           // where the program wants it, or null
  int bTipMinutes;                 // the tray tip shows the minutes left
  int nTipMinutes;                 // the figure it shows
  // The admitted session as the rules planned it at the logon.
  double dLimitSeconds;            // how long it may last
  int nUsedAtLogon;                // the day's minutes used before it
  char szLogonDate[STATE_DATE_SIZE];
  int nNextStart;                  // a refusal outside the hours: the next
                                   // period's start minute
  int nRecordedMinutes;            // the day's time: the last figure tried
  // Protected mode: the service decides and the window shows its answers
  // (null in the portable guard, whose own rules decide).
  PipeLink* pLink;
  int nServiceMinutes;             // its last minutes left, -1 before a logon
};

// Views of the window's record, for the interfaces that name them; null
// before the window creates it and again once the window is destroyed.
extern HINSTANCE hInst;
extern GuardState* pParam;
extern GuardConfig* pCfg;
extern NOTIFYICONDATAA nidTray;

#endif
