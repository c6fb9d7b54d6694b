// Key words as the host's console device delivers them: the BIOS keyboard's (scan code << 8 |
// character), so the PC model's keyboard buffer takes them as they come.
#pragma once

#include <cstdint>

namespace host {

// Scan codes of the extended keys the local console knows.
namespace scan {
inline constexpr std::uint8_t f1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t shift_f1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
inline constexpr std::uint8_t ctrl_f1 = 0x5E;   // Ctrl-F1..F10 are 0x5E..0x67
inline constexpr std::uint8_t alt_f1 = 0x68;    // Alt-F1..F10 are 0x68..0x71
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
}  // namespace scan

// The key word of an extended key, and of an ordinary character.
constexpr std::uint16_t extended_key(std::uint8_t scan_code) {
  return static_cast<std::uint16_t>(scan_code << 8);
}
constexpr std::uint16_t char_key(std::uint8_t ch) {
  return ch;
}
// The scan code an Alt-letter key has (Alt-A 0x1E ...), 0 for anything but a letter.
constexpr std::uint8_t alt_letter_scan(char letter) {
  // The scan codes of the letter keys A..Z: rows Q (10h..), A (1Eh..) and Z (2Ch..).
  constexpr std::uint8_t kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (letter >= 'a' && letter <= 'z') return kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kScan[letter - 'A'];
  return 0;
}

}  // namespace host
