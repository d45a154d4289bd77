// The window's link to the service, against a stand-in served by a thread
// of the test: whom it speaks to, the HELLO, answers that are no answers,
// a pipe that breaks before or after the request, and the requests' fields.
#include "client/pipe_link.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "client/service_requests.h"
#include "common/message_codes.h"
#include "support/fake_service.h"

namespace {

using namespace std::string_literals;

// The stand-in runs in this process: to the link it is the service.
DWORD ThisProcess(void) { return GetCurrentProcessId(); }
DWORD OtherProcess(void) { return GetCurrentProcessId() + 4; }
DWORD NoService(void) { return 0; }

class PipeLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wsName = FakePipeName();
    fake = new FakeService(wsName);
  }
  void TearDown() override {
    LinkFree(&link);
    delete fake;
  }
  // The link connected to the stand-in; the state its HELLO answered.
  int Connect(ServicePidSource pfnPid = ThisProcess) {
    EXPECT_TRUE(LinkInit(&link, wsName.c_str(), pfnPid));
    return LinkConnect(&link, &first);
  }

  std::wstring wsName;
  FakeService* fake = nullptr;
  PipeLink link = {};
  PipeMessage first = {};
};

TEST_F(PipeLinkTest, SaysHelloWithItsProcessAndTakesTheState) {
  fake->SetState(FakeState(PROTO_PHASE_LOGGED_ON, 25));
  fake->Start();
  ASSERT_EQ(Connect(), LINK_OK);
  EXPECT_EQ(first.nType, PROTO_STATE);
  EXPECT_EQ(first.nPhase, PROTO_PHASE_LOGGED_ON);
  EXPECT_EQ(first.nMinutesLeft, 25);
  std::vector<FakeRequest> requests = fake->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].nDecode, PROTO_OK);
  EXPECT_EQ(requests[0].msg.nType, PROTO_HELLO);
  EXPECT_EQ(requests[0].msg.nProcessId, GetCurrentProcessId());
}

// A pipe served by anyone but the running service hears nothing at all.
TEST_F(PipeLinkTest, SpeaksOnlyToTheServiceProcess) {
  struct Row {
    const char* szRow;
    ServicePidSource pfnPid;
    int nWant;
  };
  const Row kRows[] = {
      {"the server is the service", ThisProcess, LINK_OK},
      {"the server is another program", OtherProcess, LINK_NOT_SERVICE},
      {"the service does not run", NoService, LINK_NOT_SERVICE},
  };
  fake->Start();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.szRow);
    size_t nBefore = fake->Requests().size();
    EXPECT_EQ(Connect(row.pfnPid), row.nWant);
    EXPECT_EQ(fake->Requests().size() - nBefore, row.nWant == LINK_OK ? 1u : 0u);
    EXPECT_EQ(LinkLost(row.nWant), row.nWant != LINK_OK);
    LinkFree(&link);
  }
}

// The exact fit of the name's buffer, and one character more.
TEST(PipeLinkInit, TakesANameThatFitsOnly) {
  PipeLink link;
  std::wstring wsFits(LINK_PIPE_NAME_SIZE - 1, L'p');
  ASSERT_TRUE(LinkInit(&link, wsFits.c_str(), ThisProcess));
  EXPECT_EQ(std::wstring(link.wszPipeName), wsFits);
  LinkFree(&link);
  std::wstring wsLonger(LINK_PIPE_NAME_SIZE, L'p');
  EXPECT_FALSE(LinkInit(&link, wsLonger.c_str(), ThisProcess));
  LinkFree(&link);
}

TEST_F(PipeLinkTest, NobodyServingThePipe) {
  EXPECT_EQ(Connect(), LINK_NO_PIPE);
  EXPECT_TRUE(LinkLost(LINK_NO_PIPE));
}

// The service may be a moment late with its pipe.
TEST_F(PipeLinkTest, WaitsForAPipeThatComesLate) {
  fake->Start(LINK_CONNECT_MS / 4);
  EXPECT_EQ(Connect(), LINK_OK);
}

// The service knows the windows it started; another is refused.
TEST_F(PipeLinkTest, AHelloRefusedIsUnwelcome) {
  fake->onRequest = [](const FakeRequest&) {
    FakeReply reply;
    reply.msg = FakeError(PROTO_ERR_HELLO_AGAIN, PROTO_HELLO);
    return reply;
  };
  fake->Start();
  EXPECT_EQ(Connect(), LINK_UNWELCOME);
  EXPECT_TRUE(LinkLost(LINK_UNWELCOME));
}

// Each kind of wrong answer to a state query, and the link still in step
// for the next request on the same connection.
TEST_F(PipeLinkTest, AnswersThatAreNoAnswer) {
  struct Row {
    const char* szRow;
    FakeReply::Kind nKind;
    PipeMessage msg;
    std::string sRaw;
    int nWant;
  };
  PipeMessage logonResult = {};
  logonResult.nType = PROTO_LOGON_RESULT;
  logonResult.nNextStart = PROTO_NO_START;
  const std::string kState = "TK\x01\x83\x09\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00"s;
  const Row kRows[] = {
      {"an error answer", FakeReply::ANSWER,
       FakeError(PROTO_ERR_PHASE, PROTO_STATE_QUERY), "", LINK_REFUSED},
      {"the answer of another request", FakeReply::ANSWER, logonResult, "",
       LINK_BAD_ANSWER},
      {"no frame", FakeReply::RAW, {}, "hello", LINK_BAD_ANSWER},
      {"a byte after the frame", FakeReply::RAW, {}, kState + "x",
       LINK_BAD_ANSWER},
      {"longer than the read buffer", FakeReply::RAW, {},
       std::string(2 * PROTO_READ_SIZE, 'x'), LINK_BAD_ANSWER},
      {"exactly the read buffer", FakeReply::RAW, {},
       std::string(PROTO_READ_SIZE, 'x'), LINK_BAD_ANSWER},
      {"a request's frame", FakeReply::RAW, {}, "TK\x01\x04\x00\x00"s,
       LINK_BAD_ANSWER},
  };
  const Row* pRow = nullptr;
  fake->onRequest = [&](const FakeRequest& request) {
    FakeReply reply = fake->DefaultReply(request);
    if (request.msg.nType == PROTO_STATE_QUERY && pRow != nullptr) {
      reply.nKind = pRow->nKind;
      reply.msg = pRow->msg;
      reply.sRaw = pRow->sRaw;
      pRow = nullptr;  // once: the next query is answered as it should be
    }
    return reply;
  };
  fake->Start();
  ASSERT_EQ(Connect(), LINK_OK);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.szRow);
    pRow = &row;
    PipeMessage answer;
    EXPECT_EQ(AskState(&link, &answer), row.nWant);
    if (row.nWant == LINK_REFUSED) {
      EXPECT_EQ(answer.nType, PROTO_ERROR);
      EXPECT_EQ(answer.nError, PROTO_ERR_PHASE);
    } else {
      EXPECT_EQ(answer.nType, 0);
    }
    EXPECT_FALSE(LinkLost(row.nWant));
    ASSERT_EQ(AskState(&link, &answer), LINK_OK);
    EXPECT_EQ(answer.nType, PROTO_STATE);
  }
  EXPECT_EQ(fake->Connections(), 1);
}

// The service ended the connection after the HELLO: the next request finds
// the pipe broken before it was read, connects again with a HELLO and goes
// on the new connection.
TEST_F(PipeLinkTest, ARequestNeverReadIsSentAgainAfterANewHello) {
  fake->onRequest = [&](const FakeRequest& request) {
    FakeReply reply = fake->DefaultReply(request);
    if (request.nConnection == 1) reply.nKind = FakeReply::ANSWER_HANG_UP;
    return reply;
  };
  fake->Start();
  ASSERT_EQ(Connect(), LINK_OK);
  // Gone before the request is written: a request written first would be
  // lost with the connection, and rightly not sent again.
  ASSERT_TRUE(fake->WaitForEnded(1, 5000));
  // Under load Wine tells the client's end of the break a little later
  // than the server's end has closed: wait until the client can see it.
  DWORD nAvail = 0;
  for (int i = 0; i < 200 && PeekNamedPipe(link.hPipe, NULL, 0, NULL, &nAvail,
                                           NULL);
       i++)
    Sleep(10);
  PipeMessage answer;
  ASSERT_EQ(AskState(&link, &answer), LINK_OK);
  EXPECT_EQ(answer.nType, PROTO_STATE);
  EXPECT_EQ(fake->RequestTypes(),
            (std::vector<uint8_t>{PROTO_HELLO, PROTO_HELLO, PROTO_STATE_QUERY}));
  EXPECT_EQ(fake->Connections(), 2);
}

// A request the service read but never answered may have been acted on: a
// logon is not sent twice. The next request connects again.
TEST_F(PipeLinkTest, ARequestWhoseAnswerWasLostIsNotSentAgain) {
  fake->onRequest = [&](const FakeRequest& request) {
    FakeReply reply = fake->DefaultReply(request);
    if (request.msg.nType == PROTO_LOGON) reply.nKind = FakeReply::HANG_UP;
    return reply;
  };
  fake->Start();
  ASSERT_EQ(Connect(), LINK_OK);
  PipeMessage answer;
  EXPECT_EQ(AskLogon(&link, "anna", "s3cret", &answer), LINK_BROKEN);
  EXPECT_FALSE(LinkLost(LINK_BROKEN));
  ASSERT_EQ(AskState(&link, &answer), LINK_OK);
  EXPECT_EQ(fake->RequestTypes(),
            (std::vector<uint8_t>{PROTO_HELLO, PROTO_LOGON, PROTO_HELLO,
                                  PROTO_STATE_QUERY}));
}

// A service that reads and never answers does not hold the window for
// good: the wait ends, and the connection with it.
TEST_F(PipeLinkTest, ASilentServiceBreaksTheLink) {
  fake->onRequest = [&](const FakeRequest& request) {
    FakeReply reply = fake->DefaultReply(request);
    if (request.msg.nType == PROTO_STATE_QUERY && request.nConnection == 1)
      reply.nKind = FakeReply::SILENT;
    return reply;
  };
  fake->Start();
  ASSERT_EQ(Connect(), LINK_OK);
  PipeMessage answer;
  EXPECT_EQ(AskState(&link, &answer), LINK_BROKEN);
  EXPECT_EQ(AskState(&link, &answer), LINK_OK);
  EXPECT_EQ(fake->Connections(), 2);
}

TEST_F(PipeLinkTest, TheServiceGoneIsALostLink) {
  fake->Start();
  ASSERT_EQ(Connect(), LINK_OK);
  fake->Stop();
  PipeMessage answer;
  EXPECT_EQ(AskState(&link, &answer), LINK_NO_PIPE);
}

// The requests' fields as the service receives them; texts longer than a
// field can hold are cut to its 254 bytes.
TEST_F(PipeLinkTest, RequestsCarryTheirFields) {
  fake->Start();
  ASSERT_EQ(Connect(), LINK_OK);
  const std::string kLong(300, 'n');
  PipeMessage answer;
  EXPECT_EQ(AskLogon(&link, "anna", "s3cret", &answer), LINK_OK);
  EXPECT_EQ(answer.nType, PROTO_LOGON_RESULT);
  EXPECT_EQ(AskLogon(&link, kLong.c_str(), "", &answer), LINK_OK);
  EXPECT_EQ(AskRelease(&link, "Sesame ", &answer), LINK_OK);
  EXPECT_EQ(answer.nType, PROTO_RELEASE_RESULT);
  EXPECT_EQ(SayEnd(&link, PROTO_END_RELEASED, &answer), LINK_OK);
  EXPECT_EQ(answer.nType, PROTO_STATE);
  std::vector<FakeRequest> requests = fake->Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_STREQ(requests[1].msg.szUserName, "anna");
  EXPECT_STREQ(requests[1].msg.szPassword, "s3cret");
  EXPECT_EQ(std::string(requests[2].msg.szUserName), kLong.substr(0, PROTO_TEXT_MAX));
  EXPECT_STREQ(requests[2].msg.szPassword, "");
  EXPECT_STREQ(requests[3].msg.szUniversal, "Sesame ");
  EXPECT_EQ(requests[4].msg.nType, PROTO_END);
  EXPECT_EQ(requests[4].msg.nEndReason, PROTO_END_RELEASED);
  for (const FakeRequest& request : requests) EXPECT_EQ(request.nDecode, PROTO_OK);
}

}  // namespace
