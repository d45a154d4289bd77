// How the guard ends, as the rules decide it and the logon window carries
// it out. Portable, so the rules can fill it.
#ifndef TOLVEK_END_OUTCOME_H
#define TOLVEK_END_OUTCOME_H

struct EndOutcome {
  int bShutdown;      // Windows is asked to shut down
  int nForceSeconds;  // then, that long after, forced; 0 never
};

#endif
