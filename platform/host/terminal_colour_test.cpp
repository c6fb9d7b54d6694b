/*
 * Checks the mapping from PC attributes to curses pairs and attributes without starting curses;
 * only its colour constants are used. Two tables pin the chosen depth and the look of selected
 * attributes. A last test runs through all 256 attributes to prove the property the drawing code
 * depends on, that a pair number never changes its colours.
 */
#include "platform/host/terminal_colour.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace host {
namespace {

TEST(TerminalColour, DepthFollowsColoursAndPairs) {
  struct Case {
    bool has_colours;
    int colours;
    int pairs;
    ColourDepth depth;
  };
  // The rows at the limits matter most. Pairs are numbered from 0 and sixteen colours use up to
  // pair 128, so 129 pairs are enough and 128 fall back to eight. Eight colours use up to pair 63,
  // so 64 are enough and 63 give mono.
  const Case cases[] = {
      {true, 256, 65536, ColourDepth::sixteen},  // xterm-256color
      {true, 16, 256, ColourDepth::sixteen},     // xterm-16color
      {true, 16, 129, ColourDepth::sixteen},    {true, 16, 128, ColourDepth::eight},
      {true, 8, 64, ColourDepth::eight},  // xterm, screen, linux
      {true, 8, 63, ColourDepth::mono},         {true, 4, 64, ColourDepth::mono},
      {false, 0, 0, ColourDepth::mono},  // vt100
      {false, 8, 64, ColourDepth::mono},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colour_depth(c.has_colours, c.colours, c.pairs), c.depth)
        << c.colours << " colours, " << c.pairs << " pairs";
  }
}

TEST(TerminalColour, CellLooks) {
  struct Case {
    std::uint8_t attr;
    ColourDepth depth;
    CellLook look;  // pair, foreground, background, bold, blink, reverse
  };
  // Attribute 0x1E is background 1, foreground 6 and the bright bit: at sixteen colours its pair
  // is 1 + 1*16 + 6 + 8 = 31, at eight it is 1*8 + 6 = 14 with bold. At eight colours 0x07 and
  // 0x00 trade numbers, 0 and 7. Fields left out of a look keep their defaults, zero or false.
  const Case cases[] = {
      // Sixteen colours: bright foregrounds are colours 8-15.
      {0x07, ColourDepth::sixteen, {8, COLOR_WHITE, COLOR_BLACK}},
      {0x0F, ColourDepth::sixteen, {16, COLOR_WHITE + 8, COLOR_BLACK}},
      {0x1E, ColourDepth::sixteen, {31, COLOR_YELLOW + 8, COLOR_BLUE}},
      {0x70, ColourDepth::sixteen, {113, COLOR_BLACK, COLOR_WHITE}},
      {0xF0, ColourDepth::sixteen, {113, COLOR_BLACK, COLOR_WHITE, false, true}},
      {0x00, ColourDepth::sixteen, {1, COLOR_BLACK, COLOR_BLACK}},
      // Eight colours: bright is bold; light grey on black is pair 0.
      {0x07, ColourDepth::eight, {0, COLOR_WHITE, COLOR_BLACK}},
      {0x0F, ColourDepth::eight, {0, COLOR_WHITE, COLOR_BLACK, true}},
      {0x00, ColourDepth::eight, {7, COLOR_BLACK, COLOR_BLACK}},
      {0x0C, ColourDepth::eight, {4, COLOR_RED, COLOR_BLACK, true}},
      {0x01, ColourDepth::eight, {1, COLOR_BLUE, COLOR_BLACK}},
      {0x1E, ColourDepth::eight, {14, COLOR_YELLOW, COLOR_BLUE, true}},
      {0x4F, ColourDepth::eight, {39, COLOR_WHITE, COLOR_RED, true}},
      {0x70, ColourDepth::eight, {56, COLOR_BLACK, COLOR_WHITE}},
      {0xF0, ColourDepth::eight, {56, COLOR_BLACK, COLOR_WHITE, false, true}},
      {0xFF, ColourDepth::eight, {63, COLOR_WHITE, COLOR_WHITE, true, true}},
      // Monochrome: bold, blink, and a background as reverse.
      {0x07, ColourDepth::mono, {}},
      {0x0F, ColourDepth::mono, {0, 0, 0, true}},
      {0x1E, ColourDepth::mono, {0, 0, 0, true, false, true}},
      {0x70, ColourDepth::mono, {0, 0, 0, false, false, true}},
      {0xF0, ColourDepth::mono, {0, 0, 0, false, true, true}},
  };
  for (const Case& c : cases) {
    const CellLook got = cell_look(c.attr, c.depth);
    // Converted to int, as is the attribute below, because a std::uint8_t would be printed as a
    // character.
    const int depth = static_cast<int>(c.depth);
    EXPECT_EQ(got.pair, c.look.pair) << int{c.attr} << " at " << depth;
    EXPECT_EQ(got.foreground, c.look.foreground) << int{c.attr} << " at " << depth;
    EXPECT_EQ(got.background, c.look.background) << int{c.attr} << " at " << depth;
    EXPECT_EQ(got.bold, c.look.bold) << int{c.attr} << " at " << depth;
    EXPECT_EQ(got.blink, c.look.blink) << int{c.attr} << " at " << depth;
    EXPECT_EQ(got.reverse, c.look.reverse) << int{c.attr} << " at " << depth;
  }
}

TEST(TerminalColour, EveryPairNumberStandsForOneColourPairWithinTheTerminalsPairs) {
  for (const ColourDepth depth : {ColourDepth::eight, ColourDepth::sixteen}) {
    std::map<short, std::pair<short, short>> colours_of;
    for (int a = 0; a < 256; ++a) {
      const CellLook look = cell_look(static_cast<std::uint8_t>(a), depth);
      ASSERT_GE(look.pair, 0) << a;
      // The limit is reached by 0xFF: 1 + 7*16 + 7 + 8 = 128 at sixteen colours and 7*8 + 7 = 63
      // at eight.
      ASSERT_LE(look.pair, highest_pair(depth)) << a;
      const std::pair<short, short> colours{look.foreground, look.background};
      // Keeps the colours of the first attribute that used this pair, and later ones must match
      // them. At eight colours 0x07 and 0x0F share pair 0, which is fine because only bold
      // differs.
      const auto [at, added] = colours_of.try_emplace(look.pair, colours);
      EXPECT_EQ(at->second, colours) << a << " at " << static_cast<int>(depth);
    }
  }
  // Pair 0 is the terminal's own until it is told otherwise, which only the eight colours do.
  for (int a = 0; a < 256; ++a) {
    // The lowest number here comes from 0x00, which gives 1 + 0*16 + 0 = 1.
    const CellLook look = cell_look(static_cast<std::uint8_t>(a), ColourDepth::sixteen);
    EXPECT_NE(look.pair, 0) << a;
  }
}

}  // namespace
}  // namespace host
