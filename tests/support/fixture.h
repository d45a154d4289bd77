// Files for the tests: fresh folders, byte-exact fixtures, read-back.
#ifndef TOLVEK_TEST_FIXTURE_H
#define TOLVEK_TEST_FIXTURE_H

#include <string>

// A new empty folder for one test, under the system's temporary folder.
std::string MakeTempDir(const char* szTag);
// dir + separator + name, with the platform's separator.
std::string JoinPath(const std::string& sDir, const char* szName);
// Writes the bytes exactly (binary mode), replacing the file.
void WriteFileBytes(const std::string& sPath, const std::string& sBytes);
// The file's bytes (binary mode), or "<missing>" when it cannot be opened.
std::string ReadFileBytes(const std::string& sPath);
// The same, but "" when it cannot be opened: a log or an output that is
// not written yet.
std::string ReadFileOrEmpty(const std::string& sPath);
bool FileExists(const std::string& sPath);
// Makes sDir the process's current folder; returns the previous one.
std::string ChangeDir(const std::string& sDir);
// The path of a file under the source tree, such as "examples/tolvek.ini".
std::string SourcePath(const char* szRelative);
// Runs the program at sHostExe (a path of the build machine, reached
// through drive Z: under Wine) with one argument (none when empty), its
// standard output (not its errors) into the file sOutPath, in the current folder; returns
// its exit code, or -1 when it could not be run.
int RunWithOutput(const std::string& sHostExe, const std::string& sArg,
                  const std::string& sOutPath);
// Replaces every "\n" with "\r\n".
std::string ToCrlf(const std::string& sText);

#endif
