// Starting the guard state: the configuration created and loaded when the
// logon window initialises, and the one-second session timer.
#ifndef TOLVEK_STATE_H
#define TOLVEK_STATE_H

#include "common/guard_state.h"
#include "config/config.h"

#define TICK_PERIOD_MS 1000

// Creates and loads the configuration, resets the counters and starts the
// session timer; after a failure it has shown the box and returns null.
GuardConfig* CreateConfig(GuardState* pState);
// Starts the one-second window timer on the state's window; returns 1.
int StartTickTimer(GuardState* pState);

#endif
