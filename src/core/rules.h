// The guard's decisions as pure functions: the moment, the settings and
// the accounts come in, a verdict goes out. No clock, no file, no window:
// the guard and the tests ask them with any moment.
#ifndef TOLVEK_RULES_H
#define TOLVEK_RULES_H

#include <stdint.h>
#include "common/end_outcome.h"
#include "config/config.h"
#include "config/local_date.h"

#define SECONDS_PER_MINUTE 60

typedef uint16_t TickVerdict;
enum {
  TICK_IDLE = 0,
  TICK_LOGON_EXPIRED = 1,
  TICK_BLINK = 2,
  TICK_WARN = 3,
  TICK_TIME_UP = 4
};

// What one logon attempt comes to.
struct LogonVerdict {
  int nCode;      // MSG_OK, MSG_REFUSED, MSG_TIME_SPENT, MSG_TOO_MANY_TESTS,
                  // or in the day's time MSG_NEXT_HOURS, MSG_NO_MORE_HOURS
  int nUser;      // the matched account, -1 when none
  int bCounted;   // the attempt counts: nAttempts goes up by one
  int bReleased;  // the universal password was typed
  int bNewDay;    // a new day for the account: its minutes back to 0
  double dLimitSeconds;  // accepted: how long the session may last
  int nUsedToday;        // accepted: the day's minutes used before it
  int nNextStart;        // MSG_NEXT_HOURS: the next period's start minute
};

// Index of the first account of the typed name when the password is its
// own, else -1; the universal password matches nobody and sets
// *pbUniversal.
int MatchAccount(const GuardConfig* pConfig, const char* szName,
                 const char* szPassword, int* pbUniversal);

// One attempt against the accounts as loaded, at the local moment pNow,
// with the attempts counted so far. By default a session may last the
// whole "TimeAllowed"; in the day's time, what is left of the day's budget
// within the allowed hours.
void JudgeLogon(const GuardConfig* pConfig, const char* szName,
                const char* szPassword, const LocalMoment* pNow,
                int32_t nAttempts, LogonVerdict* pVerdict);

// Seconds from tLogon to tNow, as a signed 32-bit difference.
double ElapsedSeconds(int32_t tLogon, int32_t tNow);

// A logged-on tick: the session may last dLimitSeconds, the warning comes
// nWarning minutes before its end. Strict: the last second still belongs to
// the user.
TickVerdict JudgeSessionTick(double dLimitSeconds, int16_t nWarning,
                             double dElapsed);

// A tick of the logon wait, given the ticks counted before it.
TickVerdict JudgeLogonWait(uint32_t nTicksBefore, uint16_t nTimeForLog);

// Whole minutes of a session of dElapsed seconds, as they are recorded.
int MinutesToRecord(double dElapsed);

// Whole minutes left of dLimitSeconds after dElapsed, each step truncated
// toward zero, so that a deficit under a minute reads 0.
int MinutesLeft(double dLimitSeconds, double dElapsed);

// Decided once, when the end begins: a state and a configuration present
// and no release give the shutdown, forced after nForceTime seconds.
void DecideEnd(int bHaveState, int bHaveConfig, int bReleased,
               uint16_t nForceTime, EndOutcome* pOutcome);

// A release while the countdown shows: the ordinary request decided at the
// start still comes, but a release never forces anything.
void ReleaseDuringEnd(EndOutcome* pOutcome);

#endif
