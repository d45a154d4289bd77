// The whole program started as Windows starts it: tolvek.exe in a folder
// of its own with its tolvek.ini, its boxes answered from here, its exit
// code read back. The single-instance rule, a failed start and the end.
//
// The guard's shutdown request stops at this test's veto window: the test,
// the guard's parent, has the lower process id (support/shutdown_veto.h).
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "resource.h"
#include "session/account_ini.h"
#include "ui/state.h"
#include "support/fixture.h"
#include "support/shutdown_veto.h"
#include "support/winprobe.h"

namespace {

const DWORD kStartWaitMs = 20000;
const DWORD kEndWaitMs = 30000;
const DWORD kSettleMs = 1000;
const DWORD kPollMs = 10;

// The guard beside the test programs' folder.
std::string GuardExe() {
  char szPath[MAX_PATH] = "";
  GetModuleFileNameA(NULL, szPath, MAX_PATH);
  std::string sPath = szPath;
  sPath.erase(sPath.find_last_of('\\'));  // tests
  sPath.erase(sPath.find_last_of('\\') + 1);
  return sPath + "tolvek.exe";
}

struct GuardRun {
  PROCESS_INFORMATION process = {};
  std::vector<std::string> listBoxes;  // "caption|text", in order
  int nWindowsSeen = 0;

  bool Start(const std::string& sDir) {
    std::string sExe = GuardExe();
    std::string sCommand = "\"" + sExe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(sExe.c_str(), &sCommand[0], NULL, NULL, FALSE, 0,
                          NULL, sDir.c_str(), &startup, &process) != FALSE;
  }

  // The logon window once it shows, or null.
  // Releases the guard as a supervisor does: the tray event, then the
  // universal password typed into the supervisor window and confirmed.
  bool ReleaseFromTray(HWND hLogon, const char* szUniversal) {
    PostMessageA(hLogon, WM_TRAYNOTIFY, IDI_GUARD, WM_MOUSEMOVE);
    for (DWORD nWaited = 0; nWaited < kStartWaitMs; nWaited += kPollMs) {
      for (HWND hDlg : ProcessDialogs(process.dwProcessId)) {
        if (GetDlgItem(hDlg, IDC_SUP_VALIDATE) == NULL) continue;
        SendMessageA(GetDlgItem(hDlg, IDC_SUP_PASSWORD), WM_SETTEXT, 0,
                     (LPARAM)szUniversal);
        PostMessageA(hDlg, WM_COMMAND,
                     MAKEWPARAM(IDC_SUP_VALIDATE, BN_CLICKED),
                     (LPARAM)GetDlgItem(hDlg, IDC_SUP_VALIDATE));
        return true;
      }
      Sleep(kPollMs);
    }
    return false;
  }

  HWND WaitForLogonWindow() {
    for (DWORD nWaited = 0; nWaited < kStartWaitMs; nWaited += kPollMs) {
      for (HWND hDlg : ProcessDialogs(process.dwProcessId))
        if (GetDlgItem(hDlg, IDC_LOGON_ENTER)) return hDlg;
      Sleep(kPollMs);
    }
    return NULL;
  }

  // Waits for the exit, answering each box with OK; the exit code, or -1
  // when the process had to be stopped.
  long WaitForExit(DWORD nMs) {
    std::vector<HWND> listAnswered;
    for (DWORD nWaited = 0; nWaited < nMs; nWaited += kPollMs) {
      if (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0) {
        DWORD nExit = 0;
        GetExitCodeProcess(process.hProcess, &nExit);
        return (long)nExit;
      }
      for (HWND hDlg : ProcessDialogs(process.dwProcessId)) {
        ++nWindowsSeen;
        if (GetDlgItem(hDlg, IDOK) == NULL) continue;
        bool bAnswered = false;
        for (HWND h : listAnswered) bAnswered = bAnswered || h == hDlg;
        if (bAnswered) continue;
        listAnswered.push_back(hDlg);
        listBoxes.push_back(WindowText(hDlg) + "|" + MessageBoxText(hDlg));
        PressOk(hDlg);
      }
    }
    TerminateProcess(process.hProcess, 99);
    return -1;
  }

  ~GuardRun() { EndChild(&process); }
};

class GuardProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    StartShutdownVeto();
    sDir = MakeTempDir("logon_main");
    sIni = JoinPath(sDir, "tolvek.ini");
  }
  void TearDown() override { StopShutdownVeto(); }

  // alice with 30 minutes, the logon wait and the countdown as given.
  std::string Ini(int nForLog) {
    IniSettings settings;
    settings.nForLog = nForLog;
    std::string sText =
        IniText(settings, {{"alice", "pw", 30, 0, Yesterday()}});
    size_t nAt = sText.find("EndTime=30\r\n");
    return sText.replace(nAt, strlen("EndTime=30"), "EndTime=0");
  }

  std::string sDir, sIni;
};

// While a guard runs, a second start ends at once with code 0 and shows
// nothing; the first runs on, and its release ends it with code 0 and no
// request to Windows.
TEST_F(GuardProgram, SecondInstanceExitsAtOnceAndSilently) {
  std::string sText = Ini(600);
  WriteFileBytes(sIni, sText);
  GuardRun first;
  ASSERT_TRUE(first.Start(sDir));
  HWND hFirst = first.WaitForLogonWindow();
  ASSERT_NE(hFirst, (HWND)NULL);

  GuardRun second;
  ASSERT_TRUE(second.Start(sDir));
  EXPECT_EQ(second.WaitForExit(kStartWaitMs), 0);
  EXPECT_EQ(second.nWindowsSeen, 0);
  EXPECT_TRUE(second.listBoxes.empty());

  EXPECT_EQ(WaitForSingleObject(first.process.hProcess, 0),
            (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(IsWindowVisible(hFirst));
  // Another program's release message is ignored; the supervisor's works.
  PostMessageA(hFirst, WM_RELEASEGUARD, 0, 0);
  Sleep(kSettleMs);
  EXPECT_TRUE(IsWindowVisible(hFirst));
  EXPECT_TRUE(first.ReleaseFromTray(hFirst, "sesame"));
  EXPECT_EQ(first.WaitForExit(kEndWaitMs), 0);
  EXPECT_TRUE(first.listBoxes.empty());
  EXPECT_EQ(ReadFileBytes(sIni), sText);
  Sleep(kSettleMs);
  EXPECT_EQ(shutdownSeen.nQueries, 0);
}

// Without tolvek.ini: the loader's box, then message 2, then the program
// ends with code 0 without asking Windows anything.
TEST_F(GuardProgram, FailedStartEndsWithCodeZero) {
  GuardRun guard;
  ASSERT_TRUE(guard.Start(sDir));
  EXPECT_EQ(guard.WaitForExit(kEndWaitMs), 0);
  EXPECT_EQ(guard.listBoxes,
            (std::vector<std::string>{
                "Erreur|tolvek.ini : Auteur du fichier de configuration "
                "inconnu !.",
                "Erreur|IHM OnCreate : initialisation impossible !."}));
  Sleep(kSettleMs);
  EXPECT_EQ(shutdownSeen.nQueries, 0);
}

// Nobody logs on within TimeForLog 1: the countdown of EndTime 0, the
// shutdown request (vetoed here), and still code 0.
TEST_F(GuardProgram, EndOfTheLogonWaitEndsWithCodeZeroAfterTheRequest) {
  std::string sText = Ini(1);
  WriteFileBytes(sIni, sText);
  GuardRun guard;
  ASSERT_TRUE(guard.Start(sDir));
  EXPECT_EQ(guard.WaitForExit(kEndWaitMs), 0);
  EXPECT_TRUE(guard.listBoxes.empty());
  EXPECT_EQ(ReadFileBytes(sIni), sText);
  ASSERT_TRUE(
      PumpUntil([] { return shutdownSeen.nEndsVetoed >= 1; }, kEndWaitMs))
      << "the guard's shutdown request did not arrive";
  EXPECT_EQ(shutdownSeen.nQueries, 1);
}

}  // namespace
