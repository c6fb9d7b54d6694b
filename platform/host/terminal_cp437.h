// The PC character set as the terminal shows it: every CP437 byte has its Unicode character,
// the control codes included (the PC screen shows them as small pictures). A terminal that shows
// no Unicode draws lines, blocks and a few signs from its own alternate character set, and the
// rest as ASCII.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

char32_t cp437_to_unicode(std::uint8_t byte);

// A CP437 byte on a terminal without Unicode: when alternate, ch is the letter curses knows the
// alternate character by (the letter of NCURSES_ACS: 'q' for ACS_HLINE); otherwise ch is ASCII.
struct NarrowGlyph {
  bool alternate = false;
  char ch = '?';
};
NarrowGlyph cp437_to_narrow(std::uint8_t byte);

// The CP437 byte of a Unicode character typed at the terminal; nothing when the PC set lacks it.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

}  // namespace host
