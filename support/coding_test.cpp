/*
 * Puts numbers into a six-byte image, compares the raw bytes, then reads them back, so that
 * matching errors in writer and reader cannot cancel out. Offsets above zero and a filled
 * background show that neighbouring bytes stay untouched.
 */
#include "support/coding.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace support {
namespace {

using Bytes = std::array<std::uint8_t, 6>;

TEST(Coding, SixteenBitNumbersGoLowByteFirstAtTheirOffset) {
  struct Case {
    std::uint16_t value;
    Bytes bytes;  // after putting value at offset 1 of blanks
  };
  // 0x00FF and 0xFF00 would trade places if the byte order were wrong.
  const Case cases[] = {
      {0x0000, {' ', 0x00, 0x00, ' ', ' ', ' '}}, {0x1234, {' ', 0x34, 0x12, ' ', ' ', ' '}},
      {0x00FF, {' ', 0xFF, 0x00, ' ', ' ', ' '}}, {0xFF00, {' ', 0x00, 0xFF, ' ', ' ', ' '}},
      {0xFFFF, {' ', 0xFF, 0xFF, ' ', ' ', ' '}},
  };
  for (const Case& c : cases) {
    Bytes b;
    b.fill(' ');
    put_u16(b, 1, c.value);
    EXPECT_EQ(b, c.bytes) << c.value;
    EXPECT_EQ(get_u16(b, 1), c.value);
  }
}

TEST(Coding, SignedSixteenBitNumbersAreTheirTwosComplement) {
  struct Case {
    std::int16_t value;
    std::uint8_t low;
    std::uint8_t high;
  };
  const Case cases[] = {
      {0, 0x00, 0x00},  {1, 0x01, 0x00},     {-1, 0xFF, 0xFF},
      {-2, 0xFE, 0xFF}, {32767, 0xFF, 0x7F}, {-32768, 0x00, 0x80},
  };
  for (const Case& c : cases) {
    Bytes b{};
    put_i16(b, 4, c.value);
    EXPECT_EQ(b[4], c.low) << c.value;
    EXPECT_EQ(b[5], c.high) << c.value;
    EXPECT_EQ(get_i16(b, 4), c.value);
    // The same two bytes read unsigned: -1 gives 65535 and -32768 gives 32768.
    EXPECT_EQ(get_u16(b, 4), static_cast<std::uint16_t>(c.value));
  }
}

TEST(Coding, ThirtyTwoBitNumbersGoLowByteFirstAtTheirOffset) {
  Bytes b;
  b.fill(0xAA);
  put_u32(b, 2, 0x12345678u);
  EXPECT_EQ(b, (Bytes{0xAA, 0xAA, 0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(get_u32(b, 2), 0x12345678u);
  // Overlaps the first number: bytes 2 and 3 are overwritten, while its upper half, 34 12, must
  // survive at 4 and 5.
  put_u32(b, 0, 0xFFFFFFFEu);
  EXPECT_EQ(b, (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12}));
  EXPECT_EQ(get_u32(b, 0), 0xFFFFFFFEu);
}

}  // namespace
}  // namespace support
