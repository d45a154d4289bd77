#include <gtest/gtest.h>
#include "support/winprobe.h"
TEST(Smoke, MessageBoxReadBack) {
  auto seen = CloseBoxesDuring([] { MessageBoxA(NULL, "Allocation mémoire impossible.", "Erreur", MB_OK); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].sCaption, "Erreur");
  EXPECT_EQ(seen[0].sText, "Allocation m\xe9moire impossible.");
  EXPECT_EQ(GetACP(), 1252u);
}
