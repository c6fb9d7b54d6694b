// The local output stream's ANSI interpreter: bytes in, screen cells changed. It does no I/O of
// its own; the local console hands it each write and shows the screen afterwards.
#pragma once

#include <cstdint>
#include <string_view>

#include "comm/local_state.h"

namespace pc {
class Screen;
}

namespace comm {

// ANSI colour number (0..7) to PC attribute colour.
inline constexpr std::uint8_t kAnsiColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Interprets one write of the local output stream: plain text goes to the screen at the cursor
// in the current attribute; ESC "[" params letter sequences act on the screen. A sequence left
// open at the end continues with the next write. Returns true when a cursor-positioning sequence
// ran (even one whose target lay outside the window).
bool ansi_write(LocalAnsiState& st, pc::Screen& screen, std::string_view bytes);

// Select graphic rendition with the parameters now held in st (the "m" letter).
void ansi_select_rendition(LocalAnsiState& st, pc::Screen& screen);

// Moves to (column, row) of the window: 0 or less becomes 1, a place outside is ignored.
void ansi_goto(pc::Screen& screen, int column, int row);

}  // namespace comm
