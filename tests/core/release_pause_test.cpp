// The pause after wrong universal passwords, as tables of tries at given
// moments: when it starts, how it grows, what is left, what ends it.
#include <gtest/gtest.h>
#include <stdint.h>

#include "core/release_pause.h"

namespace {

TEST(ReleasePause, LengthByWrongTriesInARow) {
  const struct {
    int nWrong, nSeconds;
  } rows[] = {
      {0, 0},   {1, 0},   {2, 0},   {3, 30},   {4, 60},   {5, 120},
      {6, 240}, {7, 480}, {8, 960}, {9, 960}, {1000, 960}, {INT32_MAX, 960},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nWrong);
    EXPECT_EQ(row.nSeconds, ReleasePauseAfter(row.nWrong));
  }
}

// One try at a moment: paused (refused unread), or read right or wrong.
enum Try { WRONG, RIGHT, ASK };
struct Step {
  int64_t nAtMs;
  Try nTry;
  int nExpect;  // ASK: seconds left; WRONG, RIGHT: the pause started
};

void RunSteps(const char* szLabel, const Step* pSteps, size_t nSteps) {
  SCOPED_TRACE(szLabel);
  ReleaseStreak streak = {};
  for (size_t i = 0; i < nSteps; i++) {
    const Step& step = pSteps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << " at " << step.nAtMs);
    if (step.nTry == ASK) {
      EXPECT_EQ(step.nExpect, ReleasePauseLeft(&streak, step.nAtMs));
    } else {
      // A try is read only when no pause is left, as the service does.
      ASSERT_EQ(0, ReleasePauseLeft(&streak, step.nAtMs));
      EXPECT_EQ(step.nExpect,
                RecordReleaseTry(&streak, step.nTry == RIGHT, step.nAtMs));
    }
  }
}

TEST(ReleasePause, Streaks) {
  // Two wrong tries cost nothing; the third starts 30 s, rounded up.
  const Step threeWrong[] = {
      {0, ASK, 0},         {1000, WRONG, 0},    {2000, WRONG, 0},
      {2500, ASK, 0},      {3000, WRONG, 30},   {3000, ASK, 30},
      {3001, ASK, 30},     {32000, ASK, 1},     {32999, ASK, 1},
      {33000, ASK, 0},     {33000, WRONG, 60},  {92999, ASK, 1},
      {93000, WRONG, 120}, {213000, ASK, 0},
  };
  RunSteps("three wrong, then doubling", threeWrong,
           sizeof threeWrong / sizeof threeWrong[0]);
  // A right one ends the streak: three more wrong ones before a pause.
  const Step rightClears[] = {
      {0, WRONG, 0},     {1, WRONG, 0},     {2, RIGHT, 0},
      {3, WRONG, 0},     {4, WRONG, 0},     {5, ASK, 0},
      {6, WRONG, 30},    {30006, RIGHT, 0}, {30007, ASK, 0},
      {30008, WRONG, 0},
  };
  RunSteps("a right try clears", rightClears,
           sizeof rightClears / sizeof rightClears[0]);
  // The clock is the caller's: moments far from 0, negative ones too.
  const Step farClock[] = {
      {-5000, WRONG, 0},
      {-4000, WRONG, 0},
      {-3000, WRONG, 30},
      {-2000, ASK, 29},
      {27000, ASK, 0},
      {INT64_C(1) << 40, WRONG, 60},
      {(INT64_C(1) << 40) + 59001, ASK, 1},
  };
  RunSteps("any clock", farClock, sizeof farClock / sizeof farClock[0]);
}

}  // namespace
