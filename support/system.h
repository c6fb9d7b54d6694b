// System routines: environment switches, the time slice, the local keyboard and screen, and
// file probing.
#pragma once

#include <cstdint>
#include <string_view>

namespace support {

struct Context;

// Whether the environment variable's value (its first 20 characters), upper-cased, is "ON".
bool env_switch_on(Context& s, std::string_view name);

// Gives the processor away for a moment (detecting the multitasker on the first call). Every
// waiting loop calls it instead of spinning.
void give_up_time_slice(Context& s);

// Discards every key waiting at the local keyboard.
void flush_local_keys(Context& s);

// Whether the file (name cut to 80 characters) can be opened; it is closed again at once.
bool can_open_file(Context& s, std::string_view name);

// The text screen's segment: B000h when the BIOS video mode is 7 (monochrome), else B800h.
std::uint16_t screen_segment(Context& s);

// Writes text straight into the local text screen from the 80-column cell (row, column), both
// counted from 1, with attribute foreground + 16 × background, without moving the cursor and
// without sending anything to the caller. Cells outside the screen are not written.
void local_write_at(Context& s, int column, int row, std::string_view text, int foreground,
                    int background);

// Whether the two bytes have a set bit in common.
constexpr bool bits_set(std::uint8_t a, std::uint8_t b) {
  return (a & b) != 0;
}

}  // namespace support
