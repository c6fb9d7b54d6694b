#include "platform/host/terminal_colour.h"

#include <curses.h>

#include <array>
#include <cstddef>

namespace host {

namespace {

// PC attribute colour (blue = 1, red = 4) to curses colour (red = 1, blue = 4).
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

constexpr int kLightGrey = 7;

short curses_colour(int pc_colour) {
  return kCursesColour[static_cast<std::size_t>(pc_colour & 0x07)];
}

}  // namespace

ColourDepth colour_depth(bool has_colours, int colours, int pairs) {
  if (!has_colours) return ColourDepth::mono;
  if (colours >= 16 && pairs > highest_pair(ColourDepth::sixteen)) return ColourDepth::sixteen;
  if (colours >= 8 && pairs > highest_pair(ColourDepth::eight)) return ColourDepth::eight;
  return ColourDepth::mono;
}

int highest_pair(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::sixteen:
      return 8 * 16;
    case ColourDepth::eight:
      return 8 * 8 - 1;
    case ColourDepth::mono:
      break;
  }
  return 0;
}

CellLook cell_look(std::uint8_t pc_attr, ColourDepth depth) {
  const int fg = pc_attr & 0x07;
  const bool bright = (pc_attr & 0x08) != 0;
  const int bg = (pc_attr >> 4) & 0x07;
  CellLook look;
  look.blink = (pc_attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::sixteen:
      look.pair = static_cast<short>(1 + bg * 16 + fg + (bright ? 8 : 0));
      look.foreground = static_cast<short>(curses_colour(fg) + (bright ? 8 : 0));
      look.background = curses_colour(bg);
      break;
    case ColourDepth::eight: {
      // 64 pairs of which pair 0 is fixed: light grey on black, the PC's usual text, takes it,
      // and black on black the number light grey on black would have had.
      const int n = bg * 8 + fg;
      look.pair = static_cast<short>(n == kLightGrey ? 0 : n == 0 ? kLightGrey : n);
      look.foreground = curses_colour(fg);
      look.background = curses_colour(bg);
      look.bold = bright;
      break;
    }
    case ColourDepth::mono:
      look.bold = bright;
      look.reverse = bg != 0;
      break;
  }
  return look;
}

}  // namespace host
