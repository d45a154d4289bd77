// The real logon window in protected mode, speaking to a stand-in of the
// service (support/fake_service.h) in a fresh folder without tolvek.ini:
// the scenes of the portable guard (ui/logon_scene.h) with the service's
// answers in place of the rules.
#ifndef TOLVEK_TEST_CLIENT_SCENE_H
#define TOLVEK_TEST_CLIENT_SCENE_H

#include <string.h>
#include <string>
#include <vector>
#include "client/pipe_link.h"
#include "common/message_codes.h"
#include "support/fake_service.h"
#include "ui/logon_scene.h"

namespace client_scene {

using namespace logon_scene;

const char kTipPrefix[] = "Gardien TOLVEK";

inline DWORD ThisProcess(void) { return GetCurrentProcessId(); }

class ClientScene : public LogonScene {
 public:
  void SetUp() override {
    LogonScene::SetUp();
    wsPipe = FakePipeName();
    fake = new FakeService(wsPipe);
  }
  void TearDown() override {
    LogonScene::TearDown();
    LinkFree(&link);
    delete fake;
  }

  // The window as RunClient starts it, connected to the stand-in, whose
  // state answers the HELLO.
  HWND StartClient(const PipeMessage& first) {
    fake->SetStateOnce(first);
    fake->Start();
    if (!LinkInit(&link, wsPipe.c_str(), ThisProcess)) return NULL;
    if (LinkConnect(&link, &firstState) != LINK_OK) return NULL;
    start = {NULL, &link, &firstState};
    hLogon = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_LOGON), NULL,
                                LogonDlgProc, (LPARAM)&start);
    return hLogon;
  }

  // The requests of one type the stand-in received.
  std::vector<PipeMessage> Received(uint8_t nType) {
    std::vector<PipeMessage> list;
    for (const FakeRequest& request : fake->Requests())
      if (request.msg.nType == nType) list.push_back(request.msg);
    return list;
  }
  bool Visible() { return IsWindowVisible(hLogon) != FALSE; }
  std::string Tip() { return nidTray.szTip; }

  FakeService* fake = nullptr;
  std::wstring wsPipe;
  PipeLink link = {};
  PipeMessage firstState = {};
  LogonStart start = {};
};

inline PipeMessage Blinking(PipeMessage state) {
  state.bBlink = 1;
  return state;
}

}  // namespace client_scene

#endif
