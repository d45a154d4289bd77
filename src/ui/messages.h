// The message catalogue: every box the guard shows but the warning.
#ifndef TOLVEK_MESSAGES_H
#define TOLVEK_MESSAGES_H

#include <windows.h>
#include "common/message_codes.h"

// Text and caption of a code (Windows-1252), or null for 0, 15 and codes
// above 16.
const char* MessageText(unsigned nCode);
const char* MessageCaption(unsigned nCode);

// Shows the box of nCode owned by hOwner and waits for it to be closed;
// shows nothing for 0, 15 and codes above 16.
void ShowMessage(HWND hOwner, unsigned nCode);

#endif
