// The message catalogue: every box the guard shows but the warning.
#ifndef TOLVEK_MESSAGES_H
#define TOLVEK_MESSAGES_H

#include <windows.h>
#include "common/message_codes.h"

// Shows the box of nCode owned by hOwner and waits for it to be closed;
// shows nothing for 0, 15 and codes above the last.
void ShowMessage(HWND hOwner, unsigned nCode);
// The same with the code's value filled in (see FormatMessageText).
void ShowMessageWith(HWND hOwner, unsigned nCode, const char* szValue);

#endif
