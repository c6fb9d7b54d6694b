#include <curses.h>
#include <gtest/gtest.h>

#include "platform/host/terminal_cp437.h"

// Curses' ACS_ names look their character up in acs_map, which only an open terminal fills in;
// here they give the letter they look up by, which is what the table holds.
#undef NCURSES_ACS
#define NCURSES_ACS(c) (c)

namespace host {
namespace {

TEST(Cp437Narrow, LinesBlocksAndSignsComeFromTheAlternateSet) {
  const std::pair<std::uint8_t, char> cases[] = {
      {0xC4, ACS_HLINE},
      {0xB3, ACS_VLINE},
      {0xDA, ACS_ULCORNER},
      {0xBF, ACS_URCORNER},
      {0xC0, ACS_LLCORNER},
      {0xD9, ACS_LRCORNER},
      {0xC3, ACS_LTEE},
      {0xB4, ACS_RTEE},
      {0xC2, ACS_TTEE},
      {0xC1, ACS_BTEE},
      {0xC5, ACS_PLUS},
      // Double and mixed lines as the single line of the same shape.
      {0xCD, ACS_HLINE},
      {0xBA, ACS_VLINE},
      {0xC9, ACS_ULCORNER},
      {0xBB, ACS_URCORNER},
      {0xC8, ACS_LLCORNER},
      {0xBC, ACS_LRCORNER},
      {0xCC, ACS_LTEE},
      {0xB9, ACS_RTEE},
      {0xCB, ACS_TTEE},
      {0xCA, ACS_BTEE},
      {0xCE, ACS_PLUS},
      {0xD5, ACS_ULCORNER},
      {0xB7, ACS_URCORNER},
      {0xD3, ACS_LLCORNER},
      {0xBE, ACS_LRCORNER},
      {0xC7, ACS_LTEE},
      {0xB5, ACS_RTEE},
      {0xD1, ACS_TTEE},
      {0xD0, ACS_BTEE},
      {0xD8, ACS_PLUS},
      // Shades and blocks.
      {0xB0, ACS_BOARD},
      {0xB1, ACS_CKBOARD},
      {0xB2, ACS_CKBOARD},
      {0xDB, ACS_BLOCK},
      {0xDC, ACS_BLOCK},
      {0xDF, ACS_BLOCK},
      {0xDD, ACS_BLOCK},
      {0xDE, ACS_BLOCK},
      {0xFE, ACS_BLOCK},
      // Signs.
      {0xF8, ACS_DEGREE},
      {0xF1, ACS_PLMINUS},
      {0xFA, ACS_BULLET},
      {0xF9, ACS_BULLET},
      {0x07, ACS_BULLET},
      {0xF2, ACS_GEQUAL},
      {0xF3, ACS_LEQUAL},
      {0xE3, ACS_PI},
      {0x9C, ACS_STERLING},
      {0x04, ACS_DIAMOND},
      {0x1B, ACS_LARROW},
      {0x1A, ACS_RARROW},
      {0x18, ACS_UARROW},
      {0x19, ACS_DARROW},
      {0x11, ACS_LARROW},
      {0x10, ACS_RARROW},
      {0x1E, ACS_UARROW},
      {0x1F, ACS_DARROW},
  };
  for (const auto& [byte, letter] : cases) {
    const NarrowGlyph g = cp437_to_narrow(byte);
    EXPECT_TRUE(g.alternate) << int{byte};
    EXPECT_EQ(g.ch, letter) << int{byte};
  }
}

TEST(Cp437Narrow, EverythingElseIsAsciiStandIn) {
  const std::pair<std::uint8_t, char> cases[] = {
      {'A', 'A'},  {' ', ' '},  {'~', '~'},  {'q', 'q'},  {'0', '0'},  {0x00, ' '}, {0xFF, ' '},
      {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x85, 'a'}, {0x8E, 'A'}, {0x90, 'E'}, {0x94, 'o'},
      {0x99, 'O'}, {0x9A, 'U'}, {0xA4, 'n'}, {0xA5, 'N'}, {0xE1, 's'}, {0xFD, '2'}, {0x01, '?'},
      {0x03, '?'}, {0x7F, '?'}, {0xA8, '?'}, {0xAB, '?'}, {0xEC, '?'}, {0xFB, '?'},
  };
  for (const auto& [byte, ascii] : cases) {
    const NarrowGlyph g = cp437_to_narrow(byte);
    EXPECT_FALSE(g.alternate) << int{byte};
    EXPECT_EQ(g.ch, ascii) << int{byte};
  }
}

TEST(Cp437Narrow, EveryByteDrawsAsOneVisibleCharacter) {
  for (int b = 0; b < 256; ++b) {
    const NarrowGlyph g = cp437_to_narrow(static_cast<std::uint8_t>(b));
    EXPECT_GE(g.ch, ' ') << b;
    EXPECT_LT(g.ch, 127) << b;
    // Box drawing, shades and blocks (176-223) all have the terminal's own.
    if (b >= 0xB0 && b <= 0xDF) {
      EXPECT_TRUE(g.alternate) << b;
    }
  }
}

}  // namespace
}  // namespace host
