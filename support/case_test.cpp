#include "support/case.h"

#include <gtest/gtest.h>

#include <string>

namespace support {
namespace {

TEST(UpperChar, AccentedLettersGoThroughTheTable) {
  // Every entry of the table, from 0x81 to 0xA7.
  const std::uint8_t expected[39] = {
      0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49,
      0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A,
      0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,
  };
  for (int c = 0x81; c <= 0xA7; ++c) {
    EXPECT_EQ(upper_char(static_cast<std::uint8_t>(c)), expected[c - 0x81]) << std::hex << c;
  }
}

TEST(UpperChar, NamedLetters) {
  struct Case {
    std::uint8_t from, to;
  } cases[] = {
      {130, 144},  // e acute -> E acute
      {131, 'A'},  // a circumflex -> A
      {164, 165},  // n tilde -> N tilde
      {152, 'Y'},  // y diaeresis -> Y
      {135, 128},  // c cedilla -> C cedilla
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'{', '{'},   {'`', '`'}, {'0', '0'},
      {0x80, 0x80}, {0xA8, 0xA8}, {0xE1, 0xE1}, {0xFF, 0xFF}, {0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upper_char(c.from), c.to) << int{c.from};
    EXPECT_EQ(static_cast<std::uint8_t>(upper_char(static_cast<char>(c.from))), c.to);
  }
}

// Log lines are split at commas before or after upper-casing alike, a field that is already
// upper case is compared as it is, and a name's dots and blanks stay where they are: all of this
// holds only while these do.
TEST(UpperChar, IsIdempotentAndKeepsCommasApart) {
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<std::uint8_t>(c);
    EXPECT_EQ(upper_char(upper_char(b)), upper_char(b)) << c;
    EXPECT_EQ(upper_char(b) == ',', b == ',') << c;
    EXPECT_EQ(upper_char(b) == '.', b == '.') << c;
    EXPECT_EQ(upper_char(b) == ' ', b == ' ') << c;
  }
}

TEST(UpperAscii, ChangesOnlyPlainLetters) {
  Str255 t("abc xyz \x82\xA4 {}");
  upper_ascii(t);
  EXPECT_EQ(t.view(), "ABC XYZ \x82\xA4 {}");
  std::string s = "mixed Case";
  upper_ascii(s);
  EXPECT_EQ(s, "MIXED CASE");
}

TEST(UpperCopy, MapsAccentsAndKeepsFirst80) {
  EXPECT_EQ(upper_copy("caf\x82 \x87").view(), "CAF\x90 \x80");
  EXPECT_EQ(upper_copy(std::string(100, 'q')).view(), std::string(80, 'Q'));
}

}  // namespace
}  // namespace support
