/*
 * Checks the digit readers against texts with known results: which characters count, when a value
 * stops fitting 32 bits, and what the 16-bit readers keep.
 */
#include "support/numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace support {
namespace {

TEST(DigitsValue, TakesOnlyDigitsInOrder) {
  struct Case {
    std::string_view text;
    std::int32_t expected;
  } cases[] = {
      {"-12a3", 123},
      {"", 0},
      {"abc", 0},
      {"Level 20", 20},
      {"2147483647", 2147483647},
      {"0002147483647", 2147483647},
      {"2147483648", 0},
      {"99999999999999999999", 0},
      {"1,234", 1234},
      {" 0x1F", 1},
      {"\xB3"
       "7",
       7},
  };
  for (const auto& c : cases) EXPECT_EQ(digits_value(c.text), c.expected) << c.text;
}

TEST(DigitsValue, ReadsOnlyTheFirst128Characters) {
  // The 2 is character 129 and is not read; in the next text the 1 and 2 are characters 127 and
  // 128, the last ones read.
  EXPECT_EQ(digits_value("1" + std::string(127, 'x') + "2"), 1);
  EXPECT_EQ(digits_value(std::string(126, 'x') + "12"), 12);
}

TEST(DigitsIntAndWord, KeepTheLow16Bits) {
  EXPECT_EQ(digits_int("20"), 20);
  EXPECT_EQ(digits_int("65535"), -1);
  // 40000 - 65536 = -25536.
  EXPECT_EQ(digits_int("40000"), -25536);
  EXPECT_EQ(digits_int("2147483647"), -1);
  EXPECT_EQ(digits_word("65535"), 65535);
  EXPECT_EQ(digits_word("65536"), 0);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(digits_word("70000"), 4464);
  EXPECT_EQ(digits_word("COM 3F8"), 38);
}

}  // namespace
}  // namespace support
