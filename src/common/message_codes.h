// MessageCode: the result of every routine that can fail, and the number
// of the message box that reports it, with the catalogue of their texts.
// Portable, so the loaders and the checker can use them.
#ifndef TOLVEK_MESSAGE_CODES_H
#define TOLVEK_MESSAGE_CODES_H

enum MessageCode {
  MSG_OK = 0,
  MSG_NO_MEMORY = 1,
  MSG_INIT_FAILED = 2,
  MSG_NO_AUTHOR = 3,
  MSG_NO_DATE = 4,
  MSG_NO_VERSION = 5,
  MSG_NO_UNIVERSAL = 6,
  MSG_TIME_SPENT = 7,
  MSG_NO_USERS = 8,
  MSG_NO_PASSWORD = 9,
  MSG_NO_TIME_ALLOWED = 10,
  MSG_NO_TIME_USED = 11,
  MSG_NO_LOGDATE = 12,
  MSG_TOO_MANY_TESTS = 13,
  MSG_SHUTDOWN = 14,
  MSG_REFUSED = 15,    // no box of its own: the logon window shows 16
  MSG_BAD_LOGON = 16,
  MSG_NOT_RECORDED = 17,  // the day's minutes cannot be written at a logon
  MSG_NEXT_HOURS = 18,    // outside the allowed hours; the next period's start
  MSG_NO_MORE_HOURS = 19, // outside the allowed hours; none left today
  MSG_RELEASE_PAUSED = 20, // the service pauses the release; its seconds
  MSG_LAST = 20
};

#include <stddef.h>

#define MESSAGE_TEXT_SIZE 256  // a message with its value filled in

// Text and caption of a code (Windows-1252 in the exe), or null for 0, 15
// and codes above the last.
const char* MessageText(unsigned nCode);
const char* MessageCaption(unsigned nCode);
// The text of nCode with its value (the next period's "HH:MM" for
// MSG_NEXT_HOURS, the seconds of the pause for MSG_RELEASE_PAUSED, ignored
// otherwise) into szText: 1, or 0 for a code that
// shows nothing.
int FormatMessageText(unsigned nCode, const char* szValue, char* szText,
                      size_t nSize);

#endif
