// The test programs' end of the pipe \\.\pipe\TOLVEK, and how the driver
// speaks through the stand-in window: one frame in a WM_COPYDATA, its
// answer sent back the same way.
#ifndef TOLVEK_TEST_PIPE_LINK_H
#define TOLVEK_TEST_PIPE_LINK_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include "protocol/pipe_protocol.h"

#define STAND_IN_CLASS "TolvekStandIn"
#define STAND_IN_TITLE "TOLVEK"
#define STAND_IN_EXE "stand_in.exe"
// dwData of the WM_COPYDATA messages; wParam is the sender's window.
#define RELAY_FRAME 0x544B0001   // to the stand-in: a frame for the service
#define RELAY_ANSWER 0x544B0002  // back: the service's answer, empty when none
#define RELAY_DEAF 0x544B0003    // to the stand-in: ignore the end from now on
#define RELAY_TIMEOUT_MS 5000

// Opens the pipe in message mode, trying again until nWaitMs have passed:
// the handle, or INVALID_HANDLE_VALUE.
HANDLE OpenServicePipe(DWORD nWaitMs);
// Sends nLen bytes as one message and reads the answer into pOut: its
// length, or -1 when the pipe failed.
int PipeRoundTrip(HANDLE hPipe, const uint8_t* pIn, size_t nLen,
                  uint8_t* pOut, size_t nOutSize);
// A message encoded, sent, and the answer decoded: ProtoDecode's result,
// or -1 when the pipe failed.
int PipeAsk(HANDLE hPipe, const PipeMessage* pRequest, PipeMessage* pAnswer);
// The frame of a message (for the relay), its length in *pLen.
int EncodeFrame(const PipeMessage* pMsg, uint8_t* pBuf, size_t* pLen);

#endif
