// The pipe's frames: each type against bytes written by hand from the
// format, every decode failure, cut and padded frames, short buffers, the
// order of requests and the service's error answers.
#include "protocol/pipe_protocol.h"

#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/message_codes.h"

namespace {

using namespace std::string_literals;

const uint8_t kSentinel = 0xA5;

// A frame as the format lays it out: "TK", version 1, the type, the
// payload's length in little-endian, the payload.
std::string Frame(uint8_t nType, const std::string& sPayload) {
  std::string s = "TK\x01"s;
  s += (char)nType;
  s += (char)(sPayload.size() & 0xFF);
  s += (char)(sPayload.size() >> 8);
  return s + sPayload;
}

// A text field: its length byte, then its bytes.
std::string Text(const std::string& s) { return (char)s.size() + s; }

// The bytes in a heap block of exactly their size, so that the sanitizer
// sees a read past the end.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

PipeMessage Message(uint8_t nType) {
  PipeMessage msg;
  memset(&msg, 0, sizeof msg);
  msg.nType = nType;
  return msg;
}

void SetText(char* szField, const std::string& s) {
  ASSERT_LT(s.size(), (size_t)PROTO_TEXT_SIZE);
  memcpy(szField, s.c_str(), s.size() + 1);
}

PipeMessage Hello(uint32_t nProcessId) {
  PipeMessage msg = Message(PROTO_HELLO);
  msg.nProcessId = nProcessId;
  return msg;
}

PipeMessage Logon(const std::string& sName, const std::string& sPassword) {
  PipeMessage msg = Message(PROTO_LOGON);
  SetText(msg.szUserName, sName);
  SetText(msg.szPassword, sPassword);
  return msg;
}

PipeMessage Release(const std::string& sUniversal) {
  PipeMessage msg = Message(PROTO_RELEASE);
  SetText(msg.szUniversal, sUniversal);
  return msg;
}

PipeMessage End(uint8_t nReason) {
  PipeMessage msg = Message(PROTO_END);
  msg.nEndReason = nReason;
  return msg;
}

PipeMessage LogonResult(uint8_t nCode, uint16_t nNextStart = PROTO_NO_START) {
  PipeMessage msg = Message(PROTO_LOGON_RESULT);
  msg.nLogonCode = nCode;
  msg.nNextStart = nNextStart;
  return msg;
}

PipeMessage ReleaseResult(uint8_t nRelease, uint16_t nPauseSeconds) {
  PipeMessage msg = Message(PROTO_RELEASE_RESULT);
  msg.nRelease = nRelease;
  msg.nPauseSeconds = nPauseSeconds;
  return msg;
}

PipeMessage State(uint8_t nPhase, uint8_t bBlink, uint8_t bWarnNow,
                  uint16_t nMinutesLeft, uint16_t nCountdownMs,
                  uint8_t bShutdownNow, uint8_t nMessage) {
  PipeMessage msg = Message(PROTO_STATE);
  msg.nPhase = nPhase;
  msg.bBlink = bBlink;
  msg.bWarnNow = bWarnNow;
  msg.nMinutesLeft = nMinutesLeft;
  msg.nCountdownMs = nCountdownMs;
  msg.bShutdownNow = bShutdownNow;
  msg.nMessage = nMessage;
  return msg;
}

PipeMessage Error(uint8_t nError, uint8_t nRefusedType) {
  PipeMessage msg = Message(PROTO_ERROR);
  msg.nError = nError;
  msg.nRefusedType = nRefusedType;
  return msg;
}

// A text field as a string, after checking that it ends inside its array.
std::string TextOf(const char* szField) {
  size_t nLen = strnlen(szField, PROTO_TEXT_SIZE);
  EXPECT_LT(nLen, (size_t)PROTO_TEXT_SIZE) << "a text without terminator";
  return std::string(szField, nLen);
}

void ExpectSameMessage(const PipeMessage& got, const PipeMessage& want) {
  EXPECT_EQ(got.nType, want.nType);
  EXPECT_EQ(got.nProcessId, want.nProcessId);
  EXPECT_EQ(TextOf(got.szUserName), TextOf(want.szUserName));
  EXPECT_EQ(TextOf(got.szPassword), TextOf(want.szPassword));
  EXPECT_EQ(TextOf(got.szUniversal), TextOf(want.szUniversal));
  EXPECT_EQ(got.nEndReason, want.nEndReason);
  EXPECT_EQ(got.nLogonCode, want.nLogonCode);
  EXPECT_EQ(got.nNextStart, want.nNextStart);
  EXPECT_EQ(got.nRelease, want.nRelease);
  EXPECT_EQ(got.nPauseSeconds, want.nPauseSeconds);
  EXPECT_EQ(got.nPhase, want.nPhase);
  EXPECT_EQ(got.bBlink, want.bBlink);
  EXPECT_EQ(got.bWarnNow, want.bWarnNow);
  EXPECT_EQ(got.nMinutesLeft, want.nMinutesLeft);
  EXPECT_EQ(got.nCountdownMs, want.nCountdownMs);
  EXPECT_EQ(got.bShutdownNow, want.bShutdownNow);
  EXPECT_EQ(got.nMessage, want.nMessage);
  EXPECT_EQ(got.nError, want.nError);
  EXPECT_EQ(got.nRefusedType, want.nRefusedType);
}

// Every byte zero, the padding included: nothing of a refused frame stays.
void ExpectAllZero(const PipeMessage& msg) {
  const uint8_t* p = (const uint8_t*)&msg;
  size_t nNonZero = 0;
  for (size_t i = 0; i < sizeof msg; i++) nNonZero += p[i] != 0;
  EXPECT_EQ(nNonZero, 0u);
}

int Decode(const std::string& sFrame, PipeMessage* pMsg) {
  memset(pMsg, kSentinel, sizeof *pMsg);
  std::vector<uint8_t> bytes = Bytes(sFrame);
  return ProtoDecode(bytes.data(), bytes.size(), pMsg);
}

struct RoundTrip {
  const char* szRow;
  PipeMessage msg;
  std::string sFrame;
};

const std::string kLongName(PROTO_TEXT_MAX, '\xE9');      // 'é' in CP1252
const std::string kLongPassword(PROTO_TEXT_MAX, '\xFF');  // the top byte

std::vector<RoundTrip> RoundTrips() {
  return {
      {"hello", Hello(0x12345678), "TK\x01\x01\x04\x00\x78\x56\x34\x12"s},
      {"hello, the top process id", Hello(0xFFFFFFFF),
       Frame(0x01, "\xFF\xFF\xFF\xFF"s)},
      {"logon, empty texts", Logon("", ""), "TK\x01\x02\x02\x00\x00\x00"s},
      {"logon", Logon("anna", "s3cret"), Frame(0x02, "\x04" "anna\x06s3cret"s)},
      {"logon, texts of 254 bytes", Logon(kLongName, kLongPassword),
       "TK\x01\x02\xFE\x01\xFE"s + kLongName + "\xFE" + kLongPassword},
      {"release, empty", Release(""), Frame(0x03, "\x00"s)},
      {"release, 254 bytes", Release(kLongPassword),
       "TK\x01\x03\xFF\x00\xFE"s + kLongPassword},
      {"state query", Message(PROTO_STATE_QUERY), "TK\x01\x04\x00\x00"s},
      {"end, shutdown requested", End(PROTO_END_SHUTDOWN),
       Frame(0x05, "\x00"s)},
      {"end, released", End(PROTO_END_RELEASED), Frame(0x05, "\x01"s)},
      {"end, session end", End(PROTO_END_SESSION), Frame(0x05, "\x02"s)},
      {"logon accepted", LogonResult(MSG_OK),
       "TK\x01\x81\x03\x00\x00\xFF\xFF"s},
      {"logon refused", LogonResult(MSG_REFUSED), Frame(0x81, "\x0F\xFF\xFF"s)},
      {"logon, time spent", LogonResult(MSG_TIME_SPENT),
       Frame(0x81, "\x07\xFF\xFF"s)},
      {"logon, too many attempts", LogonResult(MSG_TOO_MANY_TESTS),
       Frame(0x81, "\x0D\xFF\xFF"s)},
      {"logon, no users", LogonResult(MSG_NO_USERS),
       Frame(0x81, "\x08\xFF\xFF"s)},
      {"logon, no password", LogonResult(MSG_NO_PASSWORD),
       Frame(0x81, "\x09\xFF\xFF"s)},
      {"logon, no log date", LogonResult(MSG_NO_LOGDATE),
       Frame(0x81, "\x0C\xFF\xFF"s)},
      {"logon, no memory", LogonResult(MSG_NO_MEMORY),
       Frame(0x81, "\x01\xFF\xFF"s)},
      {"logon, not recorded", LogonResult(MSG_NOT_RECORDED),
       Frame(0x81, "\x11\xFF\xFF"s)},
      {"logon, outside the hours, next period at 16:00",
       LogonResult(MSG_NEXT_HOURS, 16 * 60), Frame(0x81, "\x12\xC0\x03"s)},
      {"logon, outside the hours, next period at 00:00",
       LogonResult(MSG_NEXT_HOURS, 0), Frame(0x81, "\x12\x00\x00"s)},
      {"logon, outside the hours, next period at 23:59",
       LogonResult(MSG_NEXT_HOURS, 23 * 60 + 59),
       Frame(0x81, "\x12\x9F\x05"s)},
      {"logon, no hours left", LogonResult(MSG_NO_MORE_HOURS),
       Frame(0x81, "\x13\xFF\xFF"s)},
      {"released", ReleaseResult(PROTO_RELEASE_DONE, 0),
       Frame(0x82, "\x00\x00\x00"s)},
      {"release, wrong password", ReleaseResult(PROTO_RELEASE_WRONG, 0),
       Frame(0x82, "\x01\x00\x00"s)},
      {"release paused, 300 s left", ReleaseResult(PROTO_RELEASE_PAUSED, 300),
       "TK\x01\x82\x03\x00\x02\x2C\x01"s},
      {"release paused, the longest pause",
       ReleaseResult(PROTO_RELEASE_PAUSED, 0xFFFF),
       Frame(0x82, "\x02\xFF\xFF"s)},
      {"state, waiting for a logon",
       State(PROTO_PHASE_WAITING, 0, 0, PROTO_NO_MINUTES, 0, 0, MSG_OK),
       "TK\x01\x83\x09\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00"s},
      {"state, logged on, blinking, the warning due",
       State(PROTO_PHASE_LOGGED_ON, 1, 1, 5, 0, 0, MSG_OK),
       Frame(0x83, "\x01\x01\x01\x05\x00\x00\x00\x00\x00"s)},
      {"state, the countdown and the shutdown request",
       State(PROTO_PHASE_COUNTDOWN, 0, 0, 0, 30000, 1, MSG_SHUTDOWN),
       Frame(0x83, "\x02\x00\x00\x00\x00\x30\x75\x01\x0E"s)},
      {"state, released", State(PROTO_PHASE_RELEASED, 0, 0, 260, 0, 0, MSG_OK),
       Frame(0x83, "\x03\x00\x00\x04\x01\x00\x00\x00\x00"s)},
      {"state, ended with the last message",
       State(PROTO_PHASE_ENDED, 0, 0, PROTO_NO_MINUTES, 0xFFFF, 0, MSG_LAST),
       Frame(0x83, "\x04\x00\x00\xFF\xFF\xFF\xFF\x00\x14"s)},
      {"error, out of phase", Error(PROTO_ERR_PHASE, PROTO_LOGON),
       "TK\x01\x84\x02\x00\x0D\x02"s},
      {"error, unreadable frame", Error(PROTO_ERR_SHORT, 0),
       Frame(0x84, "\x01\x00"s)},
      {"error, the last code, an unknown type", Error(PROTO_ERR_LAST, 0xFF),
       Frame(0x84, "\x0D\xFF"s)},
  };
}

TEST(ProtoRoundTrip, EncodesTheHandWrittenBytes) {
  for (const RoundTrip& row : RoundTrips()) {
    SCOPED_TRACE(row.szRow);
    std::vector<uint8_t> buf(PROTO_FRAME_MAX, kSentinel);
    size_t nLen = 99;
    ASSERT_EQ(ProtoEncode(&row.msg, buf.data(), buf.size(), &nLen), PROTO_OK);
    EXPECT_EQ(std::string((const char*)buf.data(), nLen), row.sFrame);
  }
}

TEST(ProtoRoundTrip, DecodesTheHandWrittenBytes) {
  for (const RoundTrip& row : RoundTrips()) {
    SCOPED_TRACE(row.szRow);
    PipeMessage msg;
    ASSERT_EQ(Decode(row.sFrame, &msg), PROTO_OK);
    ExpectSameMessage(msg, row.msg);
  }
}

// A pipe message cut anywhere is short; one byte more is no frame.
TEST(ProtoRoundTrip, CutOrPaddedFramesAreRefused) {
  for (const RoundTrip& row : RoundTrips()) {
    SCOPED_TRACE(row.szRow);
    PipeMessage msg;
    for (size_t nLen = 0; nLen < row.sFrame.size(); nLen++) {
      SCOPED_TRACE(nLen);
      ASSERT_EQ(Decode(row.sFrame.substr(0, nLen), &msg), PROTO_ERR_SHORT);
      ExpectAllZero(msg);
    }
    EXPECT_EQ(Decode(row.sFrame + "\x00"s, &msg), PROTO_ERR_LENGTH);
    ExpectAllZero(msg);
  }
}

// The exact size fits; one byte less is refused without a byte written
// past it.
TEST(ProtoRoundTrip, OutputBufferExactFitAndOneByteShort) {
  for (const RoundTrip& row : RoundTrips()) {
    SCOPED_TRACE(row.szRow);
    size_t nNeeded = row.sFrame.size();
    std::vector<uint8_t> buf(nNeeded + 8, kSentinel);
    size_t nLen = 99;
    ASSERT_EQ(ProtoEncode(&row.msg, buf.data(), nNeeded, &nLen), PROTO_OK);
    EXPECT_EQ(nLen, nNeeded);
    EXPECT_EQ(buf[nNeeded], kSentinel);

    buf.assign(nNeeded + 8, kSentinel);
    nLen = 99;
    EXPECT_EQ(ProtoEncode(&row.msg, buf.data(), nNeeded - 1, &nLen),
              PROTO_ERR_SPACE);
    EXPECT_EQ(nLen, 0u);
    for (size_t i = nNeeded - 1; i < buf.size(); i++)
      ASSERT_EQ(buf[i], kSentinel) << "byte " << i;
  }
}

struct EncodeFault {
  const char* szRow;
  PipeMessage msg;
  int nWant;
};

PipeMessage WithUnterminated(uint8_t nType, size_t nOffset) {
  PipeMessage msg = Message(nType);
  memset((char*)&msg + nOffset, 'x', PROTO_TEXT_SIZE);
  return msg;
}

TEST(ProtoEncode, RefusesWhatCannotBeDecoded) {
  const EncodeFault kFaults[] = {
      {"type 0", Message(0), PROTO_ERR_TYPE},
      {"type after the requests", Message(0x06), PROTO_ERR_TYPE},
      {"type 0x80", Message(0x80), PROTO_ERR_TYPE},
      {"type after the answers", Message(0x85), PROTO_ERR_TYPE},
      {"name of 255 bytes",
       WithUnterminated(PROTO_LOGON, offsetof(PipeMessage, szUserName)),
       PROTO_ERR_VALUE},
      {"password of 255 bytes",
       WithUnterminated(PROTO_LOGON, offsetof(PipeMessage, szPassword)),
       PROTO_ERR_VALUE},
      {"universal password of 255 bytes",
       WithUnterminated(PROTO_RELEASE, offsetof(PipeMessage, szUniversal)),
       PROTO_ERR_VALUE},
      {"end reason 3", End(3), PROTO_ERR_VALUE},
      {"logon code of no logon", LogonResult(MSG_BAD_LOGON), PROTO_ERR_VALUE},
      {"logon code 10", LogonResult(MSG_NO_TIME_ALLOWED), PROTO_ERR_VALUE},
      {"next start at 24:00", LogonResult(MSG_NEXT_HOURS, PROTO_DAY_MINUTES),
       PROTO_ERR_VALUE},
      {"next start just below none", LogonResult(MSG_NEXT_HOURS, 0xFFFE),
       PROTO_ERR_VALUE},
      {"release result 3", ReleaseResult(3, 0), PROTO_ERR_VALUE},
      {"pause without seconds", ReleaseResult(PROTO_RELEASE_PAUSED, 0),
       PROTO_ERR_VALUE},
      {"seconds without a pause", ReleaseResult(PROTO_RELEASE_WRONG, 5),
       PROTO_ERR_VALUE},
      {"phase 5", State(5, 0, 0, 0, 0, 0, 0), PROTO_ERR_VALUE},
      {"blink 2", State(0, 2, 0, 0, 0, 0, 0), PROTO_ERR_VALUE},
      {"warning 2", State(0, 0, 2, 0, 0, 0, 0), PROTO_ERR_VALUE},
      {"shutdown 2", State(0, 0, 0, 0, 0, 2, 0), PROTO_ERR_VALUE},
      {"message after the last", State(0, 0, 0, 0, 0, 0, MSG_LAST + 1),
       PROTO_ERR_VALUE},
      {"error 0", Error(0, 0), PROTO_ERR_VALUE},
      {"error after the last", Error(PROTO_ERR_LAST + 1, 0), PROTO_ERR_VALUE},
  };
  for (const EncodeFault& row : kFaults) {
    SCOPED_TRACE(row.szRow);
    std::vector<uint8_t> buf(PROTO_FRAME_MAX, kSentinel);
    size_t nLen = 99;
    EXPECT_EQ(ProtoEncode(&row.msg, buf.data(), buf.size(), &nLen), row.nWant);
    EXPECT_EQ(nLen, 0u);
  }
}

// The fields of other types are not the frame's business.
TEST(ProtoEncode, IgnoresTheFieldsOfOtherTypes) {
  PipeMessage msg = End(PROTO_END_RELEASED);
  memset(msg.szUserName, 'x', PROTO_TEXT_SIZE);
  msg.nPhase = 200;
  msg.nError = 0;
  msg.nProcessId = 7;
  std::vector<uint8_t> buf(PROTO_FRAME_MAX);
  size_t nLen = 0;
  ASSERT_EQ(ProtoEncode(&msg, buf.data(), buf.size(), &nLen), PROTO_OK);
  EXPECT_EQ(std::string((const char*)buf.data(), nLen), Frame(0x05, "\x01"s));
}

struct DecodeFault {
  const char* szRow;
  std::string sFrame;
  int nWant;
};

TEST(ProtoDecode, RefusesEachFault) {
  const std::string kName = Text("anna");
  const DecodeFault kFaults[] = {
      {"nothing", "", PROTO_ERR_SHORT},
      {"half a header", "TK\x01"s, PROTO_ERR_SHORT},
      {"other magic", "TX\x01\x04\x00\x00"s, PROTO_ERR_MAGIC},
      {"magic in lower case", "tk\x01\x04\x00\x00"s, PROTO_ERR_MAGIC},
      {"magic reversed", "KT\x01\x04\x00\x00"s, PROTO_ERR_MAGIC},
      {"version 0", "TK\x00\x04\x00\x00"s, PROTO_ERR_VERSION},
      {"version 2", "TK\x02\x04\x00\x00"s, PROTO_ERR_VERSION},
      {"type 0", "TK\x01\x00\x00\x00"s, PROTO_ERR_TYPE},
      {"type after the requests", "TK\x01\x06\x00\x00"s, PROTO_ERR_TYPE},
      {"type 0x80", "TK\x01\x80\x00\x00"s, PROTO_ERR_TYPE},
      {"type after the answers", "TK\x01\x85\x00\x00"s, PROTO_ERR_TYPE},
      {"type 0xFF", "TK\x01\xFF\x00\x00"s, PROTO_ERR_TYPE},
      {"payload over the maximum, announced only", "TK\x01\x04\xFB\x03"s,
       PROTO_ERR_LENGTH},
      {"payload over the maximum, present",
       "TK\x01\x04\xFB\x03"s + std::string(1019, 'x'), PROTO_ERR_LENGTH},
      {"a message filling the read buffer, a frame of the maximum first",
       "TK\x01\x04\xFA\x03"s + std::string(PROTO_READ_SIZE - 6, 'x'),
       PROTO_ERR_LENGTH},
      {"payload of the maximum, past the fields",
       "TK\x01\x04\xFA\x03"s + std::string(1018, 'x'), PROTO_ERR_TRAILING},
      {"a byte after the payload", "TK\x01\x04\x00\x00\x00"s,
       PROTO_ERR_LENGTH},
      {"hello, 3 bytes", Frame(0x01, "\x01\x02\x03"s), PROTO_ERR_FIELD},
      {"hello, 5 bytes", Frame(0x01, "\x01\x02\x03\x04\x05"s),
       PROTO_ERR_TRAILING},
      {"logon, no field", Frame(0x02, ""), PROTO_ERR_FIELD},
      {"logon, the name runs past", Frame(0x02, "\x05" "anna"s),
       PROTO_ERR_FIELD},
      {"logon, no password", Frame(0x02, kName), PROTO_ERR_FIELD},
      {"logon, the password runs past", Frame(0x02, kName + "\x02x"s),
       PROTO_ERR_FIELD},
      {"logon, a name of 255 bytes",
       Frame(0x02, "\xFF"s + std::string(255, 'x') + "\x00"s),
       PROTO_ERR_VALUE},
      {"logon, a password of 255 bytes",
       Frame(0x02, kName + "\xFF"s + std::string(255, 'x')), PROTO_ERR_VALUE},
      {"logon, a NUL in the name", Frame(0x02, "\x03" "a\x00" "b\x00"s),
       PROTO_ERR_VALUE},
      {"logon, a NUL ending the password", Frame(0x02, kName + "\x02x\x00"s),
       PROTO_ERR_VALUE},
      {"logon, a byte after the password", Frame(0x02, kName + "\x00\x00"s),
       PROTO_ERR_TRAILING},
      {"release, no field", Frame(0x03, ""), PROTO_ERR_FIELD},
      {"release, a NUL first", Frame(0x03, "\x02\x00x"s), PROTO_ERR_VALUE},
      {"release, a byte after", Frame(0x03, "\x01xy"s), PROTO_ERR_TRAILING},
      {"state query with a byte", Frame(0x04, "\x00"s), PROTO_ERR_TRAILING},
      {"end, no reason", Frame(0x05, ""), PROTO_ERR_FIELD},
      {"end, reason 3", Frame(0x05, "\x03"s), PROTO_ERR_VALUE},
      {"logon result, none", Frame(0x81, ""), PROTO_ERR_FIELD},
      {"logon result, the code alone", Frame(0x81, "\x00"s), PROTO_ERR_FIELD},
      {"logon result, half a next start", Frame(0x81, "\x12\xC0"s),
       PROTO_ERR_FIELD},
      {"logon result, a byte after", Frame(0x81, "\x00\xFF\xFF\x00"s),
       PROTO_ERR_TRAILING},
      {"logon result, init failed", Frame(0x81, "\x02\xFF\xFF"s),
       PROTO_ERR_VALUE},
      {"logon result, bad logon", Frame(0x81, "\x10\xFF\xFF"s),
       PROTO_ERR_VALUE},
      {"logon result, 0xFF", Frame(0x81, "\xFF\xFF\xFF"s), PROTO_ERR_VALUE},
      {"logon result, next start at 24:00", Frame(0x81, "\x12\xA0\x05"s),
       PROTO_ERR_VALUE},
      {"release result, 2 bytes", Frame(0x82, "\x02\x01"s), PROTO_ERR_FIELD},
      {"release result 3", Frame(0x82, "\x03\x00\x00"s), PROTO_ERR_VALUE},
      {"pause without seconds", Frame(0x82, "\x02\x00\x00"s), PROTO_ERR_VALUE},
      {"released with seconds", Frame(0x82, "\x00\x00\x01"s), PROTO_ERR_VALUE},
      {"state, 8 bytes", Frame(0x83, "\x00\x00\x00\x00\x00\x00\x00\x00"s),
       PROTO_ERR_FIELD},
      {"state, 10 bytes",
       Frame(0x83, "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s),
       PROTO_ERR_TRAILING},
      {"state, phase 5", Frame(0x83, "\x05\x00\x00\x00\x00\x00\x00\x00\x00"s),
       PROTO_ERR_VALUE},
      {"state, blink 2", Frame(0x83, "\x00\x02\x00\x00\x00\x00\x00\x00\x00"s),
       PROTO_ERR_VALUE},
      {"state, warning 2",
       Frame(0x83, "\x00\x00\x02\x00\x00\x00\x00\x00\x00"s), PROTO_ERR_VALUE},
      {"state, shutdown 2",
       Frame(0x83, "\x00\x00\x00\x00\x00\x00\x00\x02\x00"s), PROTO_ERR_VALUE},
      {"state, message 21, after the last",
       Frame(0x83, "\x00\x00\x00\x00\x00\x00\x00\x00\x15"s), PROTO_ERR_VALUE},
      {"error, 1 byte", Frame(0x84, "\x01"s), PROTO_ERR_FIELD},
      {"error 0", Frame(0x84, "\x00\x01"s), PROTO_ERR_VALUE},
      {"error 14", Frame(0x84, "\x0E\x01"s), PROTO_ERR_VALUE},
  };
  for (const DecodeFault& row : kFaults) {
    SCOPED_TRACE(row.szRow);
    PipeMessage msg;
    EXPECT_EQ(Decode(row.sFrame, &msg), row.nWant);
    ExpectAllZero(msg);
  }
}

TEST(ProtoTypes, DirectionAndAnswer) {
  struct Row {
    int nType, nDirection, nAnswer;
  };
  const Row kRows[] = {
      {PROTO_HELLO, PROTO_TO_SERVICE, PROTO_STATE},
      {PROTO_LOGON, PROTO_TO_SERVICE, PROTO_LOGON_RESULT},
      {PROTO_RELEASE, PROTO_TO_SERVICE, PROTO_RELEASE_RESULT},
      {PROTO_STATE_QUERY, PROTO_TO_SERVICE, PROTO_STATE},
      {PROTO_END, PROTO_TO_SERVICE, PROTO_STATE},
      {PROTO_LOGON_RESULT, PROTO_TO_CLIENT, 0},
      {PROTO_RELEASE_RESULT, PROTO_TO_CLIENT, 0},
      {PROTO_STATE, PROTO_TO_CLIENT, 0},
      {PROTO_ERROR, PROTO_TO_CLIENT, 0},
      {0x00, PROTO_UNKNOWN_TYPE, 0},
      {0x06, PROTO_UNKNOWN_TYPE, 0},
      {0x80, PROTO_UNKNOWN_TYPE, 0},
      {0x85, PROTO_UNKNOWN_TYPE, 0},
      {0x181, PROTO_UNKNOWN_TYPE, 0},  // not a byte: no type at all
      {-1, PROTO_UNKNOWN_TYPE, 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.nType);
    EXPECT_EQ(ProtoDirection(row.nType), row.nDirection);
    EXPECT_EQ(ProtoAnswerType(row.nType), row.nAnswer);
  }
}

// One result per phase: waiting, logged on, countdown, released, ended.
struct OrderCase {
  int nType;
  int bHelloDone;
  int nWant[PROTO_PHASE_LAST + 1];
};

TEST(ProtoCheckOrder, EachTypeInEachPhase) {
  const int OK = PROTO_OK, NO_HELLO = PROTO_ERR_NO_HELLO,
            AGAIN = PROTO_ERR_HELLO_AGAIN, PHASE = PROTO_ERR_PHASE,
            DIR = PROTO_ERR_DIRECTION, TYPE = PROTO_ERR_TYPE;
  const OrderCase kCases[] = {
      {PROTO_HELLO, 0, {OK, OK, OK, OK, OK}},
      {PROTO_HELLO, 1, {AGAIN, AGAIN, AGAIN, AGAIN, AGAIN}},
      {PROTO_LOGON, 0, {NO_HELLO, NO_HELLO, NO_HELLO, NO_HELLO, NO_HELLO}},
      {PROTO_LOGON, 1, {OK, PHASE, PHASE, PHASE, PHASE}},
      {PROTO_RELEASE, 0, {NO_HELLO, NO_HELLO, NO_HELLO, NO_HELLO, NO_HELLO}},
      {PROTO_RELEASE, 1, {OK, OK, OK, PHASE, PHASE}},
      {PROTO_STATE_QUERY, 0,
       {NO_HELLO, NO_HELLO, NO_HELLO, NO_HELLO, NO_HELLO}},
      {PROTO_STATE_QUERY, 1, {OK, OK, OK, OK, OK}},
      {PROTO_END, 0, {NO_HELLO, NO_HELLO, NO_HELLO, NO_HELLO, NO_HELLO}},
      {PROTO_END, 1, {OK, OK, OK, OK, OK}},
      {PROTO_LOGON_RESULT, 0, {DIR, DIR, DIR, DIR, DIR}},
      {PROTO_RELEASE_RESULT, 1, {DIR, DIR, DIR, DIR, DIR}},
      {PROTO_STATE, 1, {DIR, DIR, DIR, DIR, DIR}},
      {PROTO_ERROR, 0, {DIR, DIR, DIR, DIR, DIR}},
      {0x06, 1, {TYPE, TYPE, TYPE, TYPE, TYPE}},
      {0x00, 0, {TYPE, TYPE, TYPE, TYPE, TYPE}},
  };
  for (const OrderCase& row : kCases) {
    for (int nPhase = 0; nPhase <= PROTO_PHASE_LAST; nPhase++) {
      SCOPED_TRACE(testing::Message() << "type " << row.nType << ", hello "
                                      << row.bHelloDone << ", phase "
                                      << nPhase);
      ProtoSession session = {row.bHelloDone, nPhase};
      EXPECT_EQ(ProtoCheckOrder(row.nType, &session), row.nWant[nPhase]);
    }
  }
}

TEST(ProtoFrameType, OnlyFromAReadableHeader) {
  const struct {
    std::string sBytes;
    int nWant;
  } kRows[] = {
      {"", 0},
      {"TK\x01"s, 0},
      {"TK\x01\x05"s, PROTO_END},
      {"TK\x01\x09\x00\x00"s, 0x09},
      {"TK\x02\x02\x00\x00"s, 0},
      {"tk\x01\x02\x00\x00"s, 0},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.sBytes.size());
    std::vector<uint8_t> bytes = Bytes(row.sBytes);
    EXPECT_EQ(ProtoFrameType(bytes.data(), bytes.size()), row.nWant);
  }
}

struct AcceptCase {
  const char* szRow;
  std::string sFrame;
  ProtoSession session;
  int nWant;
  uint8_t nRefusedType;
};

// A refused request leaves the request empty and the answer ready to
// send, its bytes those of the format.
TEST(ProtoAcceptRequest, RefusalsAnswerWithAnError) {
  const std::string kLogon = Frame(0x02, Text("anna") + Text("pw"));
  const ProtoSession kFresh = {0, PROTO_PHASE_WAITING};
  const ProtoSession kWaiting = {1, PROTO_PHASE_WAITING};
  const ProtoSession kLoggedOn = {1, PROTO_PHASE_LOGGED_ON};
  const ProtoSession kReleased = {1, PROTO_PHASE_RELEASED};
  const AcceptCase kCases[] = {
      {"no frame at all", "hello", kFresh, PROTO_ERR_SHORT, 0},
      {"another magic", "XX\x01\x01\x04\x00\x00\x00\x00\x00"s, kFresh,
       PROTO_ERR_MAGIC, 0},
      {"another version", "TK\x02\x02\x00\x00"s, kWaiting, PROTO_ERR_VERSION,
       0},
      {"unknown type", "TK\x01\x09\x00\x00"s, kWaiting, PROTO_ERR_TYPE, 0x09},
      {"cut", kLogon.substr(0, kLogon.size() - 1), kWaiting, PROTO_ERR_SHORT,
       PROTO_LOGON},
      {"oversized", "TK\x01\x02\xFF\xFF"s, kWaiting, PROTO_ERR_LENGTH,
       PROTO_LOGON},
      {"a service's type", Frame(0x83, std::string(9, '\0')), kWaiting,
       PROTO_ERR_DIRECTION, PROTO_STATE},
      {"logon before hello", kLogon, kFresh, PROTO_ERR_NO_HELLO, PROTO_LOGON},
      {"hello again", Frame(0x01, "\x01\x00\x00\x00"s), kLoggedOn,
       PROTO_ERR_HELLO_AGAIN, PROTO_HELLO},
      {"logon when logged on", kLogon, kLoggedOn, PROTO_ERR_PHASE,
       PROTO_LOGON},
      {"release when released", Frame(0x03, Text("u")), kReleased,
       PROTO_ERR_PHASE, PROTO_RELEASE},
  };
  for (const AcceptCase& row : kCases) {
    SCOPED_TRACE(row.szRow);
    PipeMessage request, answer;
    memset(&request, kSentinel, sizeof request);
    memset(&answer, kSentinel, sizeof answer);
    std::vector<uint8_t> bytes = Bytes(row.sFrame);
    EXPECT_EQ(ProtoAcceptRequest(bytes.data(), bytes.size(), &row.session,
                                 &request, &answer),
              row.nWant);
    ExpectAllZero(request);
    ExpectSameMessage(answer, Error((uint8_t)row.nWant, row.nRefusedType));
    uint8_t buf[PROTO_FRAME_MAX];
    size_t nLen = 0;
    ASSERT_EQ(ProtoEncode(&answer, buf, sizeof buf, &nLen), PROTO_OK);
    std::string sWant = "TK\x01\x84\x02\x00"s + (char)row.nWant +
                        (char)row.nRefusedType;
    EXPECT_EQ(std::string((const char*)buf, nLen), sWant);
  }
}

TEST(ProtoAcceptRequest, AcceptedRequestLeavesTheAnswerAlone) {
  const struct {
    const char* szRow;
    std::string sFrame;
    ProtoSession session;
    PipeMessage want;
  } kCases[] = {
      {"hello", Frame(0x01, "\x2A\x00\x00\x00"s), {0, PROTO_PHASE_WAITING},
       Hello(42)},
      {"logon while waiting", Frame(0x02, Text("anna") + Text("pw")),
       {1, PROTO_PHASE_WAITING}, Logon("anna", "pw")},
      {"release in the countdown", Frame(0x03, Text("u")),
       {1, PROTO_PHASE_COUNTDOWN}, Release("u")},
      {"end once ended", Frame(0x05, "\x00"s), {1, PROTO_PHASE_ENDED},
       End(PROTO_END_SHUTDOWN)},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.szRow);
    PipeMessage request, answer;
    memset(&request, kSentinel, sizeof request);
    memset(&answer, kSentinel, sizeof answer);
    std::vector<uint8_t> bytes = Bytes(row.sFrame);
    ASSERT_EQ(ProtoAcceptRequest(bytes.data(), bytes.size(), &row.session,
                                 &request, &answer),
              PROTO_OK);
    ExpectSameMessage(request, row.want);
    const uint8_t* p = (const uint8_t*)&answer;
    for (size_t i = 0; i < sizeof answer; i++)
      ASSERT_EQ(p[i], kSentinel) << "answer byte " << i;
  }
}

}  // namespace
