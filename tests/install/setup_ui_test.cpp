// The installer as a deployment script runs it (silently, with options):
// where each file lands in each mode, the service of the protected mode
// and the Startup shortcut of the simple one read back, an upgrade over an
// edited tolvek.ini, the refusals, and the uninstall. Everything it
// installs, the service first, is removed again before and after each
// test, so that no shortcut or service starts a guard in the other tests.
// These tests run alone (one ctest test each, run serially): the service's
// window shows on the display of their prefix only while one runs, and is
// gone long before the service would end the session (TimeForLog, the
// countdown and ForceTime of the new file: about two and a half minutes).
//
// The guard started here would ask for the shutdown once its logon time is
// over; it is stopped long before, and the veto window of this process
// refuses any request meanwhile.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "config/config.h"
#include "resource.h"
#include "support/fixture.h"
#include "support/shell_link.h"
#include "support/shutdown_veto.h"
#include "support/winprobe.h"

namespace {

const DWORD kRunWaitMs = 60000;
const DWORD kWindowWaitMs = 20000;
const DWORD kPollMs = 50;
const char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TOLVEK";
const char kUniversal[] = "Pivoine-73";
// Without /MODE: the protected mode, as on any Windows from Vista on.
const char kFirstInstall[] =
    "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa \"/MOTDEPASSE=chat noir\" "
    "/MINUTES=45";
const char kFirstInstallSimple[] =
    "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa \"/MOTDEPASSE=chat noir\" "
    "/MINUTES=45 /MODE=simple";
const char kServiceName[] = "TOLVEK";
const DWORD kServiceWaitMs = 20000;
// A shortcut's LinkFlags (a little-endian DWORD at 0x14): SLDF_RUNAS_USER.
const size_t kLinkFlagsAt = 0x14;
const DWORD kRunAsUser = 0x2000;

std::string Folder(int nCsidl) {
  char szPath[MAX_PATH] = "";
  SHGetFolderPathA(NULL, nCsidl, NULL, 0, szPath);
  return szPath;
}

// Where the installer puts things, as this Windows names the folders.
struct Places {
  std::string sProgram = Folder(CSIDL_PROGRAM_FILES) + "\\TOLVEK";
  std::string sData = Folder(CSIDL_COMMON_APPDATA) + "\\TOLVEK";
  std::string sStartup = Folder(CSIDL_COMMON_STARTUP) + "\\TOLVEK.lnk";
  std::string sMenu = Folder(CSIDL_COMMON_PROGRAMS) + "\\TOLVEK";
  std::string Program(const char* szName) const { return sProgram + "\\" + szName; }
  std::string Data(const char* szName) const { return sData + "\\" + szName; }
};

// The Windows build's folder: the test programs live in its "tests".
std::string BuildDir() {
  char szPath[MAX_PATH] = "";
  GetModuleFileNameA(NULL, szPath, MAX_PATH);
  std::string sPath = szPath;
  sPath.erase(sPath.find_last_of('\\'));
  return sPath.substr(0, sPath.find_last_of('\\'));
}

// The names in a folder, sorted; empty when it does not exist.
std::vector<std::string> Names(const std::string& sDir) {
  std::vector<std::string> list;
  WIN32_FIND_DATAA found;
  HANDLE hFind = FindFirstFileA((sDir + "\\*").c_str(), &found);
  if (hFind == INVALID_HANDLE_VALUE) return list;
  do {
    std::string sName = found.cFileName;
    if (sName != "." && sName != "..") list.push_back(sName);
  } while (FindNextFileA(hFind, &found));
  FindClose(hFind);
  std::sort(list.begin(), list.end());
  return list;
}

bool Exists(const std::string& sPath) {
  return GetFileAttributesA(sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string RegValue(const char* szName) {
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &hKey) !=
      ERROR_SUCCESS)
    return "<no key>";
  char szValue[1024] = "";
  DWORD nSize = sizeof szValue - 1;
  LONG nResult = RegQueryValueExA(hKey, szName, NULL, NULL, (BYTE*)szValue, &nSize);
  RegCloseKey(hKey);
  return nResult == ERROR_SUCCESS ? szValue : "<no value>";
}

bool UninstallKeyExists() {
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &hKey) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(hKey);
  return true;
}

// One value of the version resource of an exe.
std::string VersionValue(const std::string& sExe, const char* szName) {
  DWORD nHandle = 0;
  DWORD nSize = GetFileVersionInfoSizeA(sExe.c_str(), &nHandle);
  std::vector<char> data(nSize + 1);
  if (nSize == 0 || !GetFileVersionInfoA(sExe.c_str(), 0, nSize, data.data()))
    return "<none>";
  char* pValue = NULL;
  UINT nLength = 0;
  std::string sQuery = std::string("\\StringFileInfo\\040c04b0\\") + szName;
  if (!VerQueryValueA(data.data(), sQuery.c_str(), (void**)&pValue, &nLength))
    return "<none>";
  return pValue;
}

// Everything of ours, as bytes: files of our folders, the shortcut and the
// uninstall entry, to show that a refused run changed nothing.
std::map<std::string, std::string> Snapshot(const Places& at) {
  std::map<std::string, std::string> seen;
  for (const std::string& sDir : {at.sProgram, at.sData, at.sMenu})
    for (const std::string& sName : Names(sDir))
      seen[sDir + "\\" + sName] = ReadFileBytes(sDir + "\\" + sName);
  seen[at.sStartup] = ReadFileBytes(at.sStartup);
  for (const char* szName : {"DisplayName", "DisplayVersion", "UninstallString"})
    seen[szName] = RegValue(szName);
  return seen;
}

// The service TOLVEK as the service manager holds it.
struct ServiceInfo {
  bool bExists = false;
  DWORD nStartType = 0;
  std::string sCommand, sDisplayName, sAccount;
  DWORD nState = 0;
  DWORD nProcessId = 0;
};

ServiceInfo QueryTolvekService() {
  ServiceInfo info;
  SC_HANDLE hManager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  if (hManager == NULL) return info;
  SC_HANDLE hService = OpenServiceA(hManager, kServiceName,
                                    SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
  if (hService != NULL) {
    info.bExists = true;
    std::vector<char> buffer(8192);
    QUERY_SERVICE_CONFIGA* pConfig = (QUERY_SERVICE_CONFIGA*)buffer.data();
    DWORD nNeeded = 0;
    if (QueryServiceConfigA(hService, pConfig, (DWORD)buffer.size(), &nNeeded)) {
      info.nStartType = pConfig->dwStartType;
      info.sCommand = pConfig->lpBinaryPathName ? pConfig->lpBinaryPathName : "";
      info.sDisplayName = pConfig->lpDisplayName ? pConfig->lpDisplayName : "";
      info.sAccount = pConfig->lpServiceStartName ? pConfig->lpServiceStartName : "";
    }
    SERVICE_STATUS_PROCESS status = {};
    if (QueryServiceStatusEx(hService, SC_STATUS_PROCESS_INFO, (BYTE*)&status,
                             sizeof status, &nNeeded)) {
      info.nState = status.dwCurrentState;
      info.nProcessId = status.dwProcessId;
    }
    CloseServiceHandle(hService);
  }
  CloseServiceHandle(hManager);
  return info;
}

bool TolvekServiceRuns() {
  return QueryTolvekService().nState == SERVICE_RUNNING;
}

// Stops and deletes the service, whoever installed it.
void RemoveTolvekService() {
  SC_HANDLE hManager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  if (hManager == NULL) return;
  SC_HANDLE hService = OpenServiceA(hManager, kServiceName,
                                    SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  if (hService != NULL) {
    SERVICE_STATUS status;
    if (ControlService(hService, SERVICE_CONTROL_STOP, &status)) {
      for (DWORD nWaited = 0; nWaited < kServiceWaitMs; nWaited += kPollMs) {
        if (!QueryServiceStatus(hService, &status) ||
            status.dwCurrentState == SERVICE_STOPPED)
          break;
        Sleep(kPollMs);
      }
    }
    DeleteService(hService);
    CloseServiceHandle(hService);
  }
  CloseServiceHandle(hManager);
}

// Whether the shortcut asks Windows for an administrator's rights.
bool RunsAsAdministrator(const std::string& sLink) {
  std::string sBytes = ReadFileBytes(sLink);
  if (sBytes.size() < kLinkFlagsAt + 4) return false;
  DWORD nFlags = 0;
  for (int i = 3; i >= 0; --i)
    nFlags = (nFlags << 8) | (unsigned char)sBytes[kLinkFlagsAt + i];
  return (nFlags & kRunAsUser) != 0;
}

struct Outcome {
  DWORD nExit = 0xFFFFFFFF;
  std::string sError;  // what it wrote on its standard error stream
};

// Runs a program with its standard streams in a file, and waits for it.
Outcome RunProgram(const std::string& sExe, const std::string& sArgs) {
  Outcome outcome;
  std::string sErrPath = JoinPath(MakeTempDir("setup"), "stderr.txt");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  HANDLE hErr = CreateFileA(sErrPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            &inherit, CREATE_ALWAYS, 0, NULL);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = hErr;
  startup.hStdError = hErr;
  PROCESS_INFORMATION process = {};
  std::string sLine = "\"" + sExe + "\" " + sArgs;
  if (CreateProcessA(sExe.c_str(), &sLine[0], NULL, NULL, TRUE, 0, NULL, NULL,
                     &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, kRunWaitMs) != WAIT_OBJECT_0)
      TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &outcome.nExit);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(hErr);
  outcome.sError = ReadFileBytes(sErrPath);
  return outcome;
}

Outcome RunSetup(const std::string& sArgs) {
  return RunProgram(BuildDir() + "\\" TOLVEK_SETUP_NAME, sArgs);
}

// The uninstaller copies itself to the temporary folder, starts the copy
// and returns at once; the copy's name ends in "_.exe".
bool UninstallCopyRuns() {
  HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  bool bRuns = false;
  for (BOOL b = Process32First(hSnap, &entry); b; b = Process32Next(hSnap, &entry)) {
    std::string sName = entry.szExeFile;
    if (sName.size() == 7 && sName.substr(2) == "_.exe") bRuns = true;
  }
  CloseHandle(hSnap);
  return bRuns;
}

bool WaitFor(bool (*fnDone)(), DWORD nMs) {
  for (DWORD nWaited = 0; nWaited < nMs; nWaited += kPollMs) {
    if (fnDone()) return true;
    Sleep(kPollMs);
  }
  return fnDone();
}

// The guard, started as the Startup shortcut starts it.
struct Guard {
  PROCESS_INFORMATION process = {};
  std::string sBox;  // the text of a box it showed instead of its window

  bool Start(const std::string& sExe, const std::string& sDir) {
    std::string sLine = "\"" + sExe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(sExe.c_str(), &sLine[0], NULL, NULL, FALSE, 0, NULL,
                          sDir.c_str(), &startup, &process) != FALSE;
  }
  // Its logon window once it shows, or null (a box it showed is kept).
  HWND WaitForLogonWindow() {
    for (DWORD nWaited = 0; nWaited < kWindowWaitMs; nWaited += kPollMs) {
      for (HWND hDlg : ProcessDialogs(process.dwProcessId)) {
        if (GetDlgItem(hDlg, IDC_LOGON_ENTER)) return hDlg;
        sBox = MessageBoxText(hDlg);
      }
      if (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0)
        return NULL;
    }
    return NULL;
  }
  void Stop() { EndChild(&process); }
  ~Guard() { Stop(); }
};

BOOL CALLBACK FindDefaultButton(HWND hWnd, LPARAM lParam) {
  if ((GetWindowLongA(hWnd, GWL_STYLE) & 0x0F) != BS_DEFPUSHBUTTON) return TRUE;
  *(int*)lParam = GetDlgCtrlID(hWnd);
  return FALSE;
}

// The id of the button that Enter presses in a box.
int DefaultButton(HWND hBox) {
  int nId = 0;
  EnumChildWindows(hBox, FindDefaultButton, (LPARAM)&nId);
  return nId;
}

// The installer's wizard, driven as a parent fills it in: texts put into
// its fields, its Next button (id 1) pressed, its boxes read and closed.
struct Wizard {
  PROCESS_INFORMATION process = {};
  HWND hMain = NULL;

  bool Start(const std::string& sExe, const std::string& sArgs = "") {
    std::string sLine = "\"" + sExe + "\" " + sArgs;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(sExe.c_str(), &sLine[0], NULL, NULL, FALSE, 0, NULL,
                        NULL, &startup, &process))
      return false;
    for (DWORD nWaited = 0; nWaited < kWindowWaitMs; nWaited += kPollMs) {
      for (HWND hDlg : ProcessDialogs(process.dwProcessId))
        if (GetDlgItem(hDlg, 1)) hMain = hDlg;
      if (hMain) return true;
      Sleep(kPollMs);
    }
    return false;
  }
  // The visible edit fields of the current page, in their order.
  std::vector<HWND> Fields() { return VisibleChildren(hMain, "Edit"); }
  // Waits for a page with nCount fields.
  bool WaitForFields(size_t nCount) {
    for (DWORD nWaited = 0; nWaited < kWindowWaitMs; nWaited += kPollMs) {
      if (Fields().size() == nCount) return true;
      Sleep(kPollMs);
    }
    return false;
  }
  void Fill(const std::vector<const char*>& texts) {
    std::vector<HWND> fields = Fields();
    for (size_t i = 0; i < texts.size() && i < fields.size(); ++i)
      SendMessageA(fields[i], WM_SETTEXT, 0, (LPARAM)texts[i]);
  }
  // Waits for the last page, whose button 1 closes the wizard.
  bool WaitForLastPage() {
    for (DWORD nWaited = 0; nWaited < kRunWaitMs; nWaited += kPollMs) {
      HWND hButton = GetDlgItem(hMain, 1);
      if (IsWindowEnabled(hButton) &&
          WindowText(hButton).find("Fermer") != std::string::npos)
        return true;
      Sleep(kPollMs);
    }
    return false;
  }
  void Next() {
    PostMessageA(hMain, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED),
                 (LPARAM)GetDlgItem(hMain, 1));
  }
  // The text of the box the installer shows next, closed with OK; or,
  // given pnDefault, the id of its default button there and the box closed
  // with nPress (0: that default button). Empty when no box shows.
  std::string TakeBox(int* pnDefault = NULL, int nPress = 0) {
    for (DWORD nWaited = 0; nWaited < kWindowWaitMs; nWaited += kPollMs) {
      for (HWND hDlg : ProcessDialogs(process.dwProcessId)) {
        if (hDlg == hMain) continue;
        std::string sText = MessageBoxText(hDlg);
        if (pnDefault == NULL) {
          PressOk(hDlg);
          return sText;
        }
        *pnDefault = DefaultButton(hDlg);
        if (nPress == 0) nPress = *pnDefault;
        PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nPress, BN_CLICKED),
                     (LPARAM)GetDlgItem(hDlg, nPress));
        return sText;
      }
      Sleep(kPollMs);
    }
    return "";
  }
  DWORD WaitForExit() {
    DWORD nExit = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, kRunWaitMs) == WAIT_OBJECT_0)
      GetExitCodeProcess(process.hProcess, &nExit);
    return nExit;
  }
  ~Wizard() { EndChild(&process); }
};

bool IsPassword(HWND hField) {
  return (GetWindowLongA(hField, GWL_STYLE) & ES_PASSWORD) != 0;
}

// The example's lines up to its first account: its comments and settings.
std::vector<std::string> ExampleHeadLines() {
  std::string sText = ReadFileBytes(SourcePath("examples/tolvek.ini"));
  std::vector<std::string> lines;
  size_t nAt = 0;
  bool bInUsers = false;
  while (nAt < sText.size()) {
    size_t nEnd = sText.find("\r\n", nAt);
    if (nEnd == std::string::npos) nEnd = sText.size();
    std::string sLine = sText.substr(nAt, nEnd - nAt);
    nAt = nEnd + 2;
    if (sLine[0] == '[' && bInUsers) break;
    if (sLine == "[Users]") bInUsers = true;
    lines.push_back(sLine);
  }
  return lines;
}

// The settings the guard's own loader reads from tolvek.ini in sDir.
GuardConfig* LoadConfigIn(const std::string& sDir, int* pnCode, int* pnUsersCode) {
  std::string sOld = ChangeDir(sDir);
  GuardConfig* pConfig = NewGuardConfig();
  *pnCode = LoadGuardConfig(NULL, pConfig);
  *pnUsersCode = LoadUserAccounts(NULL, pConfig);
  ChangeDir(sOld);
  return pConfig;
}

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    StartShutdownVeto();
    RemoveEverything();
  }
  void TearDown() override {
    guard.Stop();
    RemoveEverything();
    StopShutdownVeto();
  }

  // Removes what an installation leaves, without its uninstaller.
  void RemoveEverything() {
    WaitFor([] { return !UninstallCopyRuns(); }, kRunWaitMs);
    RemoveTolvekService();
    DeleteFileA(at.sStartup.c_str());
    for (const std::string& sDir : {at.sProgram, at.sData, at.sMenu}) {
      for (const std::string& sName : Names(sDir))
        DeleteFileA((sDir + "\\" + sName).c_str());
      RemoveDirectoryA(sDir.c_str());
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  }

  void ExpectNothingInstalled() {
    EXPECT_FALSE(Exists(at.sProgram));
    EXPECT_FALSE(Exists(at.sData));
    EXPECT_FALSE(Exists(at.sStartup));
    EXPECT_FALSE(Exists(at.sMenu));
    EXPECT_FALSE(UninstallKeyExists());
    EXPECT_FALSE(QueryTolvekService().bExists);
  }

  void InstallFirst(const char* szArgs = kFirstInstallSimple) {
    Outcome outcome = RunSetup(szArgs);
    ASSERT_EQ(outcome.nExit, 0u) << outcome.sError;
    ASSERT_TRUE(Exists(at.Data("tolvek.ini")));
  }

  void InstallByHand(bool bPickSimple);

  Places at;
  Guard guard;
};

// The simple mode: the files of the guard alone, a Startup shortcut.
TEST_F(Installer, FirstSilentInstallPutsEachFileWhereItBelongs) {
  Outcome outcome = RunSetup(kFirstInstallSimple);
  ASSERT_EQ(outcome.nExit, 0u) << outcome.sError;
  EXPECT_EQ(outcome.sError, "");

  EXPECT_EQ(Names(at.sProgram),
            (std::vector<std::string>{"guide.txt", "tolvek-verif.exe",
                                      "tolvek.exe", "uninstall.exe"}));
  EXPECT_EQ(ReadFileBytes(at.Program("tolvek.exe")),
            ReadFileBytes(BuildDir() + "\\tolvek.exe"));
  EXPECT_EQ(ReadFileBytes(at.Program("tolvek-verif.exe")),
            ReadFileBytes(BuildDir() + "\\tolvek-verif.exe"));
  EXPECT_EQ(ReadFileBytes(at.Program("guide.txt")),
            ReadFileBytes(BuildDir() + "\\installer\\guide.txt"));
  EXPECT_EQ(Names(at.sData),
            (std::vector<std::string>{"tolvek.ini", "tolvek.ini.exemple"}));
  EXPECT_EQ(ReadFileBytes(at.Data("tolvek.ini.exemple")),
            ReadFileBytes(BuildDir() + "\\installer\\tolvek.ini.exemple"));
  EXPECT_TRUE(Exists(at.sStartup));
  EXPECT_EQ(Names(at.sMenu),
            (std::vector<std::string>{"Désinstaller TOLVEK.lnk",
                                      "Guide de TOLVEK.lnk",
                                      "Vérifier la configuration.lnk"}));

  // The new tolvek.ini as the guard reads it: the example's settings, the
  // universal password given, the day's time on (the example only shows
  // it), and the one account given.
  int nCode = -1, nUsersCode = -1;
  GuardConfig* pExample = LoadConfigIn(
      SourcePath("examples"), &nCode, &nUsersCode);
  ASSERT_EQ(nCode, 0);
  GuardConfig* pInstalled = LoadConfigIn(at.sData, &nCode, &nUsersCode);
  ASSERT_EQ(nCode, 0);
  ASSERT_EQ(nUsersCode, 0);
  EXPECT_STREQ(pInstalled->szUniversal, kUniversal);
  EXPECT_EQ(pInstalled->nTests, pExample->nTests);
  EXPECT_EQ(pInstalled->nTimeWarning, pExample->nTimeWarning);
  EXPECT_EQ(pInstalled->nTimeForLog, pExample->nTimeForLog);
  EXPECT_EQ(pInstalled->wEndTimeMs, pExample->wEndTimeMs);
  EXPECT_EQ(pInstalled->nForceTime, pExample->nForceTime);
  EXPECT_EQ(pExample->bPerDay, 0);
  EXPECT_EQ(pInstalled->bPerDay, 1);
  ASSERT_EQ(pInstalled->nUsers, 1);
  EXPECT_STREQ(pInstalled->pUsers[0]->szName, "Léa");
  EXPECT_STREQ(pInstalled->pUsers[0]->szPassword, "chat noir");
  EXPECT_EQ(pInstalled->pUsers[0]->dTimeAllowed, 45.0);
  EXPECT_EQ(pInstalled->pUsers[0]->dTimeUsed, 0.0);
  EXPECT_STREQ(pInstalled->pUsers[0]->szLogDate, "");

  // Its text: every comment of the example, in order, in Windows-1252
  // with CRLF line ends; the one that shows the day's time is the key.
  std::string sIni = ReadFileBytes(at.Data("tolvek.ini"));
  std::string sLines = "\r\n" + sIni;
  size_t nAt = 0;
  bool bPerDayShown = false;
  for (std::string sLine : ExampleHeadLines()) {
    if (sLine.empty() || sLine[0] != ';') continue;
    if (sLine == ";PerDay=1") {
      sLine = "PerDay=1";
      bPerDayShown = true;
    }
    SCOPED_TRACE(sLine);
    size_t nFound = sLines.find("\r\n" + sLine + "\r\n", nAt);
    ASSERT_NE(nFound, std::string::npos);
    nAt = nFound + sLine.size();
  }
  EXPECT_TRUE(bPerDayShown);
  for (size_t i = 0; i < sIni.size(); ++i) {
    if (sIni[i] != '\n') continue;
    ASSERT_EQ(sIni[i - 1], '\r') << "at byte " << i;
  }

  // The example's published universal password is in no installed file.
  for (const std::string& sDir : {at.sProgram, at.sData})
    for (const std::string& sName : Names(sDir)) {
      SCOPED_TRACE(sName);
      EXPECT_EQ(ReadFileBytes(sDir + "\\" + sName).find(pExample->szUniversal),
                std::string::npos);
    }
  FreeGuardConfig(pExample);
  FreeGuardConfig(pInstalled);

  // Add/Remove Programs, with the version and publisher of the exe itself.
  EXPECT_EQ(RegValue("DisplayName"), "TOLVEK");
  EXPECT_EQ(RegValue("DisplayVersion"),
            VersionValue(at.Program("tolvek.exe"), "ProductVersion"));
  EXPECT_EQ(RegValue("Publisher"),
            VersionValue(at.Program("tolvek.exe"), "CompanyName"));
  std::string sUninstall = "\"" + at.Program("uninstall.exe") + "\"";
  EXPECT_EQ(RegValue("UninstallString"), sUninstall);
  EXPECT_EQ(RegValue("QuietUninstallString"), sUninstall + " /S");
  EXPECT_EQ(RegValue("Mode"), "simple");
  EXPECT_FALSE(QueryTolvekService().bExists);
  Shortcut checker;
  ASSERT_TRUE(ReadShortcut(at.sMenu + "\\Vérifier la configuration.lnk", &checker));
  EXPECT_FALSE(RunsAsAdministrator(at.sMenu + "\\Vérifier la configuration.lnk"));
}

// Without /MODE, the protected mode: the service installed and running,
// automatic start, as the system; the file with the forced end; no
// Startup shortcut; the file opened and checked as an administrator.
TEST_F(Installer, DefaultSilentInstallIsProtectedByTheService) {
  Outcome outcome = RunSetup(kFirstInstall);
  ASSERT_EQ(outcome.nExit, 0u) << outcome.sError;
  EXPECT_EQ(outcome.sError, "");

  EXPECT_EQ(Names(at.sProgram),
            (std::vector<std::string>{"guide.txt", "tolvek-service.exe",
                                      "tolvek-verif.exe", "tolvek.exe",
                                      "uninstall.exe"}));
  EXPECT_EQ(ReadFileBytes(at.Program("tolvek-service.exe")),
            ReadFileBytes(BuildDir() + "\\tolvek-service.exe"));
  ServiceInfo service = QueryTolvekService();
  ASSERT_TRUE(service.bExists);
  EXPECT_EQ(service.nStartType, (DWORD)SERVICE_AUTO_START);
  EXPECT_EQ(service.sCommand, "\"" + at.Program("tolvek-service.exe") + "\"");
  EXPECT_EQ(service.sDisplayName, "Gardien TOLVEK");
  EXPECT_EQ(service.sAccount, "LocalSystem");
  EXPECT_TRUE(WaitFor(TolvekServiceRuns, kServiceWaitMs));
  EXPECT_EQ(RegValue("Mode"), "protege");

  // The new file: the day's time and the forced end a minute after the
  // request (the example only shows both).
  int nCode = -1, nUsersCode = -1;
  GuardConfig* pExample = LoadConfigIn(SourcePath("examples"), &nCode, &nUsersCode);
  EXPECT_EQ(pExample->nForceTime, 0);
  GuardConfig* pInstalled = LoadConfigIn(at.sData, &nCode, &nUsersCode);
  ASSERT_EQ(nCode, 0);
  ASSERT_EQ(nUsersCode, 0);
  EXPECT_STREQ(pInstalled->szUniversal, kUniversal);
  EXPECT_EQ(pInstalled->bPerDay, 1);
  EXPECT_EQ(pInstalled->nForceTime, 60);
  ASSERT_EQ(pInstalled->nUsers, 1);
  EXPECT_STREQ(pInstalled->pUsers[0]->szName, "Léa");
  FreeGuardConfig(pExample);
  FreeGuardConfig(pInstalled);
  std::string sIni = ReadFileBytes(at.Data("tolvek.ini"));
  EXPECT_NE(sIni.find("\r\nForceTime=60\r\n"), std::string::npos);
  EXPECT_EQ(sIni.find(";ForceTime=60"), std::string::npos);

  EXPECT_FALSE(Exists(at.sStartup));
  EXPECT_EQ(Names(at.sMenu),
            (std::vector<std::string>{"Désinstaller TOLVEK.lnk",
                                      "Guide de TOLVEK.lnk",
                                      "Modifier la configuration.lnk",
                                      "Vérifier la configuration.lnk"}));
  std::string sQuotedIni = "\"" + at.Data("tolvek.ini") + "\"";
  Shortcut edit;
  std::string sEdit = at.sMenu + "\\Modifier la configuration.lnk";
  ASSERT_TRUE(ReadShortcut(sEdit, &edit));
  std::string sNotepad = Folder(CSIDL_WINDOWS) + "\\notepad.exe";
  EXPECT_EQ(lstrcmpiA(edit.sTarget.c_str(), sNotepad.c_str()), 0) << edit.sTarget;
  EXPECT_EQ(edit.sArguments, sQuotedIni);
  EXPECT_TRUE(RunsAsAdministrator(sEdit));
  Shortcut check;
  std::string sCheck = at.sMenu + "\\Vérifier la configuration.lnk";
  ASSERT_TRUE(ReadShortcut(sCheck, &check));
  EXPECT_EQ(check.sTarget, at.Program("tolvek-verif.exe"));
  EXPECT_EQ(check.sArguments, sQuotedIni);
  EXPECT_TRUE(RunsAsAdministrator(sCheck));
  EXPECT_FALSE(RunsAsAdministrator(at.sMenu + "\\Guide de TOLVEK.lnk"));
  Outcome checked = RunProgram(check.sTarget, check.sArguments);
  EXPECT_EQ(checked.nExit, 0u) << checked.sError;
}

// The mode page's two choices, protected first; empty until it shows.
std::vector<HWND> ModeChoices(HWND hMain) {
  std::vector<HWND> list;
  for (HWND hButton : VisibleChildren(hMain, "Button"))
    if ((GetWindowLongA(hButton, GWL_STYLE) & 0x0F) == BS_AUTORADIOBUTTON)
      list.push_back(hButton);
  return list;
}

// A first install by hand: the mode (protected unless the parent picks
// the simple one), the universal password typed twice in hidden fields,
// refused when empty or when the two differ, then the first account; the
// file then holds what was typed.
TEST_F(Installer, FirstInstallByHandAsksTheModeAndTheUniversalPasswordTwice) {
  struct Row {
    const char* szMode;
    bool bPickSimple;
  } rows[] = {{"protege", false}, {"simple", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szMode);
    RemoveEverything();
    InstallByHand(row.bPickSimple);
    EXPECT_EQ(RegValue("Mode"), row.szMode);
    EXPECT_EQ(Exists(at.sStartup), row.bPickSimple);
    EXPECT_EQ(QueryTolvekService().bExists, !row.bPickSimple);
  }
}

void Installer::InstallByHand(bool bPickSimple) {
  Wizard wizard;
  ASSERT_TRUE(wizard.Start(BuildDir() + "\\" TOLVEK_SETUP_NAME));
  wizard.Next();  // the welcome page
  std::vector<HWND> choices;
  for (DWORD nWaited = 0; nWaited < kWindowWaitMs && choices.size() != 2;
       nWaited += kPollMs) {
    Sleep(kPollMs);
    choices = ModeChoices(wizard.hMain);
  }
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_NE(WindowText(choices[0]).find("protégé (recommandé)"), std::string::npos);
  EXPECT_EQ(SendMessageA(choices[0], BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(choices[1], BM_GETCHECK, 0, 0), BST_UNCHECKED);
  if (bPickSimple) {
    SendMessageA(choices[1], BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(choices[0], BM_GETCHECK, 0, 0), BST_UNCHECKED);
  }
  wizard.Next();
  ASSERT_TRUE(wizard.WaitForFields(2));
  for (HWND hField : wizard.Fields()) EXPECT_TRUE(IsPassword(hField));

  wizard.Next();
  EXPECT_EQ(wizard.TakeBox(), "Le mot de passe universel ne peut pas être vide.");
  wizard.Fill({"Pivoine-73", "Pivoine-37"});
  wizard.Next();
  EXPECT_EQ(wizard.TakeBox(), "Les deux mots de passe universels tapés diffèrent.");
  wizard.Fill({"Pivoine-73", "Pivoine-73"});
  wizard.Next();

  ASSERT_TRUE(wizard.WaitForFields(4));
  std::vector<HWND> fields = wizard.Fields();
  EXPECT_FALSE(IsPassword(fields[0]));  // the name
  EXPECT_TRUE(IsPassword(fields[1]));
  EXPECT_TRUE(IsPassword(fields[2]));
  wizard.Fill({"Léa", "chat noir", "chat noir", "45"});
  wizard.Next();
  ASSERT_TRUE(wizard.WaitForLastPage());
  wizard.Next();
  EXPECT_EQ(wizard.WaitForExit(), 0u);

  int nCode = -1, nUsersCode = -1;
  GuardConfig* pInstalled = LoadConfigIn(at.sData, &nCode, &nUsersCode);
  EXPECT_EQ(nCode, 0);
  EXPECT_EQ(nUsersCode, 0);
  EXPECT_STREQ(pInstalled->szUniversal, kUniversal);
  EXPECT_EQ(pInstalled->bPerDay, 1);
  ASSERT_EQ(pInstalled->nUsers, 1);
  EXPECT_STREQ(pInstalled->pUsers[0]->szName, "Léa");
  EXPECT_STREQ(pInstalled->pUsers[0]->szPassword, "chat noir");
  EXPECT_EQ(pInstalled->pUsers[0]->dTimeAllowed, 45.0);
  EXPECT_EQ(pInstalled->nForceTime, bPickSimple ? 0 : 60);
  FreeGuardConfig(pInstalled);
}

// The Startup shortcut starts the installed exe in the data folder, where
// the guard finds its tolvek.ini and shows its logon window; the Start
// menu's entries open the guide, check the file and uninstall.
TEST_F(Installer, StartupShortcutStartsTheGuardWithItsFile) {
  InstallFirst(kFirstInstallSimple);
  Shortcut startup;
  ASSERT_TRUE(ReadShortcut(at.sStartup, &startup));
  EXPECT_EQ(startup.sTarget, at.Program("tolvek.exe"));
  EXPECT_EQ(startup.sWorkingDir, at.sData);
  EXPECT_EQ(startup.sArguments, "");

  ASSERT_TRUE(guard.Start(startup.sTarget, startup.sWorkingDir));
  HWND hLogon = guard.WaitForLogonWindow();
  EXPECT_NE(hLogon, (HWND)NULL) << "box instead: " << guard.sBox;
  EXPECT_EQ(guard.sBox, "");
  guard.Stop();

  Shortcut menu;
  ASSERT_TRUE(ReadShortcut(at.sMenu + "\\Guide de TOLVEK.lnk", &menu));
  EXPECT_EQ(menu.sTarget, at.Program("guide.txt"));
  ASSERT_TRUE(ReadShortcut(at.sMenu + "\\Désinstaller TOLVEK.lnk", &menu));
  EXPECT_EQ(menu.sTarget, at.Program("uninstall.exe"));
  // The checker, on the installed file.
  ASSERT_TRUE(ReadShortcut(at.sMenu + "\\Vérifier la configuration.lnk", &menu));
  EXPECT_EQ(menu.sTarget, at.Program("tolvek-verif.exe"));
  EXPECT_EQ(menu.sArguments, "\"" + at.Data("tolvek.ini") + "\"");
  // It finds nothing wrong in the file the installer wrote.
  Outcome checked = RunProgram(menu.sTarget, menu.sArguments);
  EXPECT_EQ(checked.nExit, 0u) << checked.sError;
}

// Installing again keeps the parent's tolvek.ini byte for byte, whatever
// options come with it, and refreshes the example beside it.
TEST_F(Installer, UpgradeKeepsAnEditedIniByteForByte) {
  InstallFirst();
  std::string sEdited = ReadFileBytes(at.Data("tolvek.ini")) +
                        "\r\n[Tom]\r\nPassword=x y\r\nTimeAllowed=010\r\n"
                        "TimeUsed=7\nLogDate=23/12/26";
  WriteFileBytes(at.Data("tolvek.ini"), sEdited);
  const char* rows[] = {"/S", kFirstInstall, "/S /UNIVERSEL=autre"};
  for (const char* szArgs : rows) {
    SCOPED_TRACE(szArgs);
    WriteFileBytes(at.Data("tolvek.ini.exemple"), "ancien");
    Outcome outcome = RunSetup(szArgs);
    EXPECT_EQ(outcome.nExit, 0u) << outcome.sError;
    EXPECT_EQ(ReadFileBytes(at.Data("tolvek.ini")), sEdited);
    EXPECT_EQ(ReadFileBytes(at.Data("tolvek.ini.exemple")),
              ReadFileBytes(BuildDir() + "\\installer\\tolvek.ini.exemple"));
    EXPECT_EQ(RegValue("Mode"), "simple");
    EXPECT_TRUE(Exists(at.sStartup));
    EXPECT_FALSE(QueryTolvekService().bExists);
  }
}

// An upgrade of the protected mode stops the running service itself,
// keeps the file byte for byte and starts the service again (a process of
// its own); the installed mode stays, whatever /MODE says.
TEST_F(Installer, ProtectedUpgradeKeepsTheIniAndRestartsTheService) {
  InstallFirst(kFirstInstall);
  ASSERT_TRUE(WaitFor(TolvekServiceRuns, kServiceWaitMs));
  std::string sEdited = ReadFileBytes(at.Data("tolvek.ini")) +
                        "\r\n[Tom]\r\nPassword=x y\r\nTimeAllowed=010\r\n"
                        "TimeUsed=7\nLogDate=23/12/26";
  WriteFileBytes(at.Data("tolvek.ini"), sEdited);
  const char* rows[] = {"/S", "/S /MODE=simple"};
  for (const char* szArgs : rows) {
    SCOPED_TRACE(szArgs);
    DWORD nBefore = QueryTolvekService().nProcessId;
    Outcome outcome = RunSetup(szArgs);
    EXPECT_EQ(outcome.nExit, 0u) << outcome.sError;
    EXPECT_EQ(ReadFileBytes(at.Data("tolvek.ini")), sEdited);
    EXPECT_TRUE(WaitFor(TolvekServiceRuns, kServiceWaitMs));
    EXPECT_NE(QueryTolvekService().nProcessId, nBefore);
    EXPECT_EQ(RegValue("Mode"), "protege");
    EXPECT_FALSE(Exists(at.sStartup));
  }
}

// While the guard runs (it holds its mutex), neither the installer nor
// the uninstaller changes anything, and both say so.
TEST_F(Installer, RefusesWhileTheGuardRuns) {
  InstallFirst();
  ASSERT_TRUE(guard.Start(at.Program("tolvek.exe"), at.sData));
  ASSERT_NE(guard.WaitForLogonWindow(), (HWND)NULL) << guard.sBox;
  std::map<std::string, std::string> before = Snapshot(at);

  Outcome setup = RunSetup("/S");
  EXPECT_EQ(setup.nExit, 3u);
  EXPECT_NE(setup.sError.find("en cours d'exécution"), std::string::npos)
      << setup.sError;
  EXPECT_EQ(Snapshot(at), before);

  // Run in place, the uninstaller's own exit code comes back.
  Outcome inPlace = RunProgram(at.Program("uninstall.exe"), "/S _?=" + at.sProgram);
  EXPECT_EQ(inPlace.nExit, 3u);
  EXPECT_EQ(Snapshot(at), before);
  // Run as Windows runs it, its copy refuses as well.
  RunProgram(at.Program("uninstall.exe"), "/S");
  ASSERT_TRUE(WaitFor([] { return !UninstallCopyRuns(); }, kRunWaitMs));
  EXPECT_EQ(Snapshot(at), before);
}

// A running service that no protected installation owns (installed from
// elsewhere) refuses a first install, which then changes nothing.
TEST_F(Installer, RefusesWhileAServiceItDoesNotOwnRuns) {
  Outcome service = RunProgram(BuildDir() + "\\tolvek-service.exe", "/install");
  ASSERT_EQ(service.nExit, 0u) << service.sError;
  ASSERT_TRUE(WaitFor(TolvekServiceRuns, kServiceWaitMs));
  ServiceInfo before = QueryTolvekService();

  Outcome setup = RunSetup(kFirstInstall);
  EXPECT_EQ(setup.nExit, 3u);
  EXPECT_NE(setup.sError.find("Le service TOLVEK est en cours d'exécution"),
            std::string::npos) << setup.sError;
  EXPECT_FALSE(Exists(at.sProgram));
  EXPECT_FALSE(Exists(at.Data("tolvek.ini")));
  EXPECT_FALSE(UninstallKeyExists());
  ServiceInfo after = QueryTolvekService();
  EXPECT_EQ(after.sCommand, before.sCommand);
  EXPECT_EQ(after.nProcessId, before.nProcessId);
}

// A silent first install needs a universal password and a first account
// that the guard can read back as given; otherwise it installs nothing.
TEST_F(Installer, SilentFirstInstallWithoutUsableValuesInstallsNothing) {
  const char* rows[] = {
      "/S",
      "/S /COMPTE=Léa /MOTDEPASSE=x",
      "/S /UNIVERSEL= /COMPTE=Léa /MOTDEPASSE=x",
      "/S \"/UNIVERSEL=deux mots\" /COMPTE=Léa /MOTDEPASSE=x",
      "/S /UNIVERSEL=a,b /COMPTE=Léa /MOTDEPASSE=x",
      "/S /UNIVERSEL=Pivoine-73",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa",
      "/S /UNIVERSEL=Pivoine-73 \"/COMPTE=Léa Martin\" /MOTDEPASSE=x",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=a=b /MOTDEPASSE=x",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=[Léa /MOTDEPASSE=x",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=;Léa /MOTDEPASSE=x",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Users /MOTDEPASSE=x",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa \"/MOTDEPASSE=chat \"",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MINUTES=010",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MINUTES=0",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MINUTES=1441",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MINUTES=4x",
      // Not above the example's warning margin of 5 minutes.
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MINUTES=5",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MINUTES=1",
      // The account's password is the universal one.
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=Pivoine-73",
      // A mode that is neither of the two.
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MODE=",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MODE=normal",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MODE=protégé",
      "/S /UNIVERSEL=Pivoine-73 /COMPTE=Léa /MOTDEPASSE=x /MODE=Simple",
  };
  for (const char* szArgs : rows) {
    SCOPED_TRACE(szArgs);
    Outcome outcome = RunSetup(szArgs);
    EXPECT_EQ(outcome.nExit, 4u);
    EXPECT_NE(outcome.sError.find("Rien n'a été installé."), std::string::npos)
        << outcome.sError;
    ExpectNothingInstalled();
  }
}

// The uninstall, run as Add/Remove Programs runs it silently, removes all
// of ours (the running service first) but tolvek.ini, which a later
// install then keeps.
TEST_F(Installer, UninstallLeavesOnlyTolvekIni) {
  struct Row {
    const char* szInstall;
    const char* szAgain;
  } rows[] = {{kFirstInstallSimple, "/S /MODE=simple"}, {kFirstInstall, "/S"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szInstall);
    RemoveEverything();
    InstallFirst(row.szInstall);
    std::string sUsed = ReadFileBytes(at.Data("tolvek.ini")) + "; utilisé\r\n";
    WriteFileBytes(at.Data("tolvek.ini"), sUsed);

    Outcome outcome = RunProgram(at.Program("uninstall.exe"), "/S");
    EXPECT_EQ(outcome.nExit, 0u);
    ASSERT_TRUE(WaitFor([] { return !UninstallKeyExists(); }, kRunWaitMs));
    ASSERT_TRUE(WaitFor([] { return !UninstallCopyRuns(); }, kRunWaitMs));
    EXPECT_FALSE(QueryTolvekService().bExists);
    EXPECT_FALSE(Exists(at.sProgram));
    EXPECT_FALSE(Exists(at.sStartup));
    EXPECT_FALSE(Exists(at.sMenu));
    EXPECT_EQ(Names(at.sData), (std::vector<std::string>{"tolvek.ini"}));
    EXPECT_EQ(ReadFileBytes(at.Data("tolvek.ini")), sUsed);

    Outcome again = RunSetup(row.szAgain);
    EXPECT_EQ(again.nExit, 0u) << again.sError;
    EXPECT_EQ(ReadFileBytes(at.Data("tolvek.ini")), sUsed);
  }
}

// The uninstall by hand asks whether to keep tolvek.ini: kept when the
// parent just confirms, removed (with its folder) only on No. Run in place:
// the usual start hands over to a copy of itself, another process.
TEST_F(Installer, UninstallByHandKeepsTolvekIniUnlessToldNo) {
  struct Row {
    const char* szName;
    int nPress;  // 0: the default button
    std::vector<std::string> listLeft;
  } rows[] = {
      {"default", 0, {"tolvek.ini"}},
      {"no", IDNO, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szName);
    InstallFirst();
    std::string sIni = ReadFileBytes(at.Data("tolvek.ini"));
    Wizard wizard;
    ASSERT_TRUE(wizard.Start(at.Program("uninstall.exe"), "_?=" + at.sProgram));
    wizard.Next();  // the confirmation page
    int nDefault = 0;
    std::string sQuestion = wizard.TakeBox(&nDefault, row.nPress);
    EXPECT_NE(sQuestion.find("Conserver le fichier de configuration"),
              std::string::npos) << sQuestion;
    EXPECT_EQ(nDefault, IDYES);
    ASSERT_TRUE(wizard.WaitForLastPage());
    wizard.Next();
    EXPECT_EQ(wizard.WaitForExit(), 0u);
    EXPECT_EQ(Names(at.sData), row.listLeft);
    if (!row.listLeft.empty())
      EXPECT_EQ(ReadFileBytes(at.Data("tolvek.ini")), sIni);
    else
      EXPECT_FALSE(Exists(at.sData));
    EXPECT_FALSE(Exists(at.sStartup));
    EXPECT_FALSE(UninstallKeyExists());
    RemoveEverything();
  }
}

}  // namespace
