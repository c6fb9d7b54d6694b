/*
 * Checks the two kinds of trimming: trim_spaces drops blanks alone, the others every code up to
 * 32.
 */
#include "support/trim.h"

#include <gtest/gtest.h>

namespace support {
namespace {

TEST(TrimSpaces, DropsOnlyBlanksAtBothEnds) {
  EXPECT_EQ(trim_spaces("  a b  ").view(), "a b");
  // A tab is not a blank here, so it stays.
  EXPECT_EQ(trim_spaces("\ta\t").view(), "\ta\t");
  EXPECT_EQ(trim_spaces("    ").view(), "");
  EXPECT_EQ(trim_spaces("").view(), "");
}

TEST(TrimTrailing, DropsControlCharactersAndBlanksButNotHighBytes) {
  PStr<20> t("abc \t\r\n\x01");
  trim_trailing(t);
  EXPECT_EQ(t.view(), "abc");
  PStr<20> high("abc\xFF");  // 255 is a character, not a control code
  trim_trailing(high);
  EXPECT_EQ(high.view(), "abc\xFF");
  EXPECT_EQ(trim_trailing_copy("x  \r\n").view(), "x");
  // 0x1F is 31, so nothing is left.
  EXPECT_EQ(trim_trailing_copy(" \x1F ").view(), "");
}

TEST(TrimLeading, DropsControlCharactersAndBlanks) {
  PStr<20> t("\x01 \tx y ");
  trim_leading(t);
  // The blank at the end stays, since only the front is trimmed.
  EXPECT_EQ(t.view(), "x y ");
  // 0xE1 is negative in a signed char, yet must be kept.
  PStr<20> high("\xE1x");
  trim_leading(high);
  EXPECT_EQ(high.view(), "\xE1x");
}

}  // namespace
}  // namespace support
