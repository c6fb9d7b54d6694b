/*
 * Exercises Keyboard with no host console, so keys come from press() alone and every read follows
 * from what the test put in.
 */
#include "platform/pc/keyboard.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Keyboard, ExtendedKeyGivesZeroThenItsScanCode) {
  Keyboard k;
  k.press(extended_key(scan::f1));
  k.press(char_key('a'));
  ASSERT_TRUE(k.key_waiting());
  EXPECT_EQ(k.read_char(), 0);
  ASSERT_TRUE(k.key_waiting());  // the second part is still to come
  EXPECT_EQ(k.read_char(), scan::f1);
  EXPECT_EQ(k.read_char(), 'a');
  EXPECT_FALSE(k.key_waiting());
}

// The 0 returned here leaves no scan code pending, unlike the 0 of an extended key.
TEST(Keyboard, ReadWithNothingWaitingDoesNotWait) {
  Keyboard k;
  EXPECT_EQ(k.read_char(), 0);
  EXPECT_FALSE(k.key_waiting());
}

// Of the 20 keys 'a' to 't', the first 15, 'a' to 'o', are kept in order.
TEST(Keyboard, FullBufferDropsFurtherKeys) {
  Keyboard k;
  for (int i = 0; i < 20; ++i) k.press(char_key(static_cast<std::uint8_t>('a' + i)));
  int n = 0;
  while (k.key_waiting()) {
    EXPECT_EQ(k.read_char(), 'a' + n);
    ++n;
  }
  EXPECT_EQ(n, static_cast<int>(Keyboard::kBufferKeys));
}

// The first read has already taken the extended key out of the buffer, so flush must clear its
// pending scan code as well as 'x'.
TEST(Keyboard, FlushDropsWaitingKeysAndAHalfReadExtendedKey) {
  Keyboard k;
  k.press(extended_key(scan::up));
  k.press(char_key('x'));
  EXPECT_EQ(k.read_char(), 0);
  k.flush();
  EXPECT_FALSE(k.key_waiting());
  k.press(char_key('y'));
  EXPECT_EQ(k.read_char(), 'y');
}

TEST(Keyboard, AltLetterScanCodes) {
  EXPECT_EQ(alt_letter_scan('a'), 0x1E);
  EXPECT_EQ(alt_letter_scan('X'), 0x2D);
  EXPECT_EQ(alt_letter_scan('q'), 0x10);
  EXPECT_EQ(alt_letter_scan('1'), 0);
}

}  // namespace
}  // namespace pc
