// The end-to-end driver: runs scenarios of the table against the real
// tolvek.exe, one at a time, each in a fresh folder, and reports each one
// with what it expected and what it saw (and a screenshot when it fails).
//   e2e_driver --table T --guard EXE --out DIR [--scenario NAME]... [--list]
// Paths are the host's (Unix) paths; the driver reaches them through Z:.
#include "e2e/e2e.h"

#include <stdio.h>
#include <string.h>

struct Options {
  std::string sTable, sGuard, sOut;
  std::vector<std::string> names;
  bool bList;
};

static bool ParseOptions(int argc, char** argv, Options* pOpt) {
  pOpt->bList = false;
  for (int i = 1; i < argc; i++) {
    std::string s = argv[i];
    bool bValue = i + 1 < argc;
    if (s == "--list") pOpt->bList = true;
    else if (s == "--table" && bValue) pOpt->sTable = argv[++i];
    else if (s == "--guard" && bValue) pOpt->sGuard = argv[++i];
    else if (s == "--out" && bValue) pOpt->sOut = argv[++i];
    else if (s == "--scenario" && bValue) pOpt->names.push_back(argv[++i]);
    else return false;
  }
  return !pOpt->sTable.empty() && (pOpt->bList || (!pOpt->sGuard.empty() && !pOpt->sOut.empty()));
}

static void CopyFileBytes(const std::string& sFrom, const std::string& sTo) {
  CopyFileA(sFrom.c_str(), sTo.c_str(), FALSE);
}

static bool RunOne(const Table& table, const Scenario& sc, const Options& opt) {
  Run* pRun = new Run();
  pRun->sName = sc.sName;
  pRun->sGuardExe = WinPath(opt.sGuard);
  pRun->sOutUnix = opt.sOut;
  DWORD tStart = GetTickCount();
  bool bOk = RunScenario(table, sc, pRun);
  double dSeconds = (GetTickCount() - tStart) / 1000.0;
  if (!bOk) {
    // The screen as it was when the step failed, before the guard is ended.
    std::string sShot = Screenshot(opt.sOut + "/" + sc.sName + "-failure");
    CopyFileBytes(pRun->sIniPath, WinPath(opt.sOut + "/" + sc.sName + "-tolvek.ini"));
    printf("FAIL %s (%.1f s)\n  %s\n  screenshot: %s\n", sc.sName.c_str(), dSeconds,
           pRun->sFailure.c_str(), sShot.c_str());
  } else {
    printf("PASS %s (%.1f s)\n", sc.sName.c_str(), dSeconds);
  }
  fflush(stdout);
  FinishScenario(pRun);
  delete pRun;
  return bOk;
}

static bool Wanted(const Options& opt, const std::string& sName) {
  if (opt.names.empty()) return true;
  for (const std::string& s : opt.names)
    if (s == sName) return true;
  return false;
}

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, &opt)) {
    fprintf(stderr, "usage: e2e_driver --table T --guard EXE --out DIR [--scenario NAME]... | --table T --list\n");
    return 2;
  }
  Table table;
  std::string sError;
  if (!LoadTable(WinPath(opt.sTable), &table, &sError)) {
    fprintf(stderr, "%s\n", sError.c_str());
    return 2;
  }
  if (opt.bList) {
    for (const Scenario& sc : table.scenarios) printf("%s\n", sc.sName.c_str());
    return 0;
  }
  SetHostDirs(opt.sOut);
  CreateVetoWindow();
  int nRun = 0, nFailed = 0;
  for (const Scenario& sc : table.scenarios) {
    if (!Wanted(opt, sc.sName)) continue;
    nRun++;
    if (!RunOne(table, sc, opt)) nFailed++;
  }
  if (nRun == 0) {
    fprintf(stderr, "no such scenario\n");
    return 2;
  }
  printf("%d of %d scenarios passed\n", nRun - nFailed, nRun);
  return nFailed ? 1 : 0;
}
