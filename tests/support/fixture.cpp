// Files for the tests.
#include "support/fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <atomic>
#include <stdio.h>
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::string MakeTempDir(const char* szTag) {
  static std::atomic<int> nNext{0};
  fs::path base = fs::temp_directory_path() / "tolvek-tests";
  fs::create_directories(base);
  for (;;) {
    std::ostringstream name;
#ifdef _WIN32
    name << szTag << "-" << ::_getpid() << "-" << nNext++;
#else
    name << szTag << "-" << ::getpid() << "-" << nNext++;
#endif
    fs::path dir = base / name.str();
    std::error_code ec;
    if (fs::create_directory(dir, ec)) return dir.string();
    if (ec) throw fs::filesystem_error("MakeTempDir", dir, ec);
  }
}

std::string JoinPath(const std::string& sDir, const char* szName) {
#ifdef _WIN32
  return sDir + "\\" + szName;
#else
  return sDir + "/" + szName;
#endif
}

void WriteFileBytes(const std::string& sPath, const std::string& sBytes) {
  std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
  out.write(sBytes.data(), (std::streamsize)sBytes.size());
}

static std::string ReadFileOr(const std::string& sPath, const char* szMissing) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) return szMissing;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ReadFileBytes(const std::string& sPath) {
  return ReadFileOr(sPath, "<missing>");
}

std::string ReadFileOrEmpty(const std::string& sPath) {
  return ReadFileOr(sPath, "");
}

bool FileExists(const std::string& sPath) {
  std::error_code ec;
  return fs::exists(sPath, ec);
}

std::string ChangeDir(const std::string& sDir) {
  std::string sOld = fs::current_path().string();
  fs::current_path(sDir);
  return sOld;
}

std::string SourcePath(const char* szRelative) {
#ifdef _WIN32
  // Under Wine the source tree is reached through drive Z:.
  std::string s = std::string("Z:") + TOLVEK_SOURCE_DIR + "/" + szRelative;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
#else
  return (fs::path(TOLVEK_SOURCE_DIR) / szRelative).string();
#endif
}

std::string ToCrlf(const std::string& sText) {
  std::string s;
  for (char c : sText) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

#ifdef _WIN32
int RunWithOutput(const std::string& sHostExe, const std::string& sArg,
                  const std::string& sOutPath) {
  std::string sExe = "Z:" + sHostExe;
  for (char& c : sExe)
    if (c == '/') c = '\\';
  std::string sLine = "\"" + sExe + "\"";
  if (!sArg.empty()) sLine += " \"" + sArg + "\"";
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE hOut = CreateFileA(sOutPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (hOut == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = hOut;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  BOOL bStarted = CreateProcessA(NULL, &sLine[0], NULL, NULL, TRUE, 0, NULL,
                                 NULL, &si, &pi);
  CloseHandle(hOut);
  if (!bStarted) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD nExit = (DWORD)-1;
  GetExitCodeProcess(pi.hProcess, &nExit);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return (int)nExit;
}
#else
int RunWithOutput(const std::string& sHostExe, const std::string& sArg,
                  const std::string& sOutPath) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int fd = open(sOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(127);
    dup2(fd, 1);
    close(fd);
    if (sArg.empty())
      execl(sHostExe.c_str(), sHostExe.c_str(), (char*)NULL);
    else
      execl(sHostExe.c_str(), sHostExe.c_str(), sArg.c_str(), (char*)NULL);
    _exit(127);
  }
  int nStatus = 0;
  if (waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus)) return -1;
  return WEXITSTATUS(nStatus);
}
#endif
