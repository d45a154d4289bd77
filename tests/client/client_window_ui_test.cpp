// The window's own ends in protected mode, each said to the stand-in of the
// service before the window goes: the countdown done and the ordinary
// shutdown request made (vetoed by each scene), a release, and a release
// during the countdown. Each test asks for the shutdown or must not: they
// run alone.
#include <atomic>
#include "client/client_scene.h"

namespace {

using namespace client_scene;

class ClientEnd : public ClientScene {
 public:
  void SetUp() override {
    ClientScene::SetUp();
    // What the window still was, and what Windows had been asked, when its
    // end reached the service.
    fake->onArrival = [this](const FakeRequest& request) {
      if (request.msg.nType != PROTO_END) return;
      bWindowAtEnd = IsWindow(hLogon) != FALSE;
      nRequestsAtEnd = shutdownSeen.nQueries;
    };
  }
  // The supervisor window, when it opens, gets szTyped and VALIDER.
  void TypeIntoSupervisor(const char* szTyped) {
    onDialog = [=](HWND hDlg, const SeenDialog& seen) {
      if (seen.nKind == KIND_COUNTDOWN && bTrayDuringCountdown) {
        PostMessageA(hLogon, WM_TRAYNOTIFY, 0, WM_MOUSEMOVE);
        return true;
      }
      if (seen.nKind != KIND_SUPERVISOR) return false;
      SetDlgItemTextA(hDlg, IDC_SUP_PASSWORD, szTyped);
      PostMessageA(GetDlgItem(hDlg, IDC_SUP_VALIDATE), BM_CLICK, 0, 0);
      return true;
    };
  }
  // The stand-in's state once the service has taken the release.
  void OnReleaseState(const PipeMessage& state) {
    fake->SetReleaseResult(PROTO_RELEASE_DONE);
    auto fnEnd = fake->onArrival;
    fake->onArrival = [=](const FakeRequest& request) {
      if (request.msg.nType == PROTO_RELEASE) fake->SetState(state);
      fnEnd(request);
    };
  }
  void ExpectEndSaid(uint8_t nReason) {
    std::vector<PipeMessage> ends = Received(PROTO_END);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].nEndReason, nReason);
    EXPECT_TRUE(bWindowAtEnd) << "said while the window was still there";
    EXPECT_EQ(nRequestsAtEnd, 0) << "said before the request to Windows";
    EXPECT_FALSE(IsWindow(hLogon));
    EXPECT_FALSE(TrayIconPresent());
  }

  std::atomic<bool> bWindowAtEnd{false};
  std::atomic<int> nRequestsAtEnd{-1};
  bool bTrayDuringCountdown = false;
};

PipeMessage ShutdownDue() {
  PipeMessage state = FakeState(PROTO_PHASE_COUNTDOWN);
  state.bShutdownNow = 1;
  return state;
}

// The service's countdown runs out: the window says so, goes, and makes
// the ordinary request from the user's desktop, once.
TEST_F(ClientEnd, TheCountdownDoneEndsWithTheOrdinaryRequest) {
  std::string sSeconds;
  onDialog = [&](HWND hDlg, const SeenDialog& seen) {
    if (seen.nKind != KIND_COUNTDOWN) return false;
    sSeconds = DlgItemText(hDlg, IDC_CD_SECONDS);
    fake->SetState(ShutdownDue());
    return true;
  };
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_LOGGED_ON, 0)), (HWND)NULL);
  fake->SetState(FakeState(PROTO_PHASE_COUNTDOWN, PROTO_NO_MINUTES, 20000));
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(sSeconds, "20");
  ExpectEndSaid(PROTO_END_SHUTDOWN);
  ExpectOneShutdownRequest();
  EXPECT_EQ(Count(KIND_COUNTDOWN), 1);
}

TEST_F(ClientEnd, AReleaseEndsWithoutShutdown) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_LOGGED_ON, 25)), (HWND)NULL);
  fake->SetState(FakeState(PROTO_PHASE_LOGGED_ON, 25));
  OnReleaseState(FakeState(PROTO_PHASE_RELEASED));
  TypeIntoSupervisor("sesame");
  SendMessageA(hLogon, WM_TRAYNOTIFY, 0, WM_MOUSEMOVE);
  ASSERT_TRUE(WaitUntilEnded());
  std::vector<PipeMessage> releases = Received(PROTO_RELEASE);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_STREQ(releases[0].szUniversal, "sesame");
  ExpectEndSaid(PROTO_END_RELEASED);
  ExpectNoShutdownRequest();
  EXPECT_EQ(Count(KIND_COUNTDOWN), 0);
}

// During the countdown the service keeps the shutdown it decided and wants
// it at once: the countdown goes, and the request is made.
TEST_F(ClientEnd, AReleaseDuringTheCountdownAsksAtOnce) {
  ASSERT_NE(StartClient(FakeState(PROTO_PHASE_WAITING)), (HWND)NULL);
  fake->SetState(FakeState(PROTO_PHASE_COUNTDOWN, PROTO_NO_MINUTES, 30000));
  OnReleaseState(ShutdownDue());
  bTrayDuringCountdown = true;
  TypeIntoSupervisor("sesame");
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(Received(PROTO_RELEASE).size(), 1u);
  ExpectEndSaid(PROTO_END_SHUTDOWN);
  ExpectOneShutdownRequest();
}

}  // namespace
