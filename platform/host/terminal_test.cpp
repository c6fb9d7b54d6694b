/*
 * Checks the CP437 conversions in both directions and the key words made from curses codes and
 * typed characters, against literal values. It calls plain functions and uses curses only for its
 * KEY_ constants, so no terminal has to be opened.
 */
#include <curses.h>
#include <gtest/gtest.h>

#include "platform/host/terminal_cp437.h"
#include "platform/host/terminal_keys.h"
#include "platform/pc/keyboard.h"

namespace host {
namespace {

// Byte 0x00 shows as an ordinary space but 0xFF as the no-break space U+00A0, which keeps 0xFF
// distinct for the way back.
TEST(Cp437, CharactersShownAsUnicode) {
  const std::pair<std::uint8_t, char32_t> cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x0B, U'♂'}, {0x1B, U'←'}, {'A', U'A'},  {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x9B, U'¢'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xBA, U'║'}, {0xC4, U'─'},
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xDA, U'┌'},
      {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, 0x00A0},
  };
  for (const auto& [b, u] : cases) EXPECT_EQ(cp437_to_unicode(b), u) << int{b};
}

// The low bytes are left out because the mapping isn't one to one there: bytes 0 and 32 both show
// as a space, so one of them can't come back.
TEST(Cp437, EveryByteAbove126RoundTrips) {
  for (int b = 127; b < 256; ++b) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b))), b);
  }
  EXPECT_EQ(unicode_to_cp437(U'€'), std::nullopt);
  EXPECT_EQ(unicode_to_cp437(11), 11);  // a typed control key stays a control key
}

// KEY_F(13), KEY_F(25) and KEY_F(49) are the first keys of the shifted, control and alt blocks.
// Extended words end in 00, whereas Backspace and Enter carry their character, 8 and 13, in the
// low byte.
TEST(TerminalKeys, FunctionAndCursorKeysBecomeExtendedKeys) {
  const std::pair<int, std::uint16_t> cases[] = {
      {KEY_F(1), 0x3B00},  {KEY_F(10), 0x4400},     {KEY_F(11), 0x8500}, {KEY_F(12), 0x8600},
      {KEY_F(13), 0x5400}, {KEY_F(25), 0x5E00},     {KEY_F(49), 0x6800}, {KEY_UP, 0x4800},
      {KEY_DOWN, 0x5000},  {KEY_LEFT, 0x4B00},      {KEY_RIGHT, 0x4D00}, {KEY_HOME, 0x4700},
      {KEY_END, 0x4F00},   {KEY_PPAGE, 0x4900},     {KEY_NPAGE, 0x5100}, {KEY_IC, 0x5200},
      {KEY_DC, 0x5300},    {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D},
  };
  for (const auto& [code, word] : cases) EXPECT_EQ(curses_key_word(code), word) << code;
  EXPECT_EQ(curses_key_word(KEY_MOUSE), std::nullopt);
}

// Ordinary characters have a zero high byte, so 'a' compares equal to its whole word. Carriage
// return and line feed are expected to differ.
TEST(TerminalKeys, TypedCharacters) {
  EXPECT_EQ(typed_char_word(U'a'), 'a');
  EXPECT_EQ(typed_char_word(127), 0x0E08);
  EXPECT_EQ(typed_char_word(U'\r'), 13);
  EXPECT_EQ(typed_char_word(U'\n'), 0x1C0D);
  EXPECT_EQ(typed_char_word(U'é'), 0x82);
  EXPECT_EQ(typed_char_word(U'€'), std::nullopt);
  EXPECT_EQ(typed_char_word(0), std::nullopt);  // would read as an extended key
  EXPECT_EQ(alt_key_word(U'x'), 0x2D00);
  EXPECT_EQ(alt_key_word(U'1'), std::nullopt);
}

}  // namespace
}  // namespace host
