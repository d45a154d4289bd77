// The key table against the file's schema: each row's key left out of an
// otherwise full file gives the default or the code that the schema sets,
// and a default taken from another key follows that key.
#include "config_fixture.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/message_codes.h"
#include "config/config_keys.h"

namespace {

struct SchemaLine {
  const char* szSection;  // null: the account's
  const char* szKey;
  const char* szValue;    // none of them the default
};

// Every key the guard reads, each with a value other than its default.
const SchemaLine kFullFile[] = {
    {"Comment", "Author", "Martin"},     {"Comment", "Date", "22/12/26"},
    {"Comment", "Version", "1.0"},       {"Security", "Tests", "5"},
    {"Security", "TimeWarning", "4"},    {"Security", "TimeForLog", "60"},
    {"Security", "EndTime", "20"},       {"Security", "ForceTime", "90"},
    {"Security", "Universal", "sesame"}, {"Security", "PerDay", "1"},
    {nullptr, "Password", "pw"},
    {nullptr, "TimeAllowed", "45"},      {nullptr, "TimeUsed", "12"},
    {nullptr, "LogDate", "21/12/26"},
    {nullptr, "TimeSunday", "50"},
    {nullptr, "TimeMonday", "51"},
    {nullptr, "TimeTuesday", "52"},
    {nullptr, "TimeWednesday", "53"},
    {nullptr, "TimeThursday", "54"},
    {nullptr, "TimeFriday", "55"},
    {nullptr, "TimeSaturday", "56"},
    {nullptr, "Hours", "16:00-19:00"},
    {nullptr, "HoursSunday", "08:00-09:00"},
    {nullptr, "HoursMonday", "08:00-09:00"},
    {nullptr, "HoursTuesday", "08:00-09:00"},
    {nullptr, "HoursWednesday", "08:00-09:00"},
    {nullptr, "HoursThursday", "08:00-09:00"},
    {nullptr, "HoursFriday", "08:00-09:00"},
    {nullptr, "HoursSaturday", "08:00-09:00"},
};

// The file with every line of kFullFile but the one of szLeftOut.
std::string FileWithout(const char* szLeftOut) {
  std::string s;
  const char* szOpen = "";
  for (const SchemaLine& line : kFullFile) {
    const char* szSection = line.szSection ? line.szSection : "paul";
    if (std::string(szSection) != szOpen) {
      if (line.szSection == nullptr && std::string(szOpen) != "paul")
        s += "[Users]\n";
      s += "[" + std::string(szSection) + "]\n";
      szOpen = szSection;
    }
    if (std::string(line.szKey) != szLeftOut)
      s += std::string(line.szKey) + "=" + line.szValue + "\n";
  }
  return s;
}

// What the loads give without the key: the code, and for a load that
// succeeds the field's value as the schema's default sets it.
struct WithoutKey {
  const char* szKey;
  int nCode;
  std::function<double(const GuardConfig*, const UserAccount*)> fField;
};

const WithoutKey kWithout[] = {
    {"Author", MSG_NO_AUTHOR, nullptr},
    {"Date", MSG_NO_DATE, nullptr},
    {"Version", MSG_NO_VERSION, nullptr},
    {"Tests", MSG_OK, [](const GuardConfig* p, const UserAccount*) {
       return (double)p->nTests;
     }},
    {"TimeWarning", MSG_OK,
     [](const GuardConfig* p, const UserAccount*) {
       return (double)p->nTimeWarning;
     }},
    {"TimeForLog", MSG_OK,
     [](const GuardConfig* p, const UserAccount*) {
       return (double)p->nTimeForLog;
     }},
    {"EndTime", MSG_OK,
     [](const GuardConfig* p, const UserAccount*) {
       return (double)p->wEndTimeMs;
     }},
    {"ForceTime", MSG_OK,
     [](const GuardConfig* p, const UserAccount*) {
       return (double)p->nForceTime;
     }},
    {"Universal", MSG_NO_UNIVERSAL, nullptr},
    {"Password", MSG_NO_PASSWORD, nullptr},
    {"TimeAllowed", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) { return u->dTimeAllowed; }},
    {"TimeUsed", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) { return u->dTimeUsed; }},
    {"LogDate", MSG_NO_LOGDATE, nullptr},
    {"PerDay", MSG_OK,
     [](const GuardConfig* p, const UserAccount*) {
       return (double)p->bPerDay;
     }},
    {"TimeSunday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)u->days.anMinutes[0] + 1000 * u->days.abMinutesSet[0];
     }},
    {"TimeMonday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)u->days.anMinutes[1] + 1000 * u->days.abMinutesSet[1];
     }},
    {"TimeTuesday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)u->days.anMinutes[2] + 1000 * u->days.abMinutesSet[2];
     }},
    {"TimeWednesday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)u->days.anMinutes[3] + 1000 * u->days.abMinutesSet[3];
     }},
    {"TimeThursday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)u->days.anMinutes[4] + 1000 * u->days.abMinutesSet[4];
     }},
    {"TimeFriday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)u->days.anMinutes[5] + 1000 * u->days.abMinutesSet[5];
     }},
    {"TimeSaturday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)u->days.anMinutes[6] + 1000 * u->days.abMinutesSet[6];
     }},
    {"Hours", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)strlen(u->days.aszHours[DAY_EVERY]);
     }},
    {"HoursSunday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)strlen(u->days.aszHours[0]);
     }},
    {"HoursMonday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)strlen(u->days.aszHours[1]);
     }},
    {"HoursTuesday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)strlen(u->days.aszHours[2]);
     }},
    {"HoursWednesday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)strlen(u->days.aszHours[3]);
     }},
    {"HoursThursday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)strlen(u->days.aszHours[4]);
     }},
    {"HoursFriday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)strlen(u->days.aszHours[5]);
     }},
    {"HoursSaturday", MSG_OK,
     [](const GuardConfig*, const UserAccount* u) {
       return (double)strlen(u->days.aszHours[6]);
     }},
};

// The defaults by hand: Tests 3, TimeWarning 3, TimeForLog 30, EndTime 30
// seconds, ForceTime never, TimeAllowed 30 minutes, TimeUsed 0; the day's
// time off; a weekday's minutes those of "TimeAllowed" (45 in this file),
// not noted as set; no hours.
const struct {
  const char* szKey;
  double dDefault;
} kDefaults[] = {{"Tests", 3},     {"TimeWarning", 3}, {"TimeForLog", 30},
                 {"EndTime", 30000}, {"ForceTime", 0},   {"TimeAllowed", 30},
                 {"TimeUsed", 0}, {"PerDay", 0},
                 {"TimeSunday", 45},
                 {"TimeMonday", 45},
                 {"TimeTuesday", 45},
                 {"TimeWednesday", 45},
                 {"TimeThursday", 45},
                 {"TimeFriday", 45},
                 {"TimeSaturday", 45},
                 {"Hours", 0},
                 {"HoursSunday", 0},
                 {"HoursMonday", 0},
                 {"HoursTuesday", 0},
                 {"HoursWednesday", 0},
                 {"HoursThursday", 0},
                 {"HoursFriday", 0},
                 {"HoursSaturday", 0},
};

const WithoutKey* ExpectedWithout(const char* szKey) {
  for (const WithoutKey& row : kWithout)
    if (std::string(row.szKey) == szKey) return &row;
  return nullptr;
}

class ConfigKeysTest : public InTempDir {};

TEST_F(ConfigKeysTest, EveryRowLeftOutGivesItsDefaultOrItsCode) {
  // The full file itself loads, with none of the defaults.
  WriteIni(FileWithout(""));
  ASSERT_EQ(LoadGuardConfig(nullptr, pConfig), MSG_OK);
  ASSERT_EQ(LoadUserAccounts(nullptr, pConfig), MSG_OK);
  for (const auto& d : kDefaults) {
    SCOPED_TRACE(d.szKey);
    EXPECT_NE(ExpectedWithout(d.szKey)->fField(pConfig, pConfig->pUsers[0]),
              d.dDefault);
  }
  // The table holds every key of the schema, and (below) no other.
  for (const SchemaLine& line : kFullFile)
    EXPECT_NE(FindCfgKey(line.szSection, line.szKey), nullptr) << line.szKey;

  for (int i = 0; i < nCfgKeys; i++) {
    const CfgKey& key = aCfgKeys[i];
    SCOPED_TRACE(key.szKey);
    const WithoutKey* pExpected = ExpectedWithout(key.szKey);
    ASSERT_NE(pExpected, nullptr) << "a row the schema does not know";
    WriteIni(FileWithout(key.szKey));
    GuardConfig* pCfg = NewGuardConfig();
    int nCode = LoadGuardConfig(nullptr, pCfg);
    if (nCode == MSG_OK) nCode = LoadUserAccounts(nullptr, pCfg);
    EXPECT_EQ(nCode, pExpected->nCode);
    if (nCode == MSG_OK && pExpected->fField) {
      double dDefault = -1;
      for (const auto& d : kDefaults)
        if (std::string(d.szKey) == key.szKey) dDefault = d.dDefault;
      EXPECT_EQ(pExpected->fField(pCfg, pCfg->pUsers[0]), dDefault);
    }
    FreeGuardConfig(pCfg);
  }
}

// A weekday's minutes would default to the account's TimeAllowed: a row
// naming that key in szDefaultKey, read after it, takes its value as kept
// (the row stands in dTimeUsed here, the account having no such field).
TEST_F(ConfigKeysTest, ADefaultTakenFromAnotherKeyFollowsIt) {
  const CfgKey weekday = {nullptr, "TimeMonday", CFG_KIND_MINUTES,
                          0, KEY_TIME_ALLOWED, 0, 0, MSG_OK, 0,
                          offsetof(UserAccount, dTimeUsed), sizeof(double)};
  const struct {
    const char* szRow;
    const char* szLines;
    double dMonday;
  } rows[] = {
      {"both present", "TimeAllowed=45\nTimeMonday=10\n", 10},
      {"Monday absent", "TimeAllowed=45\n", 45},
      {"Monday not a number", "TimeAllowed=45\nTimeMonday=abc\n", 45},
      {"Monday empty", "TimeAllowed=45\nTimeMonday=\n", 0},
      {"both absent: the default of the default", "", 30},
  };
  const CfgKey* pAllowed = FindCfgKey(nullptr, KEY_TIME_ALLOWED);
  ASSERT_NE(pAllowed, nullptr);
  const std::string sPath = JoinPath(sDir, CFG_FILE_NAME);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szRow);
    WriteIni(std::string("[paul]\n") + row.szLines);
    UserAccount user = {};
    ASSERT_EQ(ReadCfgKey(pAllowed, "paul", &user, sPath.c_str()), MSG_OK);
    ASSERT_EQ(ReadCfgKey(&weekday, "paul", &user, sPath.c_str()), MSG_OK);
    EXPECT_EQ(user.dTimeUsed, row.dMonday);
  }
}

}  // namespace

namespace {

// Only 1 turns the day's time on: a file written before it, or with any
// other value, keeps its meaning.
TEST_F(ConfigKeysTest, OnlyOneTurnsTheDaysTimeOn) {
  const struct {
    const char* szLine;
    int bPerDay;
  } rows[] = {{"PerDay=1\n", 1}, {"", 0},           {"PerDay=0\n", 0},
              {"PerDay=2\n", 0}, {"PerDay=-1\n", 0}, {"PerDay=oui\n", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szLine);
    WriteIni(GoodComment() + "[Security]\nUniversal=u\n" + row.szLine);
    ASSERT_EQ(LoadGuardConfig(nullptr, pConfig), MSG_OK);
    EXPECT_EQ(pConfig->bPerDay, row.bPerDay);
  }
}

}  // namespace
