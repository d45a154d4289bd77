// Files for the tests.
#include "support/fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <atomic>
#include <stdio.h>
#ifdef _WIN32
#include <process.h>
#else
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

std::string ReadFileBytes(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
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
