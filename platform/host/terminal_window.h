// What the terminal's window shows: the PC screen when the window holds it, otherwise a request
// for a larger window (the PC screen's last rows hold the prompt and the status, and a cropped
// screen would hide them without a word).
#pragma once

#include <string>
#include <vector>

namespace host {

// A line of text at a place in the window (row and column counted from 0).
struct PlacedLine {
  int row = 0;
  int column = 0;
  std::string text;
};

struct WindowView {
  bool shows_screen = true;
  // When it does not: the request, word-wrapped, centred and cut to the window.
  std::vector<PlacedLine> notice;
};

// A window of lines x columns for a PC screen of rows x screen_columns.
WindowView window_view(int lines, int columns, int rows, int screen_columns);

}  // namespace host
