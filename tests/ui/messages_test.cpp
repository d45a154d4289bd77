// The message catalogue: every text and caption as Windows-1252 bytes, and
// the boxes ShowMessage really opens (owner, OK button only, no icon).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ui/messages.h"
#include "support/winprobe.h"

namespace {

// Checks the message functions against a hand-written table of codes, texts and captions, first as
// returned strings and then as read back from real message boxes. aRows drives the string test and
// the box test, while aSilentCodes drives the checks that nothing is returned or shown. The box
// tests run under a real owner window that the fixture creates and destroys, and CloseBoxesDuring
// runs the call and hands back what was seen. A reworded message therefore needs only its row
// changed here for both tests to follow.
struct CatalogueRow {
  unsigned nCode;
  const char* szText;  // accented letters as explicit Windows-1252 bytes
  const char* szCaption;
};

// A hex escape takes in every hex digit after it, so "d\xe9" "fini" and "R\xe9" "essayez" must
// stay split: joined, the f or the e would become part of the escape. "d\xe9pass" needs no split,
// as p is not a hex digit.
const CatalogueRow aRows[] = {
    {1, "IHM pParam: Allocation m\xe9" "moire impossible.", "Erreur"},
    {2, "IHM OnCreate : initialisation impossible !.", "Erreur"},
    {3, "tolvek.ini : Auteur du fichier de configuration inconnu !.", "Erreur"},
    {4, "tolvek.ini : date du fichier de configuration inconnu !..", "Erreur"},
    {5, "tolvek.ini : version du fichier de configuration inconnu !..",
     "Erreur"},
    {6, "tolvek.ini : mot de passe universel inconnu !..", "Erreur"},
    {7, "Temps allou\xe9 d\xe9pass\xe9 !", "PLUS DE TEMPS DISPONIBLE"},
    {8, "tolvek.ini : Aucun utilisateur d\xe9" "fini !..", "Erreur"},
    {9, "tolvek.ini : pas de mot de passe pour l'utilisateur !", "Erreur"},
    {10, "tolvek.ini : pas de temps allou\xe9 pour l'utilisateur !", "Erreur"},
    {11,
     "tolvek.ini : Erreur temps utilis\xe9 pour l'utilisateur introuvable !",
     "Erreur"},
    {12,
     "tolvek.ini : pas de derni\xe8re date de loggin pour l'utilisateur !",
     "Erreur"},
    {13, "Nombre d'essais d\xe9pass\xe9 !", "ESSAIS IMPOSSIBLES"},
    {14, "Attention Arret de Windows!", "ARRET"},
    {16, "Nom d'utilisateur et/ou mot de passe incorrect !",
     "ERREUR D'IDENTIFICATION"},
    {17,
     "tolvek.ini : impossible d'enregistrer les minutes de l'utilisateur ! "
     "Le fichier et son dossier doivent \xeatre modifiables.",
     "Erreur"},
    {18, "Connexion impossible \xe0 cette heure ! Prochaine p\xe9riode \xe0 %s.",
     "HORS DES HEURES PERMISES"},
    {19,
     "Connexion impossible \xe0 cette heure ! Plus de p\xe9riode "
     "aujourd'hui.",
     "HORS DES HEURES PERMISES"},
    {20, "Trop d'essais ! R\xe9" "essayez dans %s secondes.",
     "ESSAIS SUSPENDUS"},
};

// The codes just outside the table (0 and 21), its gap at 15, one far beyond it, and the largest
// 32-bit value, which would read as -1 in a signed int.
const unsigned aSilentCodes[] = {0, 15, 21, 100, 0xFFFFFFFFu};

TEST(MessageCatalogue, TextsAndCaptionsAreTheWindows1252Bytes) {
  for (const CatalogueRow& row : aRows) {
    SCOPED_TRACE("code " + std::to_string(row.nCode));
    // Asserted first because building a std::string from a null pointer below is undefined. A
    // failure leaves the whole test, so later rows are not checked.
    ASSERT_NE(MessageText(row.nCode), nullptr);
    ASSERT_NE(MessageCaption(row.nCode), nullptr);
    EXPECT_EQ(std::string(MessageText(row.nCode)), row.szText);
    EXPECT_EQ(std::string(MessageCaption(row.nCode)), row.szCaption);
  }
  for (unsigned nCode : aSilentCodes) {
    SCOPED_TRACE("code " + std::to_string(nCode));
    EXPECT_EQ(MessageText(nCode), nullptr);
    EXPECT_EQ(MessageCaption(nCode), nullptr);
  }
}

// Only the hours' message takes a value, the next period's start, and the
// supervisor's pause, its seconds.
TEST(MessageCatalogue, TheNextPeriodIsFilledIn) {
  char szText[MESSAGE_TEXT_SIZE];
  ASSERT_EQ(FormatMessageText(18, "16:00", szText, sizeof szText), 1);
  EXPECT_STREQ(szText,
               "Connexion impossible \xe0 cette heure ! Prochaine p\xe9riode "
               "\xe0 16:00.");
  // A value passed to a text without %s is ignored, and the call still returns 1. Code 15 has no
  // text at all and returns 0.
  ASSERT_EQ(FormatMessageText(7, "16:00", szText, sizeof szText), 1);
  EXPECT_STREQ(szText, "Temps allou\xe9 d\xe9pass\xe9 !");
  EXPECT_EQ(FormatMessageText(15, "", szText, sizeof szText), 0);
  ASSERT_EQ(FormatMessageText(20, "30", szText, sizeof szText), 1);
  EXPECT_STREQ(szText, "Trop d'essais ! R\xe9" "essayez dans 30 secondes.");
}

class ShowMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hOwner = CreateWindowA("STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           100, 100, 300, 200, NULL, NULL,
                           GetModuleHandleA(NULL), NULL);
    ASSERT_NE(hOwner, (HWND)NULL);
  }
  // Runs even when SetUp's assertion fails. hOwner is then still NULL, and DestroyWindow merely
  // returns failure.
  void TearDown() override { DestroyWindow(hOwner); }
  HWND hOwner = NULL;
};

TEST_F(ShowMessageTest, ShowsOneOwnedOkBoxWithoutIcon) {
  for (const CatalogueRow& row : aRows) {
    SCOPED_TRACE("code " + std::to_string(row.nCode));
    // The hours' message is shown with its value, the next period.
    std::string sText = row.szText;
    // Every code gets the same value, but only rows 18 and 20 hold a %s. Row 20 is thus expected
    // to end in "dans 16:00 secondes.", which is enough to show that the value reaches the box.
    size_t nAt = sText.find("%s");
    if (nAt != std::string::npos) sText.replace(nAt, 2, "16:00");
    std::vector<SeenBox> seen = CloseBoxesDuring(
        [&] { ShowMessageWith(hOwner, row.nCode, "16:00"); });
    ASSERT_EQ(seen.size(), 1u);
    // Read back from the box itself: the bytes Windows shows.
    EXPECT_EQ(seen[0].sCaption, row.szCaption);
    EXPECT_EQ(seen[0].sText, sText);
    EXPECT_EQ(seen[0].hOwner, hOwner);
    EXPECT_EQ(seen[0].listButtons, std::vector<int>{IDOK});
    EXPECT_FALSE(seen[0].bIcon);
    // Modal: the box is gone by the time ShowMessage returns.
    EXPECT_TRUE(ThreadDialogs().empty());
  }
}

TEST_F(ShowMessageTest, SilentCodesShowNothing) {
  for (unsigned nCode : aSilentCodes) {
    SCOPED_TRACE("code " + std::to_string(nCode));
    std::vector<SeenBox> seen =
        CloseBoxesDuring([&] { ShowMessage(hOwner, nCode); });
    EXPECT_TRUE(seen.empty());
  }
}

}  // namespace
