// Upper-casing: plain ASCII, and the PC character set's accented letters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/pstr.h"

namespace support {

namespace detail {

// Capitals of the characters 129 to 167 (0x81 to 0xA7) of the PC character set: an accented
// small letter with a capital of its own gets it, the others the plain capital letter.
inline constexpr std::array<std::uint8_t, 39> kAccentedUpper = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49,  // 81-8D
    0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A,  // 8E-9A
    0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,  // 9B-A7
};

// Every character's capital, so that upper-casing a log line is one look-up per character.
inline constexpr std::array<std::uint8_t, 256> kUpperCase = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t c = 0; c < t.size(); ++c) {
    if (c >= 'a' && c <= 'z') {
      t[c] = static_cast<std::uint8_t>(c - 32);
    } else if (c >= 0x81 && c <= 0xA7) {
      t[c] = kAccentedUpper[c - 0x81];
    } else {
      t[c] = static_cast<std::uint8_t>(c);
    }
  }
  return t;
}();

}  // namespace detail

// 'a' to 'z' become 'A' to 'Z'; characters 129 to 167 go through the accented upper-case table
// (a small letter with a capital in the character set gets that capital, the others the plain
// capital letter); every other character is unchanged. A capital stays as it is, so upper-casing
// twice is upper-casing once.
inline std::uint8_t upper_char(std::uint8_t c) {
  return detail::kUpperCase[c];
}
inline char upper_char(char c) {
  return static_cast<char>(detail::kUpperCase[static_cast<std::uint8_t>(c)]);
}

// In place: 'a' to 'z' become 'A' to 'Z'; nothing else changes.
void upper_ascii(char* text, std::size_t length);
template <std::size_t N>
void upper_ascii(PStr<N>& text) {
  upper_ascii(text.data(), text.size());
}
inline void upper_ascii(std::string& text) {
  upper_ascii(text.data(), text.size());
}

// A copy of the first 80 characters of text with upper_char applied to each.
PStr<80> upper_copy(std::string_view text);

}  // namespace support
