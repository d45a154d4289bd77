// The pause after wrong universal passwords: a few may be typed in a row,
// then each wrong one makes the next wait longer. Pure functions: the
// moment, on a clock that only goes forward, is passed in.
#ifndef TOLVEK_CORE_RELEASE_PAUSE_H
#define TOLVEK_CORE_RELEASE_PAUSE_H

#include <stdint.h>

#define RELEASE_FREE_TRIES 3            // wrong ones in a row before a pause
#define RELEASE_FIRST_PAUSE_SECONDS 30  // the pause the last free try starts
#define RELEASE_PAUSE_MAX_SECONDS 960   // the pause never grows past this

// Where the wrong tries stand: kept by whoever reads the tries, zero-filled
// at first.
struct ReleaseStreak {
  int nWrong;           // wrong universal passwords in a row
  int64_t nPauseEndMs;  // when the pause ends; none once the clock is past it
};

// The pause, in seconds, that the nWrong-th wrong password in a row starts:
// 0 before RELEASE_FREE_TRIES, then 30, 60, 120... up to the cap.
int ReleasePauseAfter(int nWrong);

// Seconds to wait at nNowMs before a try may be read, rounded up so that
// a pause never reads 0 before it is over; 0 when the try is read.
int ReleasePauseLeft(const ReleaseStreak* pStreak, int64_t nNowMs);

// Records a try that was read at nNowMs: a right one ends the streak, a
// wrong one lengthens it and may start a pause. Returns the seconds of the
// pause it started, 0 for none.
int RecordReleaseTry(ReleaseStreak* pStreak, int bRight, int64_t nNowMs);

#endif
