// The local moment on POSIX systems, through localtime_r.
#include "config/local_date.h"

#include <time.h>

int LocalMomentOf(int32_t tTime, LocalMoment* pMoment) {
  time_t tValue = (time_t)tTime;
  struct tm local;
  if (localtime_r(&tValue, &local) == NULL) return 0;
  pMoment->nYear = local.tm_year + 1900;
  pMoment->nMonth = local.tm_mon + 1;
  pMoment->nDay = local.tm_mday;
  pMoment->nWeekday = local.tm_wday;
  pMoment->nHour = local.tm_hour;
  pMoment->nMinute = local.tm_min;
  pMoment->nSecond = local.tm_sec;
  return 1;
}

// The POSIX build has no zone of its own to hold: the system's is used.
void UseLocalZone(const void* pZone) { (void)pZone; }
