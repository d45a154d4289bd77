// Timings of the profile library and the account loader on a tolvek.ini of
// 16 accounts, beside a bare fopen and fgets scan of the same file: the
// floor for a reader that reads the file anew at every call. The write is
// timed as it is and without its push to the disk, to show what that costs.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "config/account_store.h"
#include "config/config.h"
#include "profile/profile.h"
#include "profile/profile_io.h"
#include "verif/verif.h"

namespace {

const int kAccounts = 16;
const char* const kNames[kAccounts] = {
    "paul", "anna", "lea", "tom", "hugo", "chloe", "louis", "manon",
    "jules", "camille", "arthur", "ines", "nathan", "sarah", "enzo", "zoe"};

std::string sDir, sPath, sWritePath;

// A file as a school would keep it: the settings, comments, and the 16
// accounts after "Users", the last one being "zoe".
std::string ConfigText() {
  std::string s =
      "; Configuration du poste de la salle 12\n"
      "[Comment]\nAuthor = Service informatique\nDate = 01/09/26\n"
      "Version = 1.0\n\n"
      "[Security]\n; essais, minutes, secondes\nTests = 3\nTimeWarning = 5\n"
      "TimeForLog = 60\nEndTime = 30\nUniversal = Surveillant\n\n"
      "[Users]\n; une section par élève\n\n";
  for (int n = 0; n < kAccounts; n++) {
    char szAccount[256];
    snprintf(szAccount, sizeof szAccount,
             "[%s]\nPassword = secret%02d\nTimeAllowed = %d\nTimeUsed = %d\n"
             "LogDate = %02d/12/26\n\n",
             kNames[n], n, 30 + 5 * n, n, 1 + n);
    s += szAccount;
  }
  return s;
}

void WriteText(const std::string& sWhere, const std::string& sText) {
  FILE* pFile = fopen(sWhere.c_str(), "wb");
  if (pFile == nullptr) abort();
  fwrite(sText.data(), 1, sText.size(), pFile);
  fclose(pFile);
}

void RemoveFiles() {
  unlink(sPath.c_str());
  unlink(sWritePath.c_str());
  rmdir(sDir.c_str());
}

// The loader reads "tolvek.ini" of the current directory, so the
// benchmarks work inside a private temporary directory.
void MakeFiles() {
  char szDir[] = "/tmp/tolvek-bench-XXXXXX";
  if (mkdtemp(szDir) == nullptr) abort();
  sDir = szDir;
  sPath = sDir + "/" CFG_FILE_NAME;
  sWritePath = sDir + "/write.ini";
  WriteText(sPath, ConfigText());
  WriteText(sWritePath, ConfigText());
  if (chdir(szDir) != 0) abort();
  atexit(RemoveFiles);
}

void BareScan(benchmark::State& state) {
  char szLine[PROFILE_LINE_SIZE];
  for (auto _ : state) {
    FILE* pFile = fopen(sPath.c_str(), "r");
    int nLines = 0;
    while (fgets(szLine, sizeof szLine, pFile) != nullptr) nLines++;
    fclose(pFile);
    benchmark::DoNotOptimize(nLines);
  }
}

void GetStringLastLogDate(benchmark::State& state) {
  char szBuf[CFG_WORK_SIZE];
  for (auto _ : state) {
    int nFound = ProfileGetString("zoe", "LogDate", "", szBuf, sizeof szBuf,
                                  sPath.c_str());
    if (nFound != PROFILE_FOUND) state.SkipWithError("LogDate not found");
    benchmark::DoNotOptimize(szBuf);
  }
}

void GetNamesOfSections(benchmark::State& state) {
  char szList[CFG_WORK_SIZE];
  for (auto _ : state) {
    if (ProfileGetNames(nullptr, szList, sizeof szList, sPath.c_str()) !=
        PROFILE_NAMES_ALL)
      state.SkipWithError("the list did not fit");
    benchmark::DoNotOptimize(szList);
  }
}

void WriteIntTimeUsed(benchmark::State& state) {
  int nMinutes = 0;
  for (auto _ : state) {
    if (ProfileWriteInt("zoe", "TimeUsed", nMinutes++ % 90,
                        sWritePath.c_str()) != PROFILE_WRITE_DONE)
      state.SkipWithError("the write failed");
  }
}

int SkipSync(FILE*) { return 0; }

// The same write with the push to the disk left out, as the writer was
// before it had one.
void WriteIntTimeUsedWithoutSync(benchmark::State& state) {
  ProfileIo io = profileIoReal;
  io.pSync = SkipSync;
  pProfileIo = &io;
  WriteIntTimeUsed(state);
  pProfileIo = &profileIoReal;
}

// The day of an account at the end of a session, as the guard saved it
// before the store: two single writes, each pushed to the disk.
void SaveDayTwoWrites(benchmark::State& state) {
  int nMinutes = 0;
  for (auto _ : state) {
    if (ProfileWriteInt("zoe", "TimeUsed", nMinutes++ % 90,
                        sWritePath.c_str()) != PROFILE_WRITE_DONE ||
        ProfileWriteString("zoe", "LogDate", "24/12/26", sWritePath.c_str()) !=
            PROFILE_WRITE_DONE)
      state.SkipWithError("a write failed");
  }
}

// The same day through the store: one rewrite, pushed to the disk once.
void SaveDayOneWrite(benchmark::State& state) {
  int nMinutes = 0;
  for (auto _ : state) {
    if (StoreAccountDay(sWritePath.c_str(), "zoe", nMinutes++ % 90,
                        "24/12/26") != PROFILE_WRITE_DONE)
      state.SkipWithError("the write failed");
  }
}

void LoadAccounts(benchmark::State& state) {
  GuardConfig* pConfig = NewGuardConfig();
  for (auto _ : state) {
    if (LoadUserAccounts(nullptr, pConfig) != 0 ||
        pConfig->nUsers != kAccounts)
      state.SkipWithError("the accounts did not load");
  }
  FreeGuardConfig(pConfig);
}

// The configuration checker on the same file: every check, the summary
// and the formatted output, nothing printed.
void VerifyWholeFile(benchmark::State& state) {
  for (auto _ : state) {
    VerifReport* pReport = VerifyConfigFile(nullptr);
    if (pReport == nullptr || VerifExitCode(pReport) != VERIF_EXIT_CLEAN)
      state.SkipWithError("the checker found a fault");
    char* szText = pReport ? FormatVerifReport(pReport) : nullptr;
    benchmark::DoNotOptimize(szText);
    free(szText);
    FreeVerifReport(pReport);
  }
}

}  // namespace

BENCHMARK(BareScan);
BENCHMARK(GetStringLastLogDate);
BENCHMARK(GetNamesOfSections);
BENCHMARK(WriteIntTimeUsedWithoutSync)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(WriteIntTimeUsed)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SaveDayTwoWrites)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SaveDayOneWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(LoadAccounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(VerifyWholeFile)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  MakeFiles();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
