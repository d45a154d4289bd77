// tolvek.ini fixtures for the session tests, written in the exact shape
// the profile writer gives a file it rewrites (CRLF, one empty line before
// each header, key=value), so that a write changes nothing but its value.
#ifndef TOLVEK_TEST_ACCOUNT_INI_H
#define TOLVEK_TEST_ACCOUNT_INI_H

#include <time.h>
#include <string>
#include <vector>

struct IniAccount {
  std::string sName;
  std::string sPassword;
  int nAllowed;
  int nUsed;
  std::string sLogDate;
};

struct IniSettings {
  int nTests = 3;
  int nWarning = 3;
  int nForLog = 30;
  std::string sUniversal = "sesame";
  std::string sExtra;  // more lines of [Security], each ending in CRLF
};

inline std::string AccountText(const IniAccount& account) {
  return "\r\n[" + account.sName + "]\r\n" + "Password=" + account.sPassword +
         "\r\nTimeAllowed=" + std::to_string(account.nAllowed) +
         "\r\nTimeUsed=" + std::to_string(account.nUsed) +
         "\r\nLogDate=" + account.sLogDate + "\r\n";
}

inline std::string IniText(const IniSettings& settings,
                           const std::vector<IniAccount>& accounts) {
  std::string s =
      "\r\n[Comment]\r\nAuthor=Atelier\r\nDate=01/09/03\r\nVersion=1.0\r\n"
      "\r\n[Security]\r\nTests=" + std::to_string(settings.nTests) +
      "\r\nTimeWarning=" + std::to_string(settings.nWarning) +
      "\r\nTimeForLog=" + std::to_string(settings.nForLog) +
      "\r\nEndTime=30\r\nUniversal=" + settings.sUniversal + "\r\n" +
      settings.sExtra + "\r\n[Users]\r\n";
  for (const IniAccount& account : accounts) s += AccountText(account);
  return s;
}

// The day of tTime as the guard stores it, from the C library's own
// local time, so the expectation follows the machine's time zone.
inline std::string DateOf(time_t tTime) {
  char szDate[32] = "";
  strftime(szDate, sizeof szDate, "%d/%m/%y", localtime(&tTime));
  return szDate;
}

inline std::string Today() { return DateOf(time(NULL)); }
inline std::string Yesterday() { return DateOf(time(NULL) - 24 * 3600); }

// A local wall-clock time, as mktime reads it.
inline time_t LocalTime(int nYear, int nMonth, int nDay, int nHour,
                        int nMinute) {
  struct tm local = {};
  local.tm_year = nYear - 1900;
  local.tm_mon = nMonth - 1;
  local.tm_mday = nDay;
  local.tm_hour = nHour;
  local.tm_min = nMinute;
  local.tm_isdst = -1;
  return mktime(&local);
}

#endif
