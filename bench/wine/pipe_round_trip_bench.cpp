// Times the service's pipe as its window uses it. Started by the service
// as its window ("tolvek-service /console /client-exe THIS"), it connects,
// says HELLO, times BENCH_REQUESTS state queries one after the other, then
// releases the session (so that the service does not start it again) and
// writes the figures to BENCH_RESULT_PATH. bench/wine/service_bench.sh runs
// it.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "protocol/pipe_protocol.h"

#define BENCH_REQUESTS 5000
#define BENCH_CONNECTS 200
#define BENCH_RESULT_PATH "C:\\ProgramData\\TOLVEK\\bench-round-trip.txt"
#define BENCH_UNIVERSAL "sesame"  // the benchmark's tolvek.ini says so

static double dTicksPerUs;

static double NowUs(void) {
  LARGE_INTEGER n;
  QueryPerformanceCounter(&n);
  return (double)n.QuadPart / dTicksPerUs;
}

static HANDLE Open(void) {
  for (int i = 0; i < 200; i++) {
    HANDLE h = CreateFileA(PROTO_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0,
                           NULL, OPEN_EXISTING, 0, NULL);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD nMode = PIPE_READMODE_MESSAGE;
      SetNamedPipeHandleState(h, &nMode, NULL, NULL);
      return h;
    }
    Sleep(50);
  }
  return INVALID_HANDLE_VALUE;
}

static int Ask(HANDLE h, const PipeMessage* pRequest, PipeMessage* pAnswer) {
  uint8_t aIn[PROTO_FRAME_MAX], aOut[PROTO_READ_SIZE];
  size_t nLen = 0;
  DWORD nDone = 0;
  if (ProtoEncode(pRequest, aIn, sizeof aIn, &nLen) != PROTO_OK) return -1;
  if (!WriteFile(h, aIn, (DWORD)nLen, &nDone, NULL)) return -1;
  if (!ReadFile(h, aOut, sizeof aOut, &nDone, NULL)) return -1;
  return ProtoDecode(aOut, nDone, pAnswer);
}

static void Summary(FILE* pOut, const char* szWhat, std::vector<double>* pUs) {
  std::sort(pUs->begin(), pUs->end());
  size_t n = pUs->size();
  if (n == 0) return;
  double dSum = 0;
  for (double d : *pUs) dSum += d;
  fprintf(pOut, "%s: n %u, median %.0f us, p99 %.0f us, mean %.0f us, max %.0f us\n",
          szWhat, (unsigned)n, (*pUs)[n / 2], (*pUs)[n * 99 / 100], dSum / n,
          (*pUs)[n - 1]);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPSTR szCmd, int nShow) {
  (void)hInstance;
  (void)hPrev;
  (void)szCmd;
  (void)nShow;
  LARGE_INTEGER nFreq;
  QueryPerformanceFrequency(&nFreq);
  dTicksPerUs = (double)nFreq.QuadPart / 1e6;
  HANDLE h = Open();
  if (h == INVALID_HANDLE_VALUE) return 1;
  PipeMessage request, answer;
  memset(&request, 0, sizeof request);
  request.nType = PROTO_HELLO;
  request.nProcessId = GetCurrentProcessId();
  if (Ask(h, &request, &answer) != PROTO_OK || answer.nType != PROTO_STATE) return 1;
  std::vector<double> helloed, stranger;
  request.nType = PROTO_STATE_QUERY;
  for (int i = 0; i <= BENCH_REQUESTS; i++) {
    double dStart = NowUs();
    if (Ask(h, &request, &answer) != PROTO_OK) return 1;
    if (i > 0) helloed.push_back(NowUs() - dStart);  // the first warms up
  }
  // Another program's connection: connect, one refused request, close.
  for (int i = 0; i < BENCH_CONNECTS; i++) {
    double dStart = NowUs();
    HANDLE hOther = Open();
    Ask(hOther, &request, &answer);
    CloseHandle(hOther);
    stranger.push_back(NowUs() - dStart);
  }
  request.nType = PROTO_RELEASE;
  strcpy(request.szUniversal, BENCH_UNIVERSAL);
  Ask(h, &request, &answer);
  memset(&request, 0, sizeof request);
  request.nType = PROTO_END;
  request.nEndReason = PROTO_END_RELEASED;
  Ask(h, &request, &answer);
  CloseHandle(h);
  FILE* pOut = fopen(BENCH_RESULT_PATH, "wb");
  if (pOut == NULL) return 1;
  Summary(pOut, "state query, the window's connection", &helloed);
  Summary(pOut, "connect, one refused request, close", &stranger);
  fclose(pOut);
  return 0;
}
