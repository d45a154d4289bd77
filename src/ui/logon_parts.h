// What the logon window's two halves share: the portable guard's, whose own
// rules decide (logon_window.cpp), and protected mode's, in which the
// service decides and the window shows its answers (logon_service.cpp).
#ifndef TOLVEK_LOGON_PARTS_H
#define TOLVEK_LOGON_PARTS_H

#include <windows.h>
#include <stdint.h>
#include "common/guard_state.h"
#include "protocol/pipe_protocol.h"

// The window's record, or null once the window is gone: a handler that
// resumes after a modal window asks again, since the guard may have ended
// inside that window's loop.
GuardState* LogonGuardOf(HWND hWnd);
// The countdown's notice: its fixed texts and its length.
void FillNotice(ShutdownNotice* pNotice, uint16_t wEndTimeMs);
// The imminent-shutdown warning, shown the first time only. Returns the
// record, or null when the guard ended while the box showed.
GuardState* WarnOnce(HWND hWnd, GuardState* pState);

// Protected mode, called by the window's handlers when the record has a
// link. pFirst is the state the link's HELLO answered.
INT_PTR ServiceOnCreate(HWND hWnd, GuardState* pState,
                        const PipeMessage* pFirst);
void ServiceOnTick(HWND hWnd, GuardState* pState);
void ServiceLogonAttempt(HWND hWnd, GuardState* pState);
// The supervisor window has had the release from the service.
void ServiceOnRelease(HWND hWnd, GuardState* pState);
void ServiceOnEndingSession(GuardState* pState, UINT uMsg, WPARAM wParam);

#endif
