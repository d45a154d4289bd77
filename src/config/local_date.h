// The day and the hour of a calendar time as the accounts store and the
// rules use them ("%d/%m/%y", local time), shared by the logon check, the
// session clock and the checker. On Windows the local time is Windows'
// own, which a TZ variable of the C runtime does not change.
#ifndef TOLVEK_LOCAL_DATE_H
#define TOLVEK_LOCAL_DATE_H

#include <stddef.h>
#include <stdint.h>

struct LocalMoment {
  int nYear;     // four digits
  int nMonth;    // 1 to 12
  int nDay;      // 1 to 31
  int nWeekday;  // 0 Sunday to 6 Saturday
  int nHour, nMinute, nSecond;
};

// The local moment of tTime: 1, or 0 when it cannot be converted.
int LocalMomentOf(int32_t tTime, LocalMoment* pMoment);

// On Windows, reckons every local moment from now on with the zone pZone
// (a TIME_ZONE_INFORMATION, copied) instead of the current one, which a
// standard user may change; null goes back to the current zone. Elsewhere
// it does nothing.
void UseLocalZone(const void* pZone);

// Writes the date of pMoment as the accounts store it into szDate (nSize
// bytes, terminated); empty when it does not fit.
void FormatMomentDate(const LocalMoment* pMoment, char* szDate, size_t nSize);

// Writes the local date of tTime into szDate (nSize bytes, terminated);
// empty when the time cannot be converted or the date does not fit.
void FormatLocalDate(int32_t tTime, char* szDate, size_t nSize);

#endif
