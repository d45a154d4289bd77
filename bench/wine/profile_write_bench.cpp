// Times ProfileWriteInt of one "TimeUsed" in a tolvek.ini of 16 accounts
// with the performance counter, as it is and without its push to the disk
// (FlushFileBuffers), alternately in one run, and the record of an
// account's day (both keys in one durable write, what the day's time costs
// each minute), and prints the means.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include "profile/profile.h"
#include "bench_ini.h"
#include "profile/profile_io.h"
#include "config/account_store.h"

#define BENCH_DEFAULT_RUNS 200

static int SkipSync(FILE* pFile) {
  (void)pFile;
  return 0;
}

struct Timing {
  double dTotal, dMin, dMax;
};

// One timed write through pIo; 0 when it failed.
static int TimeWrite(const ProfileIo* pIo, const char* szPath, int nValue,
                     double nFreq, Timing* pTiming) {
  LARGE_INTEGER nStart, nEnd;
  pProfileIo = pIo;
  QueryPerformanceCounter(&nStart);
  int nResult = ProfileWriteInt("user16", "TimeUsed", nValue, szPath);
  QueryPerformanceCounter(&nEnd);
  pProfileIo = &profileIoReal;
  double dMs = (double)(nEnd.QuadPart - nStart.QuadPart) * 1000.0 / nFreq;
  pTiming->dTotal += dMs;
  if (dMs < pTiming->dMin) pTiming->dMin = dMs;
  if (dMs > pTiming->dMax) pTiming->dMax = dMs;
  return nResult == PROFILE_WRITE_DONE;
}

// One timed record of an account's day; 0 when it failed.
static int TimeRecord(const char* szPath, int nValue, double nFreq,
                      Timing* pTiming) {
  LARGE_INTEGER nStart, nEnd;
  QueryPerformanceCounter(&nStart);
  int nResult = StoreAccountDay(szPath, "user16", nValue, "24/12/26");
  QueryPerformanceCounter(&nEnd);
  double dMs = (double)(nEnd.QuadPart - nStart.QuadPart) * 1000.0 / nFreq;
  pTiming->dTotal += dMs;
  if (dMs < pTiming->dMin) pTiming->dMin = dMs;
  if (dMs > pTiming->dMax) pTiming->dMax = dMs;
  return nResult == PROFILE_WRITE_DONE;
}

static void Report(const char* szWhat, const Timing* pTiming, int nRuns) {
  printf("%s: %d writes, mean %.3f ms, min %.3f ms, max %.3f ms\n", szWhat,
         nRuns, pTiming->dTotal / nRuns, pTiming->dMin, pTiming->dMax);
}

int main(int argc, char** argv) {
  int nRuns = argc > 1 ? atoi(argv[1]) : BENCH_DEFAULT_RUNS;
  if (nRuns <= 0) nRuns = BENCH_DEFAULT_RUNS;
  char szTemp[MAX_PATH], szPath[MAX_PATH];
  DWORD nLen = GetTempPathA(MAX_PATH, szTemp);
  if (nLen == 0 || nLen >= MAX_PATH - 32) return 1;
  snprintf(szPath, sizeof szPath, "%stolvek-write-%lu.ini", szTemp,
           (unsigned long)GetCurrentProcessId());
  if (!WriteBenchIni(szPath)) return 1;
  ProfileIo ioWithoutSync = profileIoReal;
  ioWithoutSync.pSync = SkipSync;
  LARGE_INTEGER nFreq;
  QueryPerformanceFrequency(&nFreq);
  Timing without = {0, 1e30, 0}, with = {0, 1e30, 0};
  Timing warmUp = {0, 1e30, 0}, record = {0, 1e30, 0};
  if (!TimeWrite(&profileIoReal, szPath, 0, (double)nFreq.QuadPart, &warmUp))
    return 1;
  for (int i = 0; i < nRuns; i++) {
    if (!TimeWrite(&ioWithoutSync, szPath, i % 90, (double)nFreq.QuadPart,
                   &without) ||
        !TimeWrite(&profileIoReal, szPath, i % 90, (double)nFreq.QuadPart,
                   &with) ||
        !TimeRecord(szPath, i % 90, (double)nFreq.QuadPart, &record)) {
      printf("write %d failed\n", i);
      return 1;
    }
  }
  Report("ProfileWriteInt without the push to the disk", &without, nRuns);
  Report("ProfileWriteInt with FlushFileBuffers", &with, nRuns);
  Report("StoreAccountDay, the minute's record", &record, nRuns);
  DeleteFileA(szPath);
  return 0;
}
