/*
 * Builds 16-bit key words with the scan code in the high byte and the character in the low one.
 * Curses function-key codes, typed characters and Alt letters each have their own entry point,
 * because the same number can mean different things in each. All three keep no state and give
 * nullopt when the input has no key word, so a caller has to test the result before using it.
 */
#include "platform/host/terminal_keys.h"

#include <curses.h>

#include "platform/host/key_words.h"
#include "platform/host/terminal_cp437.h"

namespace host {

namespace {

// The scan code is widened to int before the shift, so no bits are lost: word_of(0x1C, 13) is
// 0x1C0D.
constexpr std::uint16_t word_of(std::uint8_t scan_code, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan_code << 8 | ch);
}

}  // namespace

std::optional<std::uint16_t> curses_key_word(int key_code) {
  namespace scan = host::scan;
  // Terminals number shifted, control and alt function keys on from F13 in blocks of twelve.
  for (int n = 1; n <= 10; ++n) {
    // One offset serves all four blocks, which relies on the scan codes of F1 to F10 being
    // consecutive in each. KEY_F(25) matches at n = 1 as 24 + 1 and gives ctrl_f1 + 0. F11 and F12
    // don't continue the plain run, so the switch below handles them; KEY_F(37) to KEY_F(48) match
    // nothing and end as nullopt.
    const auto k = static_cast<std::uint8_t>(n - 1);
    if (key_code == KEY_F(n)) return extended_key(static_cast<std::uint8_t>(scan::f1 + k));
    if (key_code == KEY_F(12 + n)) {
      return extended_key(static_cast<std::uint8_t>(scan::shift_f1 + k));
    }
    if (key_code == KEY_F(24 + n)) {
      return extended_key(static_cast<std::uint8_t>(scan::ctrl_f1 + k));
    }
    if (key_code == KEY_F(48 + n)) {
      return extended_key(static_cast<std::uint8_t>(scan::alt_f1 + k));
    }
  }
  switch (key_code) {
    case KEY_F(11):
      return extended_key(scan::f11);
    case KEY_F(12):
      return extended_key(scan::f12);
    case KEY_UP:
      return extended_key(scan::up);
    case KEY_DOWN:
      return extended_key(scan::down);
    case KEY_LEFT:
      return extended_key(scan::left);
    case KEY_RIGHT:
      return extended_key(scan::right);
    case KEY_HOME:
      return extended_key(scan::home);
    case KEY_END:
      return extended_key(scan::end);
    case KEY_PPAGE:
      return extended_key(scan::page_up);
    case KEY_NPAGE:
      return extended_key(scan::page_down);
    case KEY_IC:
      return extended_key(scan::insert);
    case KEY_DC:
      return extended_key(scan::del);
    case KEY_BTAB:
      return extended_key(0x0F);  // Shift-Tab
    case KEY_BACKSPACE:
      return word_of(0x0E, 8);
    case KEY_ENTER:
      return word_of(0x1C, 13);
    default:
      return std::nullopt;
  }
}

std::optional<std::uint16_t> typed_char_word(char32_t ch) {
  if (ch == 127) return word_of(0x0E, 8);  // the backspace key of most terminals
  // Tested before the table lookup, so a line feed becomes the full Enter word 0x1C0D, while a
  // carriage return goes through the table and gives plain 13.
  if (ch == '\n') return word_of(0x1C, 13);
  const std::optional<std::uint8_t> b = unicode_to_cp437(ch);
  // A zero low byte marks an extended key, so character 0 can't be passed on as a typed one.
  if (!b.has_value() || *b == 0) return std::nullopt;
  return char_key(*b);
}

std::optional<std::uint16_t> alt_key_word(char32_t ch) {
  // This must come before the cast to char, which could drop the high bits: U+0178 would turn into
  // 0x78 and pass for Alt-x.
  if (ch > 127) return std::nullopt;
  const std::uint8_t scan_code = alt_letter_scan(static_cast<char>(ch));
  if (scan_code == 0) return std::nullopt;
  return extended_key(scan_code);
}

}  // namespace host
