// Every scene of a suite in a child process of its own.
#include "support/scene_runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "support/fixture.h"

const char kSceneDone[] = "done\n";

bool InSceneChild(const char* szReportVariable) {
  return getenv(szReportVariable) != NULL;
}

void ReportSceneDone(const char* szReportVariable, bool bPassed) {
  if (bPassed) WriteFileBytes(getenv(szReportVariable), kSceneDone);
}

static BOOL CALLBACK CountOwnWindow(HWND hWnd, LPARAM lParam) {
  DWORD nProcess = 0;
  GetWindowThreadProcessId(hWnd, &nProcess);
  if (nProcess == GetCurrentProcessId()) ++*(int*)lParam;
  return TRUE;
}

// One scene in a child process; its output goes to ours.
static void RunScene(const char* szSuite, const std::string& sName,
                     const char* szReportVariable, const std::string& sReport,
                     DWORD nTimeoutMs) {
  char szExe[MAX_PATH] = "";
  GetModuleFileNameA(NULL, szExe, MAX_PATH);
  std::string sCommand = std::string("\"") + szExe + "\" --gtest_filter=" +
                         szSuite + "." + sName;
  SetEnvironmentVariableA(szReportVariable, sReport.c_str());
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  BOOL bStarted = CreateProcessA(szExe, &sCommand[0], NULL, NULL, TRUE, 0,
                                 NULL, NULL, &startup, &process);
  SetEnvironmentVariableA(szReportVariable, NULL);
  ASSERT_TRUE(bStarted);
  DWORD nWait = WaitForSingleObject(process.hProcess, nTimeoutMs);
  if (nWait != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
  DWORD nExit = 0;
  GetExitCodeProcess(process.hProcess, &nExit);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(nWait, WAIT_OBJECT_0) << "the scene hung";
  EXPECT_EQ(nExit, 0u);
  EXPECT_EQ(ReadFileBytes(sReport), kSceneDone) << "the scene did not finish";
}

void RunEverySceneInChild(const char* szSuite, const char* szReportVariable,
                          DWORD nTimeoutMs) {
  const ::testing::UnitTest* pUnit = ::testing::UnitTest::GetInstance();
  std::string sReportDir = MakeTempDir("scene_report");
  int nScenes = 0;
  for (int nSuite = 0; nSuite < pUnit->total_test_suite_count(); ++nSuite) {
    const ::testing::TestSuite* pSuite = pUnit->GetTestSuite(nSuite);
    if (strcmp(pSuite->name(), szSuite) != 0) continue;
    for (int nTest = 0; nTest < pSuite->total_test_count(); ++nTest) {
      std::string sName = pSuite->GetTestInfo(nTest)->name();
      SCOPED_TRACE(sName);
      int nOwnWindows = 0;
      EnumWindows(CountOwnWindow, (LPARAM)&nOwnWindows);
      ASSERT_EQ(nOwnWindows, 0)
          << "a window here would be asked to end before the scene's";
      RunScene(szSuite, sName, szReportVariable,
               JoinPath(sReportDir, (sName + ".txt").c_str()), nTimeoutMs);
      ++nScenes;
    }
  }
  EXPECT_GT(nScenes, 0);
}
