/*
 * Reads the digits of a text as one number and passes over other characters, so "1,234" gives
 * 1234; the 16-bit forms keep its low bits.
 */
#include "support/numbers.h"

#include <cstdint>

namespace support {

std::int32_t digits_value(std::string_view text) {
  text = text.substr(0, text.size() < 128 ? text.size() : 128);
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<std::int32_t>(value);
}

std::int16_t digits_int(std::string_view text) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(digits_value(text) & 0xFFFF));
}

std::uint16_t digits_word(std::string_view text) {
  return static_cast<std::uint16_t>(digits_value(text) & 0xFFFF);
}

}  // namespace support
