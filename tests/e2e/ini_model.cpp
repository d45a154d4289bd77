// The driver's own model of a scenario's tolvek.ini: built from the table,
// edited by the steps, rendered byte for byte, and the expected file after
// the guard has written its values.
#include "e2e/e2e.h"

#include <time.h>

#define DATE_SIZE 16
#define SECONDS_PER_DAY 86400

static std::string DateOf(time_t t) {
  char szDate[DATE_SIZE] = "";
  struct tm* pTm = localtime(&t);
  if (pTm) strftime(szDate, sizeof szDate, "%d/%m/%y", pTm);
  return szDate;
}

static void ReplaceAll(std::string* ps, const std::string& sWord,
                       const std::string& sBy) {
  size_t i;
  while ((i = ps->find(sWord)) != std::string::npos) ps->replace(i, sWord.size(), sBy);
}

std::string ExpandDates(const std::string& sText) {
  std::string s = sText;
  time_t tNow = time(NULL);
  ReplaceAll(&s, "{today}", DateOf(tNow));
  ReplaceAll(&s, "{yesterday}", DateOf(tNow - SECONDS_PER_DAY));
  return s;
}

void IniFromBase(const std::vector<std::string>& base, IniModel* pIni) {
  pIni->lines.clear();
  pIni->bAbsent = false;
  pIni->bReadOnly = false;
  pIni->bLocked = false;
  std::string sSection;
  for (const std::string& sRaw : base) {
    std::string s = ExpandDates(sRaw);
    IniLine line;
    if (s[0] == ';') {
      line.nKind = INI_COMMENT;
      line.sText = s;
    } else if (s[0] == '[' && s.back() == ']') {
      sSection = s.substr(1, s.size() - 2);
      line.nKind = INI_HEADER;
    } else {
      size_t nEq = s.find('=');
      line.nKind = INI_KEY;
      line.sKey = s.substr(0, nEq);
      line.sText = nEq == std::string::npos ? "" : s.substr(nEq + 1);
    }
    line.sSection = sSection;
    pIni->lines.push_back(line);
  }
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
