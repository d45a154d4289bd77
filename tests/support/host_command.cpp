// Unix commands from a Windows test program: Wine starts a Unix program
// from CreateProcess but gives no handle to wait on, so the script leaves
// its status (and output) in files that the caller waits for.
#include "support/host_command.h"
#include "support/fixture.h"

#include <stdio.h>
#include <stdlib.h>

#define HOST_NAME_SIZE 96
#define HOST_POLL_MS 10

static std::string ToWine(const std::string& sUnix) {
  std::string s = "Z:" + sUnix;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

static bool WriteWhole(const std::string& sPath, const std::string& sBytes) {
  FILE* pFile = fopen(sPath.c_str(), "wb");
  if (pFile == NULL) return false;
  bool bOk = fwrite(sBytes.data(), 1, sBytes.size(), pFile) == sBytes.size();
  return fclose(pFile) == 0 && bOk;
}

int RunHostCommand(const std::string& sCommand, DWORD nTimeoutMs,
                   std::string* pOutput) {
  // Programs of fresh prefixes run side by side with the same process
  // ids: the counter's value tells their scripts apart.
  static int nSerial;
  LARGE_INTEGER tNow;
  QueryPerformanceCounter(&tNow);
  char szBase[HOST_NAME_SIZE];
  snprintf(szBase, sizeof szBase, "/tmp/tolvek-host-%lu-%llx-%d",
           (unsigned long)GetCurrentProcessId(), (unsigned long long)tNow.QuadPart,
           ++nSerial);
  std::string sBase = szBase;
  std::string sScript = sBase + ".sh", sOut = sBase + ".out",
              sStatus = sBase + ".status";
  std::string sBody = "(" + sCommand + ") >'" + sOut + "' 2>&1\necho $? >'" +
                      sStatus + ".part' && mv '" + sStatus + ".part' '" +
                      sStatus + "'\n";
  if (!WriteWhole(ToWine(sScript), sBody)) return -1;
  std::string sLine = "/bin/sh " + sScript;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(NULL, &sLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &si,
                      &pi))
    return -1;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  int nStatus = -1;
  for (DWORD tStart = GetTickCount(); GetTickCount() - tStart < nTimeoutMs;
       Sleep(HOST_POLL_MS)) {
    std::string sText = ReadFileOrEmpty(ToWine(sStatus));
    if (sText.empty()) continue;
    nStatus = atoi(sText.c_str());
    break;
  }
  if (pOutput != nullptr) *pOutput = ReadFileOrEmpty(ToWine(sOut));
  DeleteFileA(ToWine(sScript).c_str());
  DeleteFileA(ToWine(sOut).c_str());
  DeleteFileA(ToWine(sStatus).c_str());
  return nStatus;
}
