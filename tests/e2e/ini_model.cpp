// The driver's own model of a scenario's tolvek.ini: built from the table,
// edited by the steps, rendered byte for byte, and the expected file after
// the guard has written its values.
#include "e2e/e2e.h"

#include <stdio.h>

#define DATE_SIZE 16
#define TZ_SIZE 16
#define FILETIME_PER_HOUR 36000000000ULL
#define HOURS_PER_DAY 24
// The C runtime's TZ for the ends of the world's clocks: one of them is
// always on another day than any local clock (26 hours apart).
#define TZ_EAST_HOURS 14
#define TZ_WEST_HOURS 12

static unsigned long long NowUtc() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER n;
  n.LowPart = ft.dwLowDateTime;
  n.HighPart = ft.dwHighDateTime;
  return n.QuadPart;
}

// The date of a moment, in the guard's "%d/%m/%y"; bLocal: in Windows'
// own time zone, the one the guard takes its day from.
static std::string DateOf(unsigned long long tUtc, bool bLocal) {
  ULARGE_INTEGER n;
  n.QuadPart = tUtc;
  FILETIME ft = {n.LowPart, n.HighPart}, ftLocal = ft;
  if (bLocal) FileTimeToLocalFileTime(&ft, &ftLocal);
  SYSTEMTIME st;
  char szDate[DATE_SIZE] = "";
  if (FileTimeToSystemTime(&ftLocal, &st))
    snprintf(szDate, sizeof szDate, "%02u/%02u/%02u", st.wDay, st.wMonth, st.wYear % 100);
  return szDate;
}

// A TZ under which the C runtime's local date is not Windows' local date.
static std::string OtherDayTz(unsigned long long tNow, const std::string& sToday) {
  char szTz[TZ_SIZE];
  if (DateOf(tNow + TZ_EAST_HOURS * FILETIME_PER_HOUR, false) != sToday)
    snprintf(szTz, sizeof szTz, "TST-%d", TZ_EAST_HOURS);
  else
    snprintf(szTz, sizeof szTz, "TST+%d", TZ_WEST_HOURS);
  return szTz;
}

static void ReplaceAll(std::string* ps, const std::string& sWord,
                       const std::string& sBy) {
  size_t i;
  while ((i = ps->find(sWord)) != std::string::npos) ps->replace(i, sWord.size(), sBy);
}

std::string ExpandDates(const std::string& sText) {
  std::string s = sText;
  unsigned long long tNow = NowUtc();
  std::string sToday = DateOf(tNow, true);
  ReplaceAll(&s, "{today}", sToday);
  ReplaceAll(&s, "{yesterday}", DateOf(tNow - HOURS_PER_DAY * FILETIME_PER_HOUR, true));
  ReplaceAll(&s, "{other-day-tz}", OtherDayTz(tNow, sToday));
  return s;
}

// One line of the base or of the file: a comment, a header or a key.
static IniLine ParseLine(const std::string& s, std::string* psSection) {
  IniLine line;
  if (!s.empty() && s[0] == ';') {
    line.nKind = INI_COMMENT;
    line.sText = s;
  } else if (s.size() >= 2 && s[0] == '[' && s.back() == ']') {
    *psSection = s.substr(1, s.size() - 2);
    line.nKind = INI_HEADER;
  } else {
    size_t nEq = s.find('=');
    line.nKind = INI_KEY;
    line.sKey = s.substr(0, nEq);
    line.sText = nEq == std::string::npos ? "" : s.substr(nEq + 1);
  }
  line.sSection = *psSection;
  return line;
}

void IniFromBase(const std::vector<std::string>& base, IniModel* pIni) {
  pIni->lines.clear();
  pIni->bAbsent = false;
  pIni->bReadOnly = false;
  pIni->bLocked = false;
  pIni->bTempDir = false;
  std::string sSection;
  for (const std::string& sRaw : base)
    pIni->lines.push_back(ParseLine(ExpandDates(sRaw), &sSection));
}

bool IniFromFile(const std::string& sBytes, IniModel* pIni) {
  IniModel ini = *pIni;
  ini.lines.clear();
  std::string sSection;
  size_t nStart = 0;
  while (nStart < sBytes.size()) {
    size_t nEnd = sBytes.find("\r\n", nStart);
    if (nEnd == std::string::npos) nEnd = sBytes.size();
    std::string s = sBytes.substr(nStart, nEnd - nStart);
    // The empty line before each header is the shape's, not a line.
    if (!s.empty()) ini.lines.push_back(ParseLine(s, &sSection));
    nStart = nEnd + 2;
  }
  if (IniRender(ini) != sBytes) return false;
  *pIni = ini;
  return true;
}

// Index just past the last line of the section, or -1 when it is absent.
static int SectionEnd(const IniModel& ini, const std::string& sSection) {
  int nEnd = -1;
  for (size_t i = 0; i < ini.lines.size(); i++)
    if (ini.lines[i].sSection == sSection && ini.lines[i].nKind != INI_COMMENT)
      nEnd = (int)i + 1;
    else if (nEnd >= 0)
      break;
  return nEnd;
}

void IniSet(IniModel* pIni, const std::string& sSection, const std::string& sKey,
            const std::string& sValue) {
  for (IniLine& line : pIni->lines)
    if (line.nKind == INI_KEY && line.sSection == sSection && line.sKey == sKey) {
      line.sText = sValue;
      return;
    }
  IniLine line;
  line.nKind = INI_KEY;
  line.sSection = sSection;
  line.sKey = sKey;
  line.sText = sValue;
  int nEnd = SectionEnd(*pIni, sSection);
  if (nEnd < 0) {
    IniLine header;
    header.nKind = INI_HEADER;
    header.sSection = sSection;
    pIni->lines.push_back(header);
    pIni->lines.push_back(line);
  } else {
    pIni->lines.insert(pIni->lines.begin() + nEnd, line);
  }
}

void IniDelete(IniModel* pIni, const std::string& sSection, const std::string& sKey) {
  std::vector<IniLine> kept;
  for (const IniLine& line : pIni->lines) {
    bool bInSection = line.sSection == sSection && line.nKind != INI_COMMENT;
    if (bInSection && (sKey.empty() || line.sKey == sKey)) continue;
    kept.push_back(line);
  }
  pIni->lines = kept;
}

void IniTruncate(IniModel* pIni, const std::string& sSection) {
  for (size_t i = 0; i < pIni->lines.size(); i++)
    if (pIni->lines[i].nKind == INI_HEADER && pIni->lines[i].sSection == sSection) {
      pIni->lines.resize(i);
      return;
    }
}

std::string IniRender(const IniModel& ini) {
  std::string s;
  for (size_t i = 0; i < ini.lines.size(); i++) {
    const IniLine& line = ini.lines[i];
    if (line.nKind == INI_HEADER) {
      if (i > 0) s += "\r\n";
      s += "[" + line.sSection + "]";
    } else if (line.nKind == INI_KEY) {
      s += line.sKey + "=" + line.sText;
    } else {
      s += line.sText;
    }
    s += "\r\n";
  }
  return s;
}
