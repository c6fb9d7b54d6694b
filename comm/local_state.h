// The local console's state: the local output stream's ANSI interpreter, the window, the saved
// attribute and the sysop status area.
#pragma once

#include <array>
#include <cstdint>

namespace comm {

// The control-sequence interpreter of the local output stream; lives for the whole run, so a
// sequence split over two writes is completed by the second.
struct LocalAnsiState {
  bool in_sequence = false;  // a control sequence has begun and not yet ended
  // The character right after ESC is still to come (the write ended with the ESC); it is passed
  // over unseen, like the "[" of a sequence written whole.
  bool skip_next = false;
  std::array<std::uint8_t, 10> params{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::uint16_t param_count = 0;  // 0..10
  std::uint8_t param_value = 0;   // the number being read; stops at 255
  bool digit_seen = false;        // a digit has been read since the last parameter was stored
  std::uint8_t ansi_fg = 7;       // 0..7, the colours last chosen by control sequences
  std::uint8_t ansi_bg = 0;
  std::uint8_t saved_column = 1;
  std::uint8_t saved_row = 1;
};

struct LocalConsoleState {
  // The last row of the text window; rows window_bottom + 1 and + 2 are the status area.
  std::uint8_t window_bottom = 23;
  // False: the screen is written through the video BIOS.
  bool direct_video = true;
  LocalAnsiState ansi;
  // The attribute kept by save_local_attribute.
  std::uint8_t saved_attribute = 0x07;
  // The status area has been opened below the text window (and not taken away again); until
  // then its rows belong to the full window and the status line is not drawn.
  bool status_open = false;
};

}  // namespace comm
