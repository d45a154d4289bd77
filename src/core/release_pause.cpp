// The pause after wrong universal passwords: its length and what is left.
#include "core/release_pause.h"

#define MS_PER_SECOND 1000

int ReleasePauseAfter(int nWrong) {
  if (nWrong < RELEASE_FREE_TRIES) return 0;
  // Doubled at each wrong try after the pause, so guessing costs more
  // and more while a supervisor who mistyped twice waits only a little.
  int nSeconds = RELEASE_FIRST_PAUSE_SECONDS;
  for (int n = RELEASE_FREE_TRIES; n < nWrong; n++) {
    if (nSeconds >= RELEASE_PAUSE_MAX_SECONDS / 2)
      return RELEASE_PAUSE_MAX_SECONDS;
    nSeconds *= 2;
  }
  return nSeconds;
}

int ReleasePauseLeft(const ReleaseStreak* pStreak, int64_t nNowMs) {
  int64_t nLeftMs = pStreak->nPauseEndMs - nNowMs;
  if (pStreak->nWrong < RELEASE_FREE_TRIES || nLeftMs <= 0) return 0;
  return (int)((nLeftMs + MS_PER_SECOND - 1) / MS_PER_SECOND);
}

int RecordReleaseTry(ReleaseStreak* pStreak, int bRight, int64_t nNowMs) {
  if (bRight) {
    pStreak->nWrong = 0;
    pStreak->nPauseEndMs = 0;
    return 0;
  }
  if (pStreak->nWrong < INT32_MAX) pStreak->nWrong++;  // never wraps
  int nSeconds = ReleasePauseAfter(pStreak->nWrong);
  if (nSeconds > 0)
    pStreak->nPauseEndMs = nNowMs + (int64_t)nSeconds * MS_PER_SECOND;
  return nSeconds;
}
