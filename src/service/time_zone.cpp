// The time zone the day is reckoned with: recorded when the service is
// installed, under a key that only the administrators may change, so that
// a standard user who changes Windows' zone gets no new day.
#include "service/service.h"

#include <string.h>
#include "config/local_date.h"

#define ZONE_KEY L"SOFTWARE\\TOLVEK"
#define ZONE_VALUE L"TimeZone"

int RecordTimeZone(void) {
  TIME_ZONE_INFORMATION tz;
  memset(&tz, 0, sizeof tz);
  if (GetTimeZoneInformation(&tz) == TIME_ZONE_ID_INVALID) return 0;
  HKEY hKey;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ZONE_KEY, 0, NULL, 0, KEY_SET_VALUE,
                      NULL, &hKey, NULL) != ERROR_SUCCESS)
    return 0;
  LONG nResult = RegSetValueExW(hKey, ZONE_VALUE, 0, REG_BINARY,
                                (const BYTE*)&tz, sizeof tz);
  RegCloseKey(hKey);
  return nResult == ERROR_SUCCESS;
}

void ForgetTimeZone(void) {
  HKEY hKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ZONE_KEY, 0, KEY_SET_VALUE, &hKey) !=
      ERROR_SUCCESS)
    return;
  RegDeleteValueW(hKey, ZONE_VALUE);
  RegCloseKey(hKey);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, ZONE_KEY);
}

int HoldRecordedTimeZone(void) {
  TIME_ZONE_INFORMATION tz;
  DWORD nSize = sizeof tz;
  DWORD nType = 0;
  HKEY hKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ZONE_KEY, 0, KEY_QUERY_VALUE, &hKey) !=
      ERROR_SUCCESS)
    return 0;
  LONG nResult = RegQueryValueExW(hKey, ZONE_VALUE, NULL, &nType, (BYTE*)&tz,
                                  &nSize);
  RegCloseKey(hKey);
  if (nResult != ERROR_SUCCESS || nType != REG_BINARY || nSize != sizeof tz)
    return 0;
  UseLocalZone(&tz);
  return 1;
}
