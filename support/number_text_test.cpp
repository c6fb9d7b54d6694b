/*
 * Checks number texts as whole strings, blanks included, because width and capacity are part of
 * each result. Integers are narrowed to their type first and cut to capacity afterwards;
 * fixed-point texts are rounded and padded before any cut. Grouping works on the finished
 * fixed-point text and pays for its commas with leading blanks. Rows where two of these steps meet
 * pin down their order.
 */
#include "support/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace support {
namespace {

// 40000 is above 32767, so it wraps by 65536 to -25536.
TEST(IntegerTexts, TakeTheLowBitsOfTheirType) {
  EXPECT_EQ(int_text(0).view(), "0");
  EXPECT_EQ(int_text(-32768).view(), "-32768");
  EXPECT_EQ(int_text(32767).view(), "32767");
  EXPECT_EQ(int_text(40000).view(), "-25536");
  EXPECT_EQ(word_text(65535).view(), "65535");
  EXPECT_EQ(word_text(-1).view(), "65535");
  EXPECT_EQ(word_text(65536).view(), "0");
  EXPECT_EQ(long_text(1234567).view(), "1234567");
  EXPECT_EQ(long_text(-1234567).view(), "-1234567");
}

// The sign counts as one of the eight characters, so "-12345678" loses its last digit.
TEST(LongText, KeepsFirstEightCharacters) {
  EXPECT_EQ(long_text(123456789).view(), "12345678");
  EXPECT_EQ(long_text(-12345678).view(), "-1234567");
  EXPECT_EQ(long_text(std::numeric_limits<std::int32_t>::min()).view(), "-2147483");
}

TEST(HexWord, FourCapitalDigits) {
  EXPECT_EQ(hex_word(0xBEEF).view(), "BEEF");
  EXPECT_EQ(hex_word(10).view(), "000A");
  EXPECT_EQ(hex_word(0).view(), "0000");
  EXPECT_EQ(hex_word(0x12345).view(), "2345");
}

// A width smaller than the text does not cut it, and a negative width adds no blanks. A negative
// value that rounds to zero loses its sign.
TEST(RealText, RoundsHalfAwayFromZeroAndAligns) {
  struct Case {
    double value;
    int width, decimals;
    std::string_view expected;
  } cases[] = {
      {3.14159, 0, 2, "3.14"},    {2.5, 0, 0, "3"},
      {-2.5, 0, 0, "-3"},         {0.5, 0, 0, "1"},
      {1.5, 6, 1, "   1.5"},      {0.004, 0, 2, "0.00"},
      {-0.004, 0, 2, "0.00"},     {-0.4, 0, 0, "0"},
      {12.0, 0, 3, "12.000"},     {0.25, 0, 1, "0.3"},
      {-12.75, 8, 1, "   -12.8"}, {42, 1, 0, "42"},
      {12344.8, 6, 0, " 12345"},  {0, -3, 0, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(real_text(c.value, c.width, c.decimals).view(), c.expected)
        << c.value << ":" << c.width << ":" << c.decimals;
  }
}

TEST(RealText, OddValuesStayWithin20Characters) {
  EXPECT_EQ(real_text(std::nan(""), 0, 2).view(), "0.00");
  EXPECT_EQ(real_text(std::numeric_limits<double>::infinity(), 0, 0).view(), "0");
  // The double nearest 1e30 has 31 digits and is not a round number; these are its first 20.
  EXPECT_EQ(real_text(1e30, 0, 0).view(), "10000000000000000198");
  EXPECT_EQ(real_text(-1.7e308, 0, 0).size(), 20u);
  EXPECT_EQ(real_text(1, 0, 99).size(), 20u);  // decimals are held to 24, then cut
  EXPECT_EQ(real_text(1, 0, -5).view(), "1");
  EXPECT_EQ(real_text(1234, 25, 0).view(), std::string(16, ' ') + "1234");  // width held to 20
}

// 1234 at width 6 starts as "  1234", gains one comma and gives up one blank for it. 1234567 has
// no blank to give, so it grows to nine characters.
TEST(GroupDigits, CommasTakeThePlaceOfLeadingBlanks) {
  struct Case {
    double value;
    int width, decimals;
    std::string_view expected;
  } cases[] = {
      {0, 6, 0, "     0"},
      {999, 6, 0, "   999"},
      {1000, 6, 0, " 1,000"},
      {1234, 6, 0, " 1,234"},
      {12345, 6, 0, "12,345"},
      {12344.8, 6, 0, "12,345"},  // rounded first
      {1234567, 6, 0, "1,234,567"},
      {1234535, 6, 0, "1,234,535"},
      {123456789, 0, 0, "123,456,789"},
      {100, 0, 0, "100"},
      {1234.5, 0, 1, "1,234.5"},
      {1234567.25, 12, 2, "1,234,567.25"},
      {999.99, 8, 2, "  999.99"},
      {-1234, 0, 0, "-1,234"},
      {-123, 0, 0, "-123"},  // a sign never gets a comma after it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(group_digits(c.value, c.width, c.decimals).view(), c.expected)
        << c.value << ":" << c.width << ":" << c.decimals;
  }
}

TEST(GroupDigits, WideOrHugeRequestsStayWithin255) {
  EXPECT_EQ(group_digits(1, 0, 40).view(), "1." + std::string(24, '0'));  // decimals held to 24
  EXPECT_EQ(group_digits(1000, 300, 0).size(), 255u);
  EXPECT_LE(group_digits(1.7e308, 0, 24).size(), 255u);
  EXPECT_EQ(group_digits(std::nan(""), 3, 0).view(), "  0");
}

// Only digits are counted, so the sign in "-123" gets no comma after it, and a trailing 'k' is set
// aside before counting starts.
TEST(GroupThousands, CommaBeforeEveryThirdDigitFromTheRight) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"12345k", "12,345k"},
      {"1024k", "1,024k"},
      {"123", "123"},
      {"1234567", "1,234,567"},
      {"", ""},
      {"k", "k"},
      {"-1234", "-1,234"},
      {"-123", "-123"},
      {"0k", "0k"},
      {"1000000", "1,000,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(group_thousands(c.in).view(), c.out) << c.in;
}

// 128 digits with 42 commas make 170 characters, of which the result keeps the first 128.
TEST(GroupThousands, ResultHoldsAtMost128Characters) {
  const auto r = group_thousands(std::string(200, '9'));
  EXPECT_EQ(r.size(), 128u);
  EXPECT_EQ(r.view().substr(0, 4), "99,9");  // 128 digits: 2 then groups of three
}

}  // namespace
}  // namespace support
