// The accounts' date format, from the local moment the platform gives.
#include "config/local_date.h"

#include <stdio.h>

void FormatMomentDate(const LocalMoment* pMoment, char* szDate, size_t nSize) {
  // "%d/%m/%y": day, month and the year's last two digits, each on two.
  int nLen = snprintf(szDate, nSize, "%02d/%02d/%02d", pMoment->nDay,
                      pMoment->nMonth, pMoment->nYear % 100);
  if (nSize > 0 && (nLen < 0 || (size_t)nLen >= nSize)) szDate[0] = '\0';
}

void FormatLocalDate(int32_t tTime, char* szDate, size_t nSize) {
  LocalMoment moment;
  if (nSize > 0) szDate[0] = '\0';
  if (LocalMomentOf(tTime, &moment)) FormatMomentDate(&moment, szDate, nSize);
}
