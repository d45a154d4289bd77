// The guard's clock held by a test: the moment the session rules are given
// is the test's own, set and moved on at will, never the system's.
#ifndef TOLVEK_TEST_CLOCK_H
#define TOLVEK_TEST_CLOCK_H

#include <stdint.h>
#include <time.h>
#include "session/session.h"

inline int32_t& TestNow() {
  static int32_t tNow;
  return tNow;
}

inline int32_t TestClock(void) { return TestNow(); }

inline GuardClock& SystemGuardClock() {
  static GuardClock pfnSystem = pfnGuardClock;
  return pfnSystem;
}

// From now on the guard reads the test's clock, which starts at noon of
// today and stays there until the test moves it: a test that moves it on
// by hours stays within the day whenever it runs.
inline void HoldGuardClock() {
  SystemGuardClock();
  time_t tNow = time(NULL);
  struct tm local = *localtime(&tNow);
  local.tm_hour = 12;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  TestNow() = (int32_t)mktime(&local);
  pfnGuardClock = TestClock;
}

// Back to the system's clock.
inline void ReleaseGuardClock() { pfnGuardClock = SystemGuardClock(); }

// The moment nSeconds after tFrom, for the next reading of the clock.
inline void ClockAt(int32_t tFrom, int nSeconds) { TestNow() = tFrom + nSeconds; }

#endif
