/*
 * Checks conversions between Microsoft Binary Format bytes and doubles, 32-bit integers and text
 * against literal bytes. The bytes stand with the lowest mantissa byte first and the exponent
 * last, so a row can be worked out by hand from its last byte backwards. Reading is compared
 * exactly, since both mantissas fit in a double's 53 bits. Some of the writing checks read their
 * result back through mbf_double_real, so they mean something only while the reading tests hold.
 */
#include "support/mbf.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace support {
namespace {

using Single = std::array<std::uint8_t, 4>;
using Double = std::array<std::uint8_t, 8>;

// For 10, 0x84 is 132 and gives 2^3; the mantissa 0x200000 is a quarter of 2^23, and 8 × 1.25 is
// 10. The sign shares byte 2 with the top mantissa bits, so 0x80 there turns 1 into -1 without
// adding to the magnitude.
TEST(MbfSingle, KnownValues) {
  struct Case {
    Single bytes;
    double value;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, 0.0},
      {{0x12, 0x34, 0x56, 0x00}, 0.0},  // exponent 0 is zero whatever the mantissa
      {{0x00, 0x00, 0x00, 0x81}, 1.0},
      {{0x00, 0x00, 0x80, 0x81}, -1.0},
      {{0x00, 0x00, 0x00, 0x80}, 0.5},
      {{0x00, 0x00, 0x80, 0x82}, -2.0},
      {{0x00, 0x00, 0x20, 0x84}, 10.0},
      {{0x38, 0xB4, 0x16, 0x95}, 1234567.0},
      {{0x00, 0x00, 0x7A, 0x87}, 125.0},
  };
  for (const auto& c : cases) EXPECT_EQ(mbf_single_real(c.bytes), c.value) << c.value;
}

// Singles just below 2^31 are 128 apart, so the largest is 2^31 - 128 = 2147483520. 2^31 itself
// gives 0 here, where mbf_double_long gives the nearest end of the range.
TEST(MbfSingle, LongTruncatesAndGivesZeroOutsideTheRange) {
  struct Case {
    Single bytes;
    std::int32_t value;
  } cases[] = {
      {{0x00, 0x00, 0x20, 0x84}, 10},
      {{0x00, 0x00, 0x30, 0x82}, 2},   // 2.75
      {{0x00, 0x00, 0xB0, 0x82}, -2},  // -2.75
      {{0x38, 0xB4, 0x16, 0x95}, 1234567},
      {{0xFF, 0xFF, 0x7F, 0x9F}, 2147483520},  // the largest single below 2^31
      {{0xFF, 0xFF, 0xFF, 0x9F}, -2147483520},
      {{0x00, 0x00, 0x00, 0xA0}, 0},  // 2^31: too large
      {{0x00, 0x00, 0x80, 0xA0}, 0},  // -2^31: below -2,147,483,646
      {{0xFF, 0xFF, 0x7F, 0xFF}, 0},  // the largest magnitude there is
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(mbf_single_long(c.bytes), c.value) << c.value;
}

TEST(MbfSingle, TextShowsTheWholeNumber) {
  EXPECT_EQ(mbf_single_text(Single{0x00, 0x00, 0x00, 0x00}).view(), "0");
  EXPECT_EQ(mbf_single_text(Single{0x00, 0x00, 0x7A, 0x87}).view(), "125");
  EXPECT_EQ(mbf_single_text(Single{0x00, 0x00, 0x30, 0x82}).view(), "3");  // 2.75 rounds
  // 2^40: thirteen digits, none cut.
  EXPECT_EQ(mbf_single_text(Single{0x00, 0x00, 0x00, 0xA9}).view(), "1099511627776");
}

// In the 2147483647 row 0x9F gives 2^30 and the mantissa is 2^39 - 512, which together make 2^31 -
// 1, a value too fine for a single's 23 bits.
TEST(MbfDouble, KnownValues) {
  struct Case {
    Double bytes;
    double value;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0x00}, 0.0},
      {{0, 0, 0, 0, 0, 0, 0x80, 0x00}, 0.0},  // a negative zero is zero
      {{0, 0, 0, 0, 0, 0, 0, 0x81}, 1.0},
      {{0xFF, 0xFF, 0, 0, 0, 0, 0, 0x81}, 1.0},  // bytes 0 and 1 are not used
      {{0, 0, 0, 0, 0, 0, 0x80, 0x81}, -1.0},
      {{0, 0, 0, 0, 0, 0, 0, 0x80}, 0.5},
      {{0, 0, 0, 0, 0, 0, 0x80, 0x82}, -2.0},
      {{0, 0, 0, 0, 0, 0, 0x30, 0x82}, 2.75},
      {{0, 0, 0, 0, 0, 0, 0, 0x95}, 1048576.0},
      {{0, 0, 0, 0, 0x38, 0xB4, 0x16, 0x95}, 1234567.0},
      {{0, 0, 0, 0x10, 0xA5, 0xD4, 0x68, 0xA8}, 1e12},
      {{0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F, 0x9F}, 2147483647.0},
      {{0, 0, 0, 0, 0, 0, 0x80, 0xA0}, -2147483648.0},
  };
  for (const auto& c : cases) EXPECT_EQ(mbf_double_real(c.bytes), c.value) << c.value;
}

TEST(MbfDouble, LongTruncatesTowardZero) {
  struct Case {
    Double bytes;
    std::int32_t value;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {{0, 0, 0, 0, 0, 0, 0, 0x80}, 0},  // 0.5
      {{0, 0, 0, 0, 0, 0, 0x30, 0x82}, 2},
      {{0, 0, 0, 0, 0, 0, 0xB0, 0x82}, -2},
      {{0, 0, 0, 0, 0x38, 0xB4, 0x16, 0x95}, 1234567},
      {{0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F, 0x9F}, 2147483647},
      {{0, 0, 0, 0, 0, 0, 0x80, 0xA0}, std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(mbf_double_long(c.bytes), c.value) << c.value;
}

// The sign picks the end of the range: 0xA1 is 2^32, and with the sign bit set it gives the
// minimum.
TEST(MbfDouble, LongSaturatesHugeOrCorruptTotals) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(mbf_double_long(Double{0, 0, 0, 0, 0, 0, 0, 0xA0}), kMax);              // 2^31
  EXPECT_EQ(mbf_double_long(Double{0, 0, 0, 0x10, 0xA5, 0xD4, 0x68, 0xA8}), kMax);  // 10^12
  EXPECT_EQ(mbf_double_long(Double{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}), kMax);
  EXPECT_EQ(mbf_double_long(Double{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), kMin);
  EXPECT_EQ(mbf_double_long(Double{0, 0, 0, 0, 0, 0, 0x80, 0xA1}), kMin);  // -2^32
}

TEST(MbfDouble, TextShowsEveryDigit) {
  EXPECT_EQ(mbf_double_text(Double{0, 0, 0, 0, 0, 0, 0, 0}).view(), "0");
  EXPECT_EQ(mbf_double_text(Double{0, 0, 0, 0, 0, 0, 0x30, 0x82}).view(), "3");
  EXPECT_EQ(mbf_double_text(Double{0, 0, 0, 0, 0, 0, 0xB0, 0x82}).view(), "-3");
  EXPECT_EQ(mbf_double_text(Double{0, 0, 0, 0, 0x38, 0xB4, 0x16, 0x95}).view(), "1234567");
  EXPECT_EQ(mbf_double_text(Double{0, 0, 0, 0x10, 0xA5, 0xD4, 0x68, 0xA8}).view(), "1000000000000");
  EXPECT_EQ(mbf_double_text(Double{0, 0, 0xA0, 0xD0, 0xC8, 0xF4, 0x65, 0xA5}).view(),
            "123456789012");
  // The largest magnitude there is: 2^127 - 2^87, 39 digits.
  EXPECT_EQ(mbf_double_text(Double{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}).view(),
            "170141183460314489226776631181521715200");
  // With its sign this text has 40 characters and fills PStr<40> exactly, so a smaller capacity
  // would lose digits.
  EXPECT_EQ(mbf_double_text(Double{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).view(),
            "-170141183460314489226776631181521715200");
}

// Each value fits in the 39 mantissa bits kept, so rounding changes nothing and exact comparison
// holds.
TEST(MbfDouble, FromGivesBytesThatReadBack) {
  const double values[] = {0.0,       1.0,   -1.0,           0.5,          2.75,
                           1234567.0, 1e12,  123456789012.0, 2147483647.0, -2147483648.0,
                           0x1.8p120, -7.25, 1.0 / 1024};
  for (const double v : values) {
    Double b{};
    mbf_double_from(v, b);
    EXPECT_EQ(mbf_double_real(b), v) << v;
  }
  // The bytes are compared too, since a reader and a writer sharing one wrong layout would still
  // agree with each other.
  Double b{};
  mbf_double_from(1234567.0, b);
  EXPECT_EQ(b, (Double{0, 0, 0, 0, 0x38, 0xB4, 0x16, 0x95}));
}

TEST(MbfDouble, FromHoldsValuesOutsideTheFormat) {
  Double b{};
  mbf_double_from(1e300, b);
  EXPECT_EQ(b, (Double{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}));
  mbf_double_from(-std::numeric_limits<double>::infinity(), b);
  EXPECT_EQ(b, (Double{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // b still holds the largest negative magnitude, so the zero result needs mbf_double_from to
  // clear all eight bytes before it returns early.
  mbf_double_from(1e-300, b);
  EXPECT_EQ(b, Double{});
  mbf_double_from(std::nan(""), b);
  EXPECT_EQ(b, Double{});
  // 0.1 is kept to the 39 bits the format has.
  mbf_double_from(0.1, b);
  // 0.1 is 1.6 × 2^-4, so rounding to 39 bits errs by at most 2^-44, about 6e-14.
  EXPECT_NEAR(mbf_double_real(b), 0.1, 1e-12);
}

}  // namespace
}  // namespace support
