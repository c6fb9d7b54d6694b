// Upper-casing: plain ASCII, and the PC character set's accented letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/pstr.h"

namespace support {

// 'a' to 'z' become 'A' to 'Z'; characters 129 to 167 go through the accented upper-case table
// (a small letter with a capital in the character set gets that capital, the others the plain
// capital letter); every other character is unchanged.
std::uint8_t upper_char(std::uint8_t c);
char upper_char(char c);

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
