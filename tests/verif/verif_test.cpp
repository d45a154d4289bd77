// The configuration checker: one fixture file per trap with the finding
// it must give, what it says set beside what the guard's loaders do with
// the same file, its whole output byte for byte, and its exit codes.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "common/message_codes.h"
#include "config/config.h"
#include "config/config_keys.h"
#include "config/local_date.h"
#include "profile/profile.h"
#include "session/account_ini.h"
#include "support/fixture.h"
#include "verif/verif.h"

namespace {

namespace fs = std::filesystem;

// The checker's grades by name, for the tables.
const int E = GRADE_ERROR, A = GRADE_WARNING, R = GRADE_REMARK;

std::string Fixture(const char* szName) {
  std::string s = "tests/verif/fixtures/";
  return ReadFileBytes(SourcePath((s + szName).c_str()));
}

// Thursday 24/12/26 at a time of day, as the local time gives it.
LocalMoment Thursday(int nHour, int nMinute, int nSecond) {
  LocalMoment now = {2026, 12, 24, 4, nHour, nMinute, nSecond};
  return now;
}

// One account "lucas" in the day's time with these keys of its own.
std::string DayFile(const std::string& sKeys, int nUsed,
                    const std::string& sLogDate) {
  return "[Comment]\nAuthor=a\nDate=b\nVersion=c\n[Security]\nPerDay=1\n"
         "Universal=u\n[Users]\n[lucas]\nPassword=p\n" + sKeys +
         "TimeUsed=" + std::to_string(nUsed) + "\nLogDate=" + sLogDate + "\n";
}

// Each test in a fresh folder made current, as the guard runs.
class VerifTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sDir = MakeTempDir("verif");
    sOldDir = ChangeDir(sDir);
    sIni = JoinPath(sDir, CFG_FILE_NAME);
  }
  void TearDown() override {
    FreeVerifReport(pReport);
    FreeGuardConfig(pConfig);
    std::error_code ec;
    fs::current_path(sOldDir, ec);
    fs::remove_all(sDir, ec);
  }
  // Checks the file the guard would read here, as the program does
  // without an argument.
  void Check(const std::string& sBytes) {
    WriteFileBytes(sIni, sBytes);
    FreeVerifReport(pReport);
    pReport = VerifyConfigFile(nullptr);
    ASSERT_NE(pReport, nullptr);
  }
  // The same at a moment of the test's own instead of the system's.
  void CheckAt(const std::string& sBytes, const LocalMoment& now) {
    WriteFileBytes(sIni, sBytes);
    FreeVerifReport(pReport);
    pReport = VerifyConfigFileAt(nullptr, &now);
    ASSERT_NE(pReport, nullptr);
  }
  std::string Summary() {
    return pReport->summary.szText ? pReport->summary.szText : "";
  }
  // The findings, one a line, for failure messages.
  std::string Findings() {
    std::string s;
    for (int i = 0; i < pReport->nFindings; i++) {
      const VerifFinding& f = pReport->pFindings[i];
      s += std::to_string(f.nGrade) + " " + std::to_string(f.nLine) + " " +
           f.szText + "\n";
    }
    return s;
  }
  // A finding of this grade and line whose text holds every word.
  bool HasFinding(int nGrade, int nLine, const std::vector<std::string>& words) {
    for (int i = 0; i < pReport->nFindings; i++) {
      const VerifFinding& f = pReport->pFindings[i];
      if (f.nGrade != nGrade || f.nLine != nLine) continue;
      bool bAll = true;
      for (const std::string& w : words)
        bAll = bAll && std::string(f.szText).find(w) != std::string::npos;
      if (bAll) return true;
    }
    return false;
  }
  GuardConfig* LoadedConfig() {
    if (pConfig == nullptr) pConfig = NewGuardConfig();
    return pConfig;
  }

  std::string sDir, sOldDir, sIni;
  VerifReport* pReport = nullptr;
  GuardConfig* pConfig = nullptr;
};

struct TrapCase {
  const char* szFixture;
  int nGrade;
  int nLine;  // 0: a finding without a line
  std::vector<std::string> words;
};

// The base of the fixtures: [Comment] on lines 1 to 4, [Security] on 5
// with Universal=sesame on 6, [Users] on 7 and the account [lucas] on 8
// (Password 9, TimeAllowed 10, TimeUsed 11, LogDate 12); each fixture
// changes one thing. The fixtures of the day's time put PerDay on line 6,
// which moves the rest one line down (TimeAllowed 11), and add their day
// key on line 14.
const TrapCase kTraps[] = {
    {"tests_65536.ini", A, 6, {"Tests = 65536", "gardé comme 0"}},
    {"tests_40000.ini", E, 6, {"Tests = -25536", "premier essai", "refusé"}},
    {"tests_40000.ini", A, 6, {"Tests = 40000", "gardé comme -25536"}},
    {"tests_empty.ini", A, 6, {"Tests vide", "lit 0", "par défaut 3"}},
    {"endtime_66.ini", A, 6, {"EndTime = 66", "compte à rebours de 0 seconde"}},
    {"endtime_45.ini", R, 6, {"jamais plus de 30 secondes"}},
    {"endtime_45.ini", R, 0, {"TimeForLog absent", "par défaut 30"}},
    {"forlog_zero.ini", E, 6, {"TimeForLog = 0", "première seconde"}},
    {"forlog_wraps.ini", A, 6, {"TimeForLog = -1", "gardé comme 65535"}},
    {"warning_at_start.ini", A, 11, {"TimeWarning (60)", "TimeAllowed (60)", "dès le début"}},
    {"allowed_octal.ini", A, 10, {"« 060 »", "octal", "48, pas 60"}},
    {"allowed_90min.ini", A, 10, {"« 90min »", "TimeAllowed", "par défaut 30"}},
    {"allowed_zero.ini", E, 10, {"TimeAllowed = 0", "dès la connexion"}},
    {"allowed_hex.ini", R, 10, {"« 0x3C »", "hexadécimal", "60"}},
    {"allowed_absent.ini", R, 8, {"pas de TimeAllowed", "30 minutes"}},
    {"universal_words.ini", A, 6, {"« mot de passe »", "premier mot", "« mot »"}},
    {"universal_missing.ini", E, 0, {"Universal manque", "ne démarre pas"}},
    {"author_missing.ini", E, 0, {"Author manque", "ne démarre pas"}},
    {"users_lower.ini", E, 7, {"« users »", "« Users »", "majuscules"}},
    {"users_lower.ini", E, 0, {"[Users]", "message 8"}},
    {"users_missing.ini", A, 7, {"Usres", "Users ?"}},
    {"users_last.ini", E, 7, {"aucune section après [Users]", "message 8"}},
    {"indented_account.ini", E, 8, {"« [lucas] »", "commence par des espaces"}},
    {"indented_account.ini", E, 8, {"« lucas »", "message 9"}},
    {"section_space.ini", E, 8, {"« poste 1 »", "coupe"}},
    {"section_space.ini", E, 8, {"« poste »", "message 9"}},
    {"security_after_users.ini", E, 13, {"« Security »", "après [Users]", "message 9"}},
    {"duplicate_section.ini", A, 13, {"« lucas »", "déjà ouverte ligne 8"}},
    {"duplicate_key.ini", A, 11, {"« TimeAllowed »", "déjà donnée ligne 10"}},
    {"key_without_equals.ini", A, 9, {"sans « = »", "« Password »"}},
    {"key_without_equals.ini", E, 8, {"pas de Password", "message 9"}},
    {"key_misspelt.ini", A, 10, {"TimeAlowed", "TimeAllowed ?"}},
    {"key_case.ini", A, 10, {"« timeallowed »", "« TimeAllowed »"}},
    {"section_misspelt.ini", A, 5, {"Securty", "Security ?"}},
    {"section_misspelt.ini", E, 0, {"Universal manque"}},
    {"accounts_case.ini", A, 13, {"« Lucas »", "« lucas »", "majuscules"}},
    {"password_missing.ini", E, 8, {"pas de Password", "message 9"}},
    {"logdate_missing.ini", E, 8, {"pas de LogDate", "message 12"}},
    {"logdate_form.ini", A, 12, {"« 5/3/03 »", "jj/mm/aa", "nouveau jour"}},
    {"logdate_future.ini", A, 12, {"« 01/01/99 »", "futur"}},
    {"password_universal.ini", E, 9, {"« lucas »", "mot de passe universel", "jamais"}},
    {"password_empty.ini", R, 9, {"mot de passe vide"}},
    {"password_utf8.ini", E, 9, {"UTF-8", "tapé au clavier"}},
    {"long_line_key.ini", A, 9, {"137 caractères", "127 à la fois", "« TimeUsed »"}},
    {"long_line_header.ini", E, 9, {"137 caractères", "en-tête", "« Security »"}},
    {"bom.ini", E, 1, {"BOM"}},
    {"utf16.ini", E, 1, {"UTF-16"}},
    {"binary.ini", E, 0, {"octets nuls"}},
    {"ctrl_z.ini", A, 7, {"Ctrl-Z"}},
    {"force_time_700.ini", A, 6, {"ForceTime = 700", "600 secondes"}},
    {"force_time_octal.ini", A, 6, {"« 060 »", "octal", "48, pas 60"}},
    // The day's time.
    {"per_day_oui.ini", A, 6, {"PerDay = « oui »", "seul PerDay=1", "par session"}},
    {"day_keys_default_mode.ini", A, 13, {"TimeSaturday", "PerDay=1", "ignore"}},
    {"day_keys_default_mode.ini", A, 14, {"« lucas » : Hours ", "PerDay=1", "ignore"}},
    {"per_day_no_minutes.ini", E, 11, {"aucun jour n'a de minutes", "« Temps alloué dépassé ! »"}},
    {"per_day_week.ini", R, 15, {"TimeSunday = 0 : le dimanche", "refuse",
                                  "« Temps alloué dépassé ! »"}},
    // A weekday's minutes that are no number default to TimeAllowed's.
    {"day_minutes_text.ini", A, 14, {"« 2h »", "TimeSaturday", "par défaut 60"}},
    {"hours_unreadable.ini", A, 14, {"HoursMonday, période 1 « 16h-19h »", "HH:MM-HH:MM"}},
    {"hours_unreadable.ini", E, 14, {"aucune période lisible : le lundi,",
                                     "« Connexion impossible à cette heure ! Plus "
                                     "de période aujourd'hui. »"}},
    {"hours_reversed.ini", A, 14, {"période 1 « 19:30-16:00 »", "pas après le début",
                                   "arrêtez-la à 24:00 et reprenez à 00:00"}},
    {"hours_reversed.ini", E, 14, {"le lundi, le mardi, le mercredi, le jeudi, le "
                                   "vendredi, le samedi et le dimanche,"}},
    {"hours_outside.ini", A, 14, {"période 2 « 18:00-24:30 »", "hors de la journée",
                                  "de 00:00 à 24:00"}},
    {"hours_overlap.ini", R, 14, {"période 2 « 17:00-19:30 »", "chevauche", "réunion"}},
    {"hours_empty_part.ini", R, 14, {"Hours, période 2 vide"}},
    {"hours_too_many.ini", A, 14, {"période 9 « 16:00-16:10 »", "au-delà de 8 périodes"}},
};

TEST_F(VerifTest, EachTrapGivesItsFinding) {
  for (const TrapCase& c : kTraps) {
    SCOPED_TRACE(c.szFixture);
    std::string sBytes = Fixture(c.szFixture);
    ASSERT_NE(sBytes, "<missing>");
    Check(sBytes);
    EXPECT_TRUE(HasFinding(c.nGrade, c.nLine, c.words)) << Findings();
    // The grade decides the exit code: nothing graded above the trap's
    // own finding unless the file has a fault of that grade too.
    EXPECT_GE(VerifExitCode(pReport), c.nGrade);
    // Nothing written: the file as it was, and no temporary file.
    EXPECT_EQ(ReadFileBytes(sIni), sBytes);
    EXPECT_FALSE(FileExists(JoinPath(sDir, PROFILE_TMP_NAME)));
  }
}

// Files without a fault: no erreur and no attention.
TEST_F(VerifTest, CleanFilesGiveNoErrorAndNoWarning) {
  const char* const aszClean[] = {"clean.ini", "comment_utf8.ini",
                                  "line_127.ini", "password_empty.ini",
                                  "allowed_hex.ini", "endtime_45.ini",
                                  "per_day_week.ini", "hours_overlap.ini",
                                  "hours_empty_part.ini"};
  for (const char* szName : aszClean) {
    SCOPED_TRACE(szName);
    Check(Fixture(szName));
    EXPECT_EQ(pReport->anCount[GRADE_ERROR], 0) << Findings();
    EXPECT_EQ(pReport->anCount[GRADE_WARNING], 0) << Findings();
    EXPECT_EQ(VerifExitCode(pReport), VERIF_EXIT_CLEAN);
  }
}

// The example's lines ";Key=..." of the key szKey (every key of the
// table when null) with their ";" taken away.
std::string Uncommented(const std::string& sBytes, const char* szKey) {
  std::string sOut;
  size_t nAt = 0;
  while (nAt < sBytes.size()) {
    size_t nEnd = sBytes.find('\n', nAt);
    nEnd = nEnd == std::string::npos ? sBytes.size() : nEnd + 1;
    std::string sLine = sBytes.substr(nAt, nEnd - nAt);
    nAt = nEnd;
    size_t nEquals = sLine.find('=');
    if (sLine.size() > 1 && sLine[0] == ';' && nEquals != std::string::npos) {
      std::string sKey = sLine.substr(1, nEquals - 1);
      bool bKnown = FindCfgKey(SECTION_SECURITY, sKey.c_str()) != nullptr ||
                    FindCfgKey(nullptr, sKey.c_str()) != nullptr;
      if (szKey ? sKey == szKey : bKnown) sLine.erase(0, 1);
    }
    sOut += sLine;
  }
  return sOut;
}

// The example as shipped, as the installer turns the day's time on in a
// new file, and with every key it shows commented out put to use.
TEST_F(VerifTest, TheExampleGivesNoErrorAndNoWarning) {
  std::string sBytes = ReadFileBytes(SourcePath("examples/tolvek.ini"));
#ifndef _WIN32
  // Only Windows text mode reads CR LF as one line end.
  std::string sLf;
  for (char c : sBytes)
    if (c != '\r') sLf += c;
  sBytes = sLf;
#endif
  struct Case {
    const char* szWhat;
    std::string sText;
    const char* szMode;
  } const aCases[] = {
      {"as shipped", sBytes, "  Mode : par session"},
      {"PerDay=1", Uncommented(sBytes, KEY_PER_DAY), "  Mode : le temps du jour"},
      {"every key", Uncommented(sBytes, nullptr), "  Mode : le temps du jour"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.szWhat);
    // Each change takes a ";" away somewhere.
    EXPECT_EQ(c.sText == sBytes, c.szWhat == aCases[0].szWhat);
    CheckAt(c.sText, Thursday(17, 5, 0));
    EXPECT_EQ(pReport->anCount[GRADE_ERROR], 0) << Findings();
    EXPECT_EQ(pReport->anCount[GRADE_WARNING], 0) << Findings();
    EXPECT_NE(Summary().find("Démarrage : oui."), std::string::npos);
    EXPECT_NE(Summary().find("Comptes lus : 3"), std::string::npos);
    EXPECT_NE(Summary().find(c.szMode), std::string::npos) << Summary();
  }
}

// What the checker says set beside what the guard's loaders, run on the
// same file where the guard runs, make of it.
TEST_F(VerifTest, AgreesWithTheGuardsLoaders) {
  Check(Fixture("tests_65536.ini"));
  ASSERT_EQ(LoadGuardConfig(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->nTests, 0);
  // Tests 0: one attempt examined, the second refused.
  EXPECT_NE(Summary().find("1 essai refusé puis arrêt au 2e essai (Tests = 0)"),
            std::string::npos) << Summary();

  Check(Fixture("endtime_66.ini"));
  ASSERT_EQ(LoadGuardConfig(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->wEndTimeMs, 464);
  EXPECT_NE(Summary().find("compte à rebours de 0 seconde (EndTime gardé comme "
                           "464 millisecondes)"),
            std::string::npos) << Summary();

  Check(Fixture("universal_words.ini"));
  ASSERT_EQ(LoadGuardConfig(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_STREQ(pConfig->szUniversal, "mot");
  EXPECT_NE(Summary().find("lu, 3 caractères"), std::string::npos);

  Check(Fixture("allowed_octal.ini"));
  ASSERT_EQ(LoadUserAccounts(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->pUsers[0]->dTimeAllowed, 48.0);
  EXPECT_NE(Summary().find("lucas : 48 minutes par session"), std::string::npos);

  Check(Fixture("users_lower.ini"));
  EXPECT_EQ(LoadUserAccounts(nullptr, LoadedConfig()), MSG_NO_USERS);
  EXPECT_NE(Summary().find("message 8"), std::string::npos);

  Check(Fixture("indented_account.ini"));
  EXPECT_EQ(LoadUserAccounts(nullptr, LoadedConfig()), MSG_NO_PASSWORD);
  EXPECT_NE(Summary().find("message 9"), std::string::npos);

  Check(Fixture("force_time_60.ini"));
  ASSERT_EQ(LoadGuardConfig(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->nForceTime, 60);
  EXPECT_NE(Summary().find("arrêt forcé 60 secondes après la demande d'arrêt"),
            std::string::npos) << Summary();
  Check(Fixture("force_time_700.ini"));
  ASSERT_EQ(LoadGuardConfig(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->nForceTime, 600);
  EXPECT_NE(Summary().find("arrêt forcé 600 secondes"), std::string::npos);
  Check(Fixture("clean.ini"));
  EXPECT_NE(Summary().find("Arrêt forcé : jamais."), std::string::npos);

  Check(Fixture("author_missing.ini"));
  EXPECT_EQ(LoadGuardConfig(nullptr, LoadedConfig()), MSG_NO_AUTHOR);
  EXPECT_NE(Summary().find("message 3 « tolvek.ini : Auteur du fichier de "
                           "configuration inconnu !. »"),
            std::string::npos) << Summary();

  // Only 1 turns the day's time on.
  Check(Fixture("per_day_oui.ini"));
  ASSERT_EQ(LoadGuardConfig(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->bPerDay, 0);
  EXPECT_NE(Summary().find("  Mode : par session"), std::string::npos);
  Check(Fixture("per_day_week.ini"));
  ASSERT_EQ(LoadGuardConfig(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->bPerDay, 1);
  EXPECT_NE(Summary().find("  Mode : le temps du jour"), std::string::npos);
}

std::string AccountsFile(int nAccounts, int nNameLen) {
  std::string s = "[Comment]\nAuthor=a\nDate=b\nVersion=c\n"
                  "[Security]\nUniversal=u\n[Users]\n";
  for (int i = 0; i < nAccounts; i++) {
    std::string sName = "u" + std::to_string(100 + i);
    sName += std::string((size_t)(nNameLen - 4), 'x');
    s += "[" + sName + "]\nPassword=p\nLogDate=\n";
  }
  return s;
}

TEST_F(VerifTest, AccountsTheGuardDropsAreErrorsAtTheirLines) {
  // 17 short names: the 17th (line 8 + 3 × 16) is not loaded.
  Check(AccountsFile(17, 4));
  ASSERT_EQ(LoadUserAccounts(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->nUsers, 16);
  EXPECT_TRUE(HasFinding(E, 8 + 3 * 16, {"« u116 »", "16 comptes"})) << Findings();
  EXPECT_NE(Summary().find("Comptes lus : 16"), std::string::npos);

  // Names of 30 characters: "Comment", "Security" and "Users" take 26
  // bytes with their line feeds, each account 31, and the list holds 259:
  // 7 accounts fit (243), the 8th (line 8 + 3 × 7) does not.
  Check(AccountsFile(9, 30));
  ASSERT_EQ(LoadUserAccounts(nullptr, LoadedConfig()), MSG_OK);
  EXPECT_EQ(pConfig->nUsers, 7);
  EXPECT_TRUE(HasFinding(E, 8 + 3 * 7, {"non lu", "259 caractères"})) << Findings();
  EXPECT_TRUE(HasFinding(E, 8 + 3 * 8, {"non lu", "259 caractères"}));
  EXPECT_FALSE(HasFinding(E, 8 + 3 * 6, {"non lu"}));
}

TEST_F(VerifTest, TodaysStateOfEachAccount) {
  const std::string sToday = Today();
  std::string sHead = "[Comment]\nAuthor=a\nDate=b\nVersion=c\n"
                      "[Security]\nUniversal=u\n[Users]\n";
  Check(sHead + "[spent]\nPassword=p\nTimeAllowed=30\nTimeUsed=30\nLogDate=" +
        sToday + "\n[left]\nPassword=p\nTimeAllowed=30\nTimeUsed=29\nLogDate=" +
        sToday + "\n[new]\nPassword=p\nTimeUsed=90\nLogDate=01/01/20\n");
  std::string s = Summary();
  EXPECT_NE(s.find("spent : 30 minutes par session ; prochaine connexion : "
                   "refusée, le temps du jour est épuisé (30 sur 30 minutes) : "
                   "le gardien affiche « Temps alloué dépassé ! » et arrête "
                   "l'ordinateur."),
            std::string::npos) << s;
  EXPECT_NE(s.find("left : 30 minutes par session ; prochaine connexion : "
                   "admise (dernière session du jour : 29 minutes)"),
            std::string::npos) << s;
  EXPECT_NE(s.find("new : 30 minutes par session ; prochaine connexion : "
                   "nouveau jour"),
            std::string::npos) << s;
}

// The next logon of the day's time at a moment pinned on a Thursday: what
// is left of the day's minutes within its hours, or the guard's refusal
// in its own words.
TEST_F(VerifTest, TheNextLogonInTheDaysTime) {
  const char* const szHours = "TimeAllowed=60\nHours=16:00-19:30\n";
  struct Case {
    const char* szWhat;
    LocalMoment now;
    std::string sKeys;
    int nUsed;
    const char* szLogDate;
    const char* szWanted;
  } const aCases[] = {
      {"the day's minutes end first", Thursday(17, 5, 0), szHours, 15,
       "24/12/26",
       "admise pour 45 minutes, jusqu'à 17:50 (fin du temps du jour) ; déjà "
       "utilisé aujourd'hui : 15 sur 60 minutes.\n"},
      {"the period ends first", Thursday(19, 0, 0), szHours, 15, "24/12/26",
       "admise pour 30 minutes, jusqu'à 19:30 (fin de la période permise) ; "
       "déjà utilisé aujourd'hui : 15 sur 60 minutes.\n"},
      {"before the hours", Thursday(15, 0, 0), szHours, 0, "",
       "refusée, le gardien affiche « Connexion impossible à cette heure ! "
       "Prochaine période à 16:00. » et arrête l'ordinateur.\n"},
      {"after the hours", Thursday(20, 0, 0), szHours, 0, "",
       "refusée, le gardien affiche « Connexion impossible à cette heure ! "
       "Plus de période aujourd'hui. » et arrête l'ordinateur.\n"},
      {"the day spent", Thursday(17, 0, 0), szHours, 60, "24/12/26",
       "refusée, le gardien affiche « Temps alloué dépassé ! » et arrête "
       "l'ordinateur (60 sur 60 minutes utilisées aujourd'hui).\n"},
      {"yesterday's minutes", Thursday(17, 0, 0), szHours, 60, "23/12/26",
       "admise pour 60 minutes, jusqu'à 18:00 (fin du temps du jour) ; déjà "
       "utilisé aujourd'hui : 0 sur 60 minutes.\n"},
      {"under a minute to the period's end", Thursday(19, 29, 30), szHours, 0,
       "",
       "refusée, le gardien affiche « Temps alloué dépassé ! » et arrête "
       "l'ordinateur (moins d'une minute avant la fin de la période "
       "permise).\n"},
      {"past midnight", Thursday(23, 30, 0), "TimeAllowed=90\n", 0, "",
       "admise pour 90 minutes, jusqu'à 01:00 le lendemain (fin du temps du "
       "jour) ; déjà utilisé aujourd'hui : 0 sur 90 minutes.\n"},
      {"today's own key", Thursday(10, 0, 0),
       "TimeAllowed=60\nTimeThursday=20\nTimeFriday=90\n", 0, "",
       "admise pour 20 minutes, jusqu'à 10:20 (fin du temps du jour) ; déjà "
       "utilisé aujourd'hui : 0 sur 20 minutes.\n"},
      {"a period to midnight", Thursday(23, 0, 0),
       "TimeAllowed=120\nHours=22:00-24:00\n", 0, "",
       "admise pour 60 minutes, jusqu'à 24:00 (fin de la période permise) ; "
       "déjà utilisé aujourd'hui : 0 sur 120 minutes.\n"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.szWhat);
    CheckAt(DayFile(c.sKeys, c.nUsed, c.szLogDate), c.now);
    EXPECT_NE(Summary().find(std::string("    lucas : prochaine connexion "
                                         "aujourd'hui : ") + c.szWanted),
              std::string::npos) << Summary();
  }
  CheckAt(DayFile(szHours, 0, ""), Thursday(17, 5, 0));
  EXPECT_NE(Summary().find("Comptes lus : 1 (aujourd'hui : jeudi 24/12/26, "
                           "17:05).\n"),
            std::string::npos) << Summary();
  EXPECT_NE(Summary().find("  Mode : le temps du jour (PerDay = 1)"),
            std::string::npos);
}

// What each weekday gives, Monday to Sunday, with the key it comes from.
TEST_F(VerifTest, TheWeekOfEachAccountInTheDaysTime) {
  CheckAt(Fixture("per_day_week.ini"), Thursday(17, 5, 0));
  EXPECT_NE(Summary().find(
                "    lucas : prochaine connexion aujourd'hui : admise pour 60 "
                "minutes, jusqu'à 18:05 (fin du temps du jour) ; déjà utilisé "
                "aujourd'hui : 0 sur 60 minutes.\n"
                "      lundi : 60 minutes (TimeAllowed), de 16:00 à 19:30 (Hours).\n"
                "      mardi : 60 minutes (TimeAllowed), de 16:00 à 19:30 (Hours).\n"
                "      mercredi : 60 minutes (TimeAllowed), de 16:00 à 19:30 (Hours).\n"
                "      jeudi : 60 minutes (TimeAllowed), de 16:00 à 19:30 (Hours).\n"
                "      vendredi : 60 minutes (TimeAllowed), de 16:00 à 19:30 (Hours).\n"
                "      samedi : 120 minutes (TimeSaturday), de 08:00 à 12:00 et de "
                "14:00 à 20:00 (HoursSaturday).\n"
                "      dimanche : 0 minute (TimeSunday), aucune connexion.\n"),
            std::string::npos) << Summary();
  // No hours at all, and a day whose hours allow none.
  CheckAt(DayFile("TimeAllowed=60\nTimeThursday=20\nHoursFriday=,\n", 0, ""),
          Thursday(10, 0, 0));
  EXPECT_NE(Summary().find(
                "      jeudi : 20 minutes (TimeThursday), à toute heure.\n"
                "      vendredi : 60 minutes (TimeAllowed), aucune heure permise "
                "(HoursFriday).\n"),
            std::string::npos) << Summary();
}

TEST_F(VerifTest, TheFolderAndTheWrites) {
  // A temporary file left by an interrupted write.
  WriteFileBytes(JoinPath(sDir, PROFILE_TMP_NAME), "x");
  Check(Fixture("clean.ini"));
  EXPECT_TRUE(HasFinding(A, 0, {"__GUTMP__.tmp", "interrompu"})) << Findings();
  fs::remove(sIni);
  FreeVerifReport(pReport);
  pReport = VerifyConfigFile(nullptr);
  EXPECT_TRUE(HasFinding(A, 0, {"__GUTMP__.tmp", "renommez-le"})) << Findings();
  fs::remove(JoinPath(sDir, PROFILE_TMP_NAME));

  // A folder deep enough that "__GUTMP__.tmp" beside the file passes 127
  // characters: the guard's writer fails, and the checker says so.
  std::string sDeep = sDir;
  while (sDeep.size() < 120) sDeep = JoinPath(sDeep, "dossier");
  fs::create_directories(sDeep);
  ChangeDir(sDeep);
  sIni = JoinPath(sDeep, CFG_FILE_NAME);
  Check(Fixture("clean.ini"));
  EXPECT_TRUE(HasFinding(A, 0, {"__GUTMP__.tmp", "127", "chaque enregistrement échoue"}))
      << Findings();
  EXPECT_EQ(ProfileWriteInt("lucas", "TimeUsed", 5, sIni.c_str()), -1);
  // In the day's time a logon whose minutes cannot be written is refused.
  Check(Fixture("per_day_week.ini"));
  EXPECT_TRUE(HasFinding(E, 0, {"chaque enregistrement échoue", "message 17 «"}))
      << Findings();
}

// What stands at the writer's temporary name beside the file: a file it
// may overwrite costs nothing, a folder or a file it may not overwrite
// stops every record, whatever the mode; the writer itself is asked too.
TEST_F(VerifTest, WhatStandsAtTheTemporaryName) {
  enum Thing { LEFT_FILE, FOLDER, READ_ONLY_FILE };
  // Windows refuses to open a read-only file for writing; Wine run as
  // root lets its writer through, so the writer is not asked there.
  const int kNotAsked = 1;
  const char* const szNotRecorded =
      "message 17 « tolvek.ini : impossible d'enregistrer les minutes de "
      "l'utilisateur ! Le fichier et son dossier doivent être modifiables. »";
  struct Case {
    const char* szWhat;
    Thing thing;
    const char* szFixture;
    int nGrade;
    std::vector<std::string> words;
    int nWrite;
  } const aCases[] = {
      {"a file left", LEFT_FILE, "per_day_week.ini", A,
       {"__GUTMP__.tmp", "réutilisera"}, PROFILE_WRITE_DONE},
      {"a folder, by default", FOLDER, "clean.ini", E,
       {"un dossier __GUTMP__.tmp", "aucun n'aboutit",
        "chaque connexion compte comme un nouveau jour"},
       PROFILE_WRITE_FAILED},
      {"a folder, in the day's time", FOLDER, "per_day_week.ini", E,
       {"un dossier __GUTMP__.tmp", szNotRecorded}, PROFILE_WRITE_FAILED},
      {"a read-only file", READ_ONLY_FILE, "per_day_week.ini", E,
       {"un fichier __GUTMP__.tmp que vous ne pouvez pas modifier",
        szNotRecorded},
#ifdef _WIN32
       kNotAsked},
#else
       PROFILE_WRITE_FAILED},
#endif
  };
  const std::string sTmp = JoinPath(sDir, PROFILE_TMP_NAME);
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.szWhat);
#ifndef _WIN32
    if (c.thing == READ_ONLY_FILE && geteuid() == 0) continue;  // root writes any file
#endif
    if (c.thing == FOLDER) {
      fs::create_directory(sTmp);
    } else {
      WriteFileBytes(sTmp, "x");
    }
    if (c.thing == READ_ONLY_FILE) {
#ifdef _WIN32
      SetFileAttributesA(sTmp.c_str(), FILE_ATTRIBUTE_READONLY);
#else
      fs::permissions(sTmp, fs::perms::owner_read);
#endif
    }
    Check(Fixture(c.szFixture));
    EXPECT_TRUE(HasFinding(c.nGrade, 0, c.words)) << Findings();
    if (c.nWrite != kNotAsked) {
      EXPECT_EQ(ProfileWriteInt("lucas", "TimeUsed", 5, sIni.c_str()), c.nWrite);
    }
#ifdef _WIN32
    SetFileAttributesA(sTmp.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    std::error_code ec;
    fs::remove_all(sTmp, ec);
  }
}

// A file the user cannot write: by default each logon reads as a new day,
// in the day's time each logon is refused.
TEST_F(VerifTest, AFileTheUserCannotWrite) {
#ifndef _WIN32
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
#endif
  struct Case {
    const char* szFixture;
    int nGrade;
    const char* szCost;
  } const aCases[] = {
      {"clean.ini", A, "chaque connexion compte comme un nouveau jour"},
      {"per_day_week.ini", E, "message 17 «"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.szFixture);
    WriteFileBytes(sIni, Fixture(c.szFixture));
#ifdef _WIN32
    SetFileAttributesA(sIni.c_str(), FILE_ATTRIBUTE_READONLY);
#else
    fs::permissions(sIni, fs::perms::owner_read);
#endif
    FreeVerifReport(pReport);
    pReport = VerifyConfigFile(nullptr);
    EXPECT_TRUE(HasFinding(c.nGrade, 0, {"ne pouvez pas modifier ce fichier",
                                         c.szCost}))
        << Findings();
#ifdef _WIN32
    SetFileAttributesA(sIni.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    fs::permissions(sIni, fs::perms::owner_read | fs::perms::owner_write);
#endif
  }
}

// The program itself: its output read back byte for byte and its exit
// codes. Redirected on Windows, it writes the Windows-1252 bytes with CR LF.
class VerifProgramTest : public VerifTest {
 protected:
  int Run(const std::string& sArg) {
    sOut = JoinPath(sOldDir, ("verif-out-" + std::to_string(nRun++) + ".txt").c_str());
    int nExit = RunWithOutput(TOLVEK_VERIF_EXE, sArg, sOut);
    sOutput = ReadFileBytes(sOut);
    fs::remove(sOut);
    return nExit;
  }
  static std::string Platform(const std::string& s) {
#ifdef _WIN32
    return ToCrlf(s);
#else
    return s;
#endif
  }
  std::string sOut, sOutput;
  int nRun = 0;
};

TEST_F(VerifProgramTest, WholeOutputByteForByte) {
  WriteFileBytes(sIni, Fixture("tests_40000.ini"));
  const std::string sToday = Today();
  std::string sHere = fs::current_path().string();
  ASSERT_EQ(Run(""), VERIF_EXIT_ERROR);
  std::string sWanted =
      "Vérification de la configuration du gardien TOLVEK\n"
      "Fichier lu : " + JoinPath(sHere, CFG_FILE_NAME) + "\n"
      "Dossier : " + sHere + "\n"
      "\n"
      "Ce que fera le gardien :\n"
      "  Démarrage : oui.\n"
      "  Auteur « Martin », date « 01/01/26 », version « 1 ».\n"
      "  Essais de connexion : aucun, le premier essai arrête l'ordinateur "
      "(Tests = -25536).\n"
      "  Avertissement : 3 minutes avant la fin de chaque session "
      "(TimeWarning = 3).\n"
      "  Attente d'une connexion : 30 secondes, puis arrêt de l'ordinateur "
      "(TimeForLog = 30).\n"
      "  Avant l'arrêt : compte à rebours de 30 secondes (EndTime gardé comme "
      "30000 millisecondes).\n"
      "  Arrêt forcé : jamais.\n"
      "  Mot de passe universel : lu, 6 caractères (non affiché).\n"
      "  Mode : par session (sans PerDay=1) : chaque session peut durer "
      "TimeAllowed, comptée depuis la connexion.\n"
      "  Comptes lus : 1 (aujourd'hui : " + sToday + ").\n"
      "    lucas : 60 minutes par session ; prochaine connexion : nouveau "
      "jour, le temps utilisé repart de 0.\n"
      "\n"
      "Constats :\n"
      "  remarque : TimeAllowed est une durée par session, comptée depuis la "
      "connexion : le même jour, une nouvelle connexion reste possible tant "
      "que la dernière session (TimeUsed) n'a pas atteint TimeAllowed ; pour "
      "des minutes par jour, mettez PerDay=1 dans [Security].\n"
      "  remarque : TimeWarning absent de [Security] : le gardien prend la "
      "valeur par défaut 3.\n"
      "  remarque : TimeForLog absent de [Security] : le gardien prend la "
      "valeur par défaut 30.\n"
      "  remarque : EndTime absent de [Security] : le gardien prend la valeur "
      "par défaut 30.\n"
      "  attention, ligne 6 : Tests = 40000 est gardé comme -25536 : le "
      "gardien n'en garde que 16 bits.\n"
      "  erreur, ligne 6 : Tests = -25536 : le premier essai de connexion est "
      "refusé (« Nombre d'essais dépassé ! ») et l'ordinateur s'arrête.\n"
      "\n"
      "Bilan : 1 erreur, 1 attention, 4 remarques.\n";
  EXPECT_EQ(sOutput, Platform(sWanted));
}

TEST_F(VerifProgramTest, ExitCodes) {
  WriteFileBytes(sIni, Fixture("clean.ini"));
  EXPECT_EQ(Run(""), VERIF_EXIT_CLEAN) << sOutput;
  EXPECT_NE(sOutput.find("Bilan : 0 erreur, 0 attention, 5 remarques."),
            std::string::npos);

  WriteFileBytes(sIni, Fixture("tests_65536.ini"));
  EXPECT_EQ(Run(sIni), VERIF_EXIT_WARNING) << sOutput;

  // The day's time, whatever the hour now: a day off is only a remarque.
  WriteFileBytes(sIni, Fixture("per_day_week.ini"));
  EXPECT_EQ(Run(sIni), VERIF_EXIT_CLEAN) << sOutput;
  EXPECT_NE(sOutput.find("dimanche : 0 minute (TimeSunday), aucune connexion."),
            std::string::npos) << sOutput;

  WriteFileBytes(sIni, Fixture("password_missing.ini"));
  EXPECT_EQ(Run(sIni), VERIF_EXIT_ERROR) << sOutput;
}

// A file that cannot be read at all: 2, with the reason.
TEST_F(VerifProgramTest, FilesThatCannotBeRead) {
  struct Case {
    const char* szWhat;
    std::string sArg;
    const char* szReason;
  };
  fs::create_directory(JoinPath(sDir, "dossier"));
  WriteFileBytes(JoinPath(sDir, "binaire.ini"), Fixture("binary.ini"));
  const Case aCases[] = {
      {"missing", JoinPath(sDir, "absent.ini"), "fichier introuvable"},
      {"folder", JoinPath(sDir, "dossier"), "c'est un dossier"},
      {"binary", JoinPath(sDir, "binaire.ini"), "octets nuls"},
      {"no file here", "", "fichier introuvable"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.szWhat);
    EXPECT_EQ(Run(c.sArg), VERIF_EXIT_ERROR);
    EXPECT_NE(sOutput.find(c.szReason), std::string::npos) << sOutput;
    EXPECT_NE(sOutput.find("Bilan : "), std::string::npos);
  }
}

#ifdef _WIN32
// The screen of the console this process is attached to, as one text.
std::wstring ConsoleScreen() {
  HANDLE hOut = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_EXISTING, 0, NULL);
  if (hOut == INVALID_HANDLE_VALUE) return L"";
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::wstring s;
  if (GetConsoleScreenBufferInfo(hOut, &info)) {
    DWORD nCells = (DWORD)info.dwSize.X * (DWORD)info.dwSize.Y;
    s.resize(nCells);
    DWORD nRead = 0;
    COORD at = {0, 0};
    ReadConsoleOutputCharacterW(hOut, &s[0], nCells, at, &nRead);
    s.resize(nRead);
  }
  CloseHandle(hOut);
  return s;
}

void PressEnter() {
  HANDLE hIn = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
  INPUT_RECORD aKeys[2] = {};
  for (int i = 0; i < 2; i++) {
    aKeys[i].EventType = KEY_EVENT;
    aKeys[i].Event.KeyEvent.bKeyDown = i == 0;
    aKeys[i].Event.KeyEvent.wRepeatCount = 1;
    aKeys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    aKeys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
  }
  DWORD nWritten = 0;
  WriteConsoleInputW(hIn, aKeys, 2, &nWritten);
  CloseHandle(hIn);
}

// Started in a console of its own, as a double-click starts it: the text
// on the screen in wide characters, accents included, and the program
// waits for Entrée before it ends with its exit code.
TEST_F(VerifProgramTest, InItsOwnConsoleItShowsTheAccentsAndWaitsForEnter) {
  WriteFileBytes(sIni, Fixture("tests_65536.ini"));
  std::string sExe = "Z:" + std::string(TOLVEK_VERIF_EXE);
  for (char& c : sExe)
    if (c == '/') c = '\\';
  std::string sLine = "\"" + sExe + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  // Its window, if the console shows one, takes no focus from the window
  // tests that run beside this one.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWMINNOACTIVE;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(NULL, &sLine[0], NULL, NULL, FALSE,
                             CREATE_NEW_CONSOLE, NULL, NULL, &si, &pi));
  FreeConsole();
  std::wstring sScreen;
  const std::wstring sPrompt = L"Appuyez sur Entr\u00e9e pour fermer cette fen\u00eatre.";
  // A new prefix starts its console host slowly, the more so while the
  // other lanes of the test run start theirs: allow it a minute and a half.
  for (int i = 0; i < 1800 && sScreen.find(sPrompt) == std::wstring::npos; i++) {
    Sleep(50);
    if (AttachConsole(pi.dwProcessId)) {
      sScreen = ConsoleScreen();
      FreeConsole();
    }
  }
  EXPECT_NE(sScreen.find(L"V\u00e9rification de la configuration du gardien TOLVEK"),
            std::wstring::npos);
  EXPECT_NE(sScreen.find(L"Tests = 65536 est gard\u00e9 comme 0"), std::wstring::npos);
  ASSERT_NE(sScreen.find(sPrompt), std::wstring::npos) << "no prompt on the screen";
  // Still waiting: it ends only once Entrée is pressed.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 500), (DWORD)WAIT_TIMEOUT);
  ASSERT_TRUE(AttachConsole(pi.dwProcessId));
  PressEnter();
  FreeConsole();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
  DWORD nExit = 0;
  GetExitCodeProcess(pi.hProcess, &nExit);
  EXPECT_EQ(nExit, (DWORD)VERIF_EXIT_WARNING);
  TerminateProcess(pi.hProcess, 99);  // never left behind on a failure
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}
#endif

}  // namespace
