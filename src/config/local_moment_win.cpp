// The local moment on Windows, in Windows' own time zone: the C runtime's
// localtime obeys a TZ variable, which any user may set to get a new day.
#include "config/local_date.h"

#include <windows.h>
#include <string.h>

#define FILETIME_UNIX_EPOCH 11644473600LL  // seconds from 1601 to 1970
#define FILETIME_PER_SECOND 10000000LL     // 100-nanosecond units

// The zone the service holds (recorded at its installation), if any.
static TIME_ZONE_INFORMATION tzHeld;
static int bZoneHeld;

void UseLocalZone(const void* pZone) {
  bZoneHeld = pZone != NULL;
  if (bZoneHeld) memcpy(&tzHeld, pZone, sizeof tzHeld);
}

int LocalMomentOf(int32_t tTime, LocalMoment* pMoment) {
  ULARGE_INTEGER uTime;
  uTime.QuadPart = (ULONGLONG)(((LONGLONG)tTime + FILETIME_UNIX_EPOCH) *
                               FILETIME_PER_SECOND);
  FILETIME ftUtc = {uTime.LowPart, uTime.HighPart};
  SYSTEMTIME stUtc, stLocal;
  if (!FileTimeToSystemTime(&ftUtc, &stUtc)) return 0;
  if (!SystemTimeToTzSpecificLocalTime(bZoneHeld ? &tzHeld : NULL, &stUtc,
                                       &stLocal))
    return 0;
  pMoment->nYear = stLocal.wYear;
  pMoment->nMonth = stLocal.wMonth;
  pMoment->nDay = stLocal.wDay;
  pMoment->nWeekday = stLocal.wDayOfWeek;
  pMoment->nHour = stLocal.wHour;
  pMoment->nMinute = stLocal.wMinute;
  pMoment->nSecond = stLocal.wSecond;
  return 1;
}
