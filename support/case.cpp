#include "support/case.h"

#include <array>

namespace support {

namespace {

// Capitals of the characters 129 to 167 (0x81 to 0xA7) of the PC character set: an accented
// small letter with a capital of its own gets it, the others the plain capital letter.
constexpr std::array<std::uint8_t, 39> kAccentedUpper = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49,  // 81-8D
    0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A,  // 8E-9A
    0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,  // 9B-A7
};

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

std::uint8_t upper_char(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 32);
  if (c >= 0x81 && c <= 0xA7) return kAccentedUpper[c - 0x81];
  return c;
}

char upper_char(char c) {
  return static_cast<char>(upper_char(static_cast<std::uint8_t>(c)));
}

void upper_ascii(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) text[i] = ascii_upper(text[i]);
}

PStr<80> upper_copy(std::string_view text) {
  PStr<80> out(text);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = upper_char(out[i]);
  return out;
}

}  // namespace support
