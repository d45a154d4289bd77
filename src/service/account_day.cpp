// The one place where the service writes "tolvek.ini": an account's day,
// through the profile writer until the account store takes it over.
#include "service/service.h"
#include "profile/profile.h"

// Failures are not retried here: the next minute writes again, and the
// end writes the session's last value.
void RecordAccountDay(const char* szIniPath, const char* szName, int nMinutes,
                      const char* szDate) {
  ProfileWriteInt(szName, "TimeUsed", nMinutes, szIniPath);
  if (szDate != NULL) ProfileWriteString(szName, "LogDate", szDate, szIniPath);
}
