// How the programs of the service rows report: one line a check, "ok" or
// "FAIL" with its line in the program, the failures counted for the end.
#ifndef TOLVEK_TEST_ROW_REPORT_H
#define TOLVEK_TEST_ROW_REPORT_H

#include <windows.h>
#include <stdarg.h>
#include <stdio.h>

inline int nFailures;

inline void Report(bool bOk, int nLine, const char* szFormat, ...) {
  char szText[512];
  va_list args;
  va_start(args, szFormat);
  vsnprintf(szText, sizeof szText, szFormat, args);
  va_end(args);
  printf("%s %d: %s\n", bOk ? "ok  " : "FAIL", nLine, szText);
  fflush(stdout);
  if (!bOk) nFailures++;
}
#define CHECK(bOk, ...) Report((bOk), __LINE__, __VA_ARGS__)

inline DWORD Since(DWORD tStart) { return GetTickCount() - tStart; }

#endif
