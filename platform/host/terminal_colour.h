// The PC's text attributes as a terminal can show them: sixteen colours where it has them, the
// eight base colours with bright ones as bold where it has eight, and bold and reverse only on a
// monochrome terminal.
#pragma once

#include <cstdint>

namespace host {

enum class ColourDepth : std::uint8_t { mono, eight, sixteen };

// What a terminal with these curses figures (has_colors, COLORS, COLOR_PAIRS) can show.
ColourDepth colour_depth(bool has_colours, int colours, int pairs);

// One PC attribute on the terminal. The pair's colours are curses colour numbers; pair 0 is the
// pair curses is told is light grey on black.
struct CellLook {
  short pair = 0;
  short foreground = 0;
  short background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

CellLook cell_look(std::uint8_t pc_attr, ColourDepth depth);

// The pairs cell_look uses at a depth are 1 up to this (and pair 0).
int highest_pair(ColourDepth depth);

}  // namespace host
