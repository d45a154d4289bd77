// The program-wide variables: the module, the one tray record, and the
// views of the logon window's record.
#include "common/guard_state.h"

HINSTANCE hInst;
GuardState* pParam;
GuardConfig* pCfg;
NOTIFYICONDATAA nidTray;
