// A stand-in for the service's end of the pipe, for the tests of the
// window's link and of the window in protected mode: a thread of the test
// serves a pipe name of its own, answers each request as the test says,
// and records every request, byte for byte and decoded.
#ifndef TOLVEK_TEST_FAKE_SERVICE_H
#define TOLVEK_TEST_FAKE_SERVICE_H

#include <windows.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "protocol/pipe_protocol.h"

// What the stand-in does with one request.
struct FakeReply {
  enum Kind {
    ANSWER,          // sends msg
    RAW,             // sends the bytes sRaw as they are
    ANSWER_HANG_UP,  // sends msg, then ends the connection
    HANG_UP,         // ends the connection without an answer
    SILENT           // answers nothing, and waits for the next request
  };
  Kind nKind = ANSWER;
  PipeMessage msg = {};
  std::string sRaw;
};

// One request as it arrived, with the connection it came on (from 1).
struct FakeRequest {
  std::string sRaw;
  int nDecode;       // ProtoDecode's result
  PipeMessage msg;
  int nConnection;
};

class FakeService {
 public:
  // Serves wsName, once Start has been called; stops in the destructor.
  explicit FakeService(const std::wstring& wsName);
  ~FakeService();
  // Creates the pipe after nDelayMs, then serves one connection at a time.
  void Start(DWORD nDelayMs = 0);
  void Stop();

  // The answers of the default handler, which any test may change while the
  // stand-in serves: HELLO, STATE_QUERY and END get the state, LOGON and
  // RELEASE their results.
  void SetState(const PipeMessage& state);
  void SetLogonResult(uint8_t nCode, uint16_t nNextStart = PROTO_NO_START);
  void SetReleaseResult(uint8_t nRelease, uint16_t nPauseSeconds = 0);
  // Sends the state's one-time fields (message, warning) once, as the
  // service does: the next answers have them cleared.
  void SetStateOnce(const PipeMessage& state);
  // In place of the default handler, for each request (on its thread).
  std::function<FakeReply(const FakeRequest&)> onRequest;
  // Runs on the stand-in's thread as a request arrives, before it is answered.
  std::function<void(const FakeRequest&)> onArrival;

  std::vector<FakeRequest> Requests();
  std::vector<uint8_t> RequestTypes();
  int Connections();
  // Waits until nEnded connections have ended on the stand-in's side.
  bool WaitForEnded(int nEnded, DWORD nWaitMs);
  // A reply of the default handler, for a handler of a test's own.
  FakeReply DefaultReply(const FakeRequest& request);

 private:
  void Serve(DWORD nDelayMs);
  bool Wait(HANDLE hPipe, OVERLAPPED* pOv, DWORD* pnBytes);
  void ServeConnection(HANDLE hPipe, OVERLAPPED* pOv);
  bool Send(HANDLE hPipe, OVERLAPPED* pOv, const std::string& sBytes);

  std::wstring wsName;
  HANDLE hStop;
  std::thread thread;
  std::mutex mutex;
  std::vector<FakeRequest> requests;
  int nConnections = 0;
  int nEnded = 0;
  PipeMessage state = {};
  bool bStateOnce = false;
  PipeMessage logonResult = {};
  PipeMessage releaseResult = {};
};

// A state answer as the service gives it.
PipeMessage FakeState(uint8_t nPhase, uint16_t nMinutesLeft = PROTO_NO_MINUTES,
                      uint16_t nCountdownMs = 0);
PipeMessage FakeError(uint8_t nError, uint8_t nRefusedType);
// A pipe name no other test uses at the same time, a new one each call.
std::wstring FakePipeName();

#endif
