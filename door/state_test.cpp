/*
 * Pins the byte image of HitRecord: where a field's length byte and text land, how overlong text
 * is cut, and how the two-byte download count follows the full 32-bit one. Values go in through
 * the record's methods and are then read back as raw bytes by number, so a shifted offset shows up
 * even when set and get still agree with each other.
 */
#include "door/state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "session/session.h"

namespace door {
namespace {

TEST(HitRecord, ResetBlanksEveryByteAndZeroesTheCount) {
  HitRecord r;
  // A pattern that is neither blank nor zero, so a byte that reset misses is noticed.
  r.bytes.fill(0xAA);
  r.reset();
  for (std::size_t i = 0; i < kHitDownloadCount; ++i) EXPECT_EQ(r.bytes[i], 32) << i;
  EXPECT_EQ(r.bytes[70], 0);
  EXPECT_EQ(r.bytes[71], 0);
  // A blanked length byte reads as the full field, never beyond it.
  EXPECT_EQ(r.get(kHitFun), "   ");
  EXPECT_EQ(r.get(kHitName).size(), 25u);
}

TEST(HitRecord, FieldsLandAtTheirOffsetsCutToWidth) {
  HitRecord r;
  r.reset();
  r.set(kHitFun, "UDX");
  r.set(kHitName, std::string(30, 'N'));  // cut to 25
  r.set(kHitDate, "01-15-1992");
  r.set(kHitTime, "12:30");
  r.set(kHitFile, "FOO.ZIP");
  r.set(kHitExtraA, "Z");
  r.set(kHitExtraB, "1");
  r.set(kHitCps, "24000");  // cut to 4
  r.set_download_count(0x1234);

  EXPECT_EQ(r.bytes[0], 3);  // fun length
  EXPECT_EQ(r.bytes[1], 'U');
  EXPECT_EQ(r.bytes[4], 25);  // name length
  // The name's text fills bytes 5 to 29; one character more would overwrite the date's length byte
  // at 30.
  EXPECT_EQ(r.bytes[29], 'N');
  EXPECT_EQ(r.bytes[30], 10);  // date length
  EXPECT_EQ(r.bytes[31], '0');
  EXPECT_EQ(r.bytes[41], 5);  // time length
  EXPECT_EQ(r.bytes[47], 7);  // file length
  EXPECT_EQ(r.bytes[48], 'F');
  EXPECT_EQ(r.bytes[55], ' ');  // after the file's length: left as it was
  EXPECT_EQ(r.bytes[60], 1);    // extra_a
  EXPECT_EQ(r.bytes[61], 'Z');
  EXPECT_EQ(r.bytes[62], 1);  // extra_b
  EXPECT_EQ(r.bytes[63], '1');
  EXPECT_EQ(r.bytes[65], 4);  // cps
  EXPECT_EQ(r.get(kHitCps), "2400");
  EXPECT_EQ(r.bytes[70], 0x34);  // count, little-endian
  EXPECT_EQ(r.bytes[71], 0x12);
  EXPECT_EQ(r.download_count(), 0x1234);
  EXPECT_EQ(r.get(kHitName), std::string(25, 'N'));
}

TEST(HitRecord, SavedDownloadCountStopsAtSixteenBitsAndTheCountAtThirtyTwo) {
  struct Case {
    std::uint32_t before;
    std::uint32_t after;  // one download later
    std::uint8_t low;
    std::uint8_t high;
  };
  // 65534 to 65535 is the last step the two bytes can follow; from 65536 on they stay at 0xFF 0xFF
  // while the full count goes on, until it too stops at its maximum instead of wrapping to 0.
  const Case cases[] = {
      {0, 1, 0x01, 0x00},         {32767, 32768, 0x00, 0x80}, {65534, 65535, 0xFF, 0xFF},
      {65535, 65536, 0xFF, 0xFF}, {65536, 65537, 0xFF, 0xFF}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    HitRecord r;
    r.reset();
    r.set_download_count(c.before);
    r.count_download();
    EXPECT_EQ(r.download_count(), c.after) << c.before;
    EXPECT_EQ(r.bytes[70], c.low) << c.before;
    EXPECT_EQ(r.bytes[71], c.high) << c.before;
  }
  // Starts above the 16-bit limit, where count and field differ, to show that reset clears both.
  HitRecord r;
  r.set_download_count(70000);
  r.reset();
  EXPECT_EQ(r.download_count(), 0u);
  EXPECT_EQ(r.bytes[70], 0);
}

}  // namespace
}  // namespace door
