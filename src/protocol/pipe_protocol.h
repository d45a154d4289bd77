// The messages between the guard's service and its client window over the
// message-mode pipe: frames, their encoding, decoding and order rules.
// Portable: no platform header, no clock, no file; nothing kept between calls.
#ifndef TOLVEK_PIPE_PROTOCOL_H
#define TOLVEK_PIPE_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>

// A frame is one pipe message: a header, then the payload.
//   0-1  magic "TK" (0x54 0x4B)
//   2    version, PROTO_VERSION
//   3    type, PROTO_... below
//   4-5  payload length, 16-bit little-endian, at most PROTO_PAYLOAD_MAX
// The message ends with the payload: no byte follows it.
// Payload fields, in the order listed with each type:
//   u8, u16, u32  unsigned, little-endian, of that width
//   bool          one byte, 0 or 1
//   text          one byte of length (0 to PROTO_TEXT_MAX), then that many
//                 bytes, none of them NUL, no terminator
#define PROTO_PIPE_NAME "\\\\.\\pipe\\TOLVEK"
#define PROTO_VERSION 1
#define PROTO_MAGIC_0 0x54  // 'T'
#define PROTO_MAGIC_1 0x4B  // 'K'
#define PROTO_HEADER_SIZE 6
#define PROTO_FRAME_MAX 1024  // the pipe's buffers hold one whole frame
#define PROTO_PAYLOAD_MAX (PROTO_FRAME_MAX - PROTO_HEADER_SIZE)
// The buffer to read one pipe message into: a message that fills it (or
// does not fit, ERROR_MORE_DATA) is longer than any frame, and passed with
// this length it is refused, never taken for a frame. A read of only
// PROTO_FRAME_MAX bytes could take the start of a longer message for one.
#define PROTO_READ_SIZE (PROTO_FRAME_MAX + 1)
#define PROTO_TEXT_MAX 254   // as the guard's own name and password fields
#define PROTO_TEXT_SIZE 255  // PROTO_TEXT_MAX and the terminator

// Types from the client (the logon window) to the service.
#define PROTO_HELLO 0x01        // u32 nProcessId; must come first, once
#define PROTO_LOGON 0x02        // text szUserName, text szPassword
#define PROTO_RELEASE 0x03      // text szUniversal
#define PROTO_STATE_QUERY 0x04  // nothing
#define PROTO_END 0x05          // u8 nEndReason: a legitimate end, not a kill
// Types from the service to the client: the high bit set.
#define PROTO_LOGON_RESULT 0x81    // u8 nLogonCode, a MessageCode,
                                   // u16 nNextStart
#define PROTO_RELEASE_RESULT 0x82  // u8 nRelease, u16 nPauseSeconds
#define PROTO_STATE 0x83  // u8 nPhase, bool bBlink, bool bWarnNow,
                          // u16 nMinutesLeft, u16 nCountdownMs,
                          // bool bShutdownNow, u8 nMessage
#define PROTO_ERROR 0x84  // u8 nError, u8 nRefusedType

// ProtoDirection.
#define PROTO_UNKNOWN_TYPE 0
#define PROTO_TO_SERVICE 1
#define PROTO_TO_CLIENT 2

// nEndReason: why the window ends.
#define PROTO_END_SHUTDOWN 0  // it has made the ordinary shutdown request
#define PROTO_END_RELEASED 1  // the guard was released
#define PROTO_END_SESSION 2   // Windows ends the session
#define PROTO_END_LAST 2

// nRelease. nPauseSeconds is 1 or more with PROTO_RELEASE_PAUSED, else 0.
#define PROTO_RELEASE_DONE 0
#define PROTO_RELEASE_WRONG 1   // a wrong universal password
#define PROTO_RELEASE_PAUSED 2  // refused unread: a pause after wrong ones
#define PROTO_RELEASE_LAST 2

// nPhase of the service's session, in the state and in ProtoSession.
#define PROTO_PHASE_WAITING 0    // for a logon
#define PROTO_PHASE_LOGGED_ON 1
#define PROTO_PHASE_COUNTDOWN 2  // the shutdown countdown shows
#define PROTO_PHASE_RELEASED 3
#define PROTO_PHASE_ENDED 4
#define PROTO_PHASE_LAST 4

// nMinutesLeft before a logon, when there is nothing to count down.
#define PROTO_NO_MINUTES 0xFFFF
// nNextStart: with MSG_NEXT_HOURS the minute of the day (0 to
// PROTO_DAY_MINUTES - 1) at which the next allowed period starts, which
// the window's message shows as "HH:MM"; PROTO_NO_START with any other
// code. A minute with another code is not refused, and not used.
#define PROTO_NO_START 0xFFFF
#define PROTO_DAY_MINUTES 1440
// nMessage: a MessageCode from MSG_NO_MEMORY to MSG_LAST to show, or
// MSG_OK for none. nLogonCode: one of those CheckLogon gives (MSG_OK,
// MSG_REFUSED, MSG_TIME_SPENT, MSG_TOO_MANY_TESTS, MSG_NO_USERS,
// MSG_NO_PASSWORD, MSG_NO_LOGDATE, MSG_NO_MEMORY, and in the day's time
// MSG_NOT_RECORDED, MSG_NEXT_HOURS, MSG_NO_MORE_HOURS). nCountdownMs: 0 when
// no countdown shows.

// Results of the functions below, and nError of PROTO_ERROR (1 and up).
#define PROTO_OK 0
#define PROTO_ERR_SHORT 1      // the message ends inside its header or payload
#define PROTO_ERR_MAGIC 2      // not "TK"
#define PROTO_ERR_VERSION 3    // another version
#define PROTO_ERR_TYPE 4       // an unknown type
#define PROTO_ERR_LENGTH 5     // payload over PROTO_PAYLOAD_MAX, or bytes after it
#define PROTO_ERR_FIELD 6      // the payload ends inside a field
#define PROTO_ERR_VALUE 7      // a value out of its range, a text too long or with a NUL
#define PROTO_ERR_TRAILING 8   // the payload goes on after the type's fields
#define PROTO_ERR_SPACE 9      // encoding: the output buffer is too small
#define PROTO_ERR_DIRECTION 10 // the service received a type of its own
#define PROTO_ERR_NO_HELLO 11  // a request before PROTO_HELLO
#define PROTO_ERR_HELLO_AGAIN 12
#define PROTO_ERR_PHASE 13     // a request the session's phase refuses
#define PROTO_ERR_LAST 13

// One message of any type: nType says which fields count; the others are 0
// after a decode and ignored by the encode.
struct PipeMessage {
  uint8_t nType;
  uint32_t nProcessId;                 // PROTO_HELLO
  char szUserName[PROTO_TEXT_SIZE];    // PROTO_LOGON
  char szPassword[PROTO_TEXT_SIZE];    // PROTO_LOGON
  char szUniversal[PROTO_TEXT_SIZE];   // PROTO_RELEASE
  uint8_t nEndReason;                  // PROTO_END
  uint8_t nLogonCode;                  // PROTO_LOGON_RESULT
  uint16_t nNextStart;                 // PROTO_LOGON_RESULT
  uint8_t nRelease;                    // PROTO_RELEASE_RESULT
  uint16_t nPauseSeconds;              // PROTO_RELEASE_RESULT
  uint8_t nPhase;                      // PROTO_STATE, and the ones below
  uint8_t bBlink;                      // the tray icon blinks
  uint8_t bWarnNow;                    // show the one-time warning now
  uint16_t nMinutesLeft;               // for the tray tip and the supervisor
  uint16_t nCountdownMs;               // length of the countdown to show
  uint8_t bShutdownNow;                // make the ordinary shutdown request
  uint8_t nMessage;                    // a message box to show
  uint8_t nError;                      // PROTO_ERROR: PROTO_ERR_...
  uint8_t nRefusedType;                // its type byte, 0 when unreadable
};

// What the service knows of one connection when a request arrives.
struct ProtoSession {
  int bHelloDone;  // a PROTO_HELLO of this connection was accepted
  int nPhase;      // PROTO_PHASE_...
};

// PROTO_TO_SERVICE, PROTO_TO_CLIENT or PROTO_UNKNOWN_TYPE.
int ProtoDirection(int nType);

// The type the service answers a request of type nType with (or else with
// PROTO_ERROR); 0 for a type that is no request.
int ProtoAnswerType(int nType);

// Writes the frame of *pMsg into pBuf (nSize bytes) and its length into
// *pLen: PROTO_OK, or PROTO_ERR_TYPE, PROTO_ERR_VALUE, PROTO_ERR_SPACE with
// *pLen 0. Checks the values as the decode does, so a frame it writes
// always decodes.
int ProtoEncode(const PipeMessage* pMsg, uint8_t* pBuf, size_t nSize,
                size_t* pLen);

// Reads the one frame of pBuf (nLen bytes, the whole pipe message) into
// *pMsg: PROTO_OK, or a PROTO_ERR_ with *pMsg all zeros. Texts always end
// with their terminator.
int ProtoDecode(const uint8_t* pBuf, size_t nLen, PipeMessage* pMsg);

// Whether the service may act on a request of type nType now: PROTO_OK,
// or PROTO_ERR_TYPE, PROTO_ERR_DIRECTION, PROTO_ERR_NO_HELLO,
// PROTO_ERR_HELLO_AGAIN, PROTO_ERR_PHASE.
int ProtoCheckOrder(int nType, const ProtoSession* pSession);

// The type byte of a frame whose magic and version are readable, else 0:
// the type an error answer names.
int ProtoFrameType(const uint8_t* pBuf, size_t nLen);

// Fills *pAnswer with the PROTO_ERROR answer to a refused request.
void ProtoMakeError(int nError, int nRefusedType, PipeMessage* pAnswer);

// The service's one call per pipe message: decodes it, checks its direction
// and order. PROTO_OK with *pRequest to act on (*pAnswer untouched); else
// the PROTO_ERR_ code, *pRequest all zeros and *pAnswer the error answer to
// send, the session to be left as it is. The caller sets bHelloDone once it
// has accepted a PROTO_HELLO.
int ProtoAcceptRequest(const uint8_t* pBuf, size_t nLen,
                       const ProtoSession* pSession, PipeMessage* pRequest,
                       PipeMessage* pAnswer);

#endif
