// Numbers as decimal and hexadecimal texts, fixed-point texts and digit grouping. Decimal texts
// have no leading blanks unless a width asks for them.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

#include "support/pstr.h"

namespace support {

// The decimal texts of the 16-bit and 32-bit values the system keeps. Each takes the low bits of
// its argument (an int passes straight through when it is in range), so callers need no casts.
PStr<6> int16_text(std::int16_t value);
PStr<8> int32_text(std::int32_t value);
PStr<5> uint16_text(std::uint16_t value);
PStr<4> hex16_text(std::uint16_t value);

// Signed 16-bit value.
template <std::integral T>
PStr<6> int_text(T value) {
  return int16_text(static_cast<std::int16_t>(value));
}

// Signed 32-bit value, at most 8 characters (a longer result keeps its first 8).
template <std::integral T>
PStr<8> long_text(T value) {
  return int32_text(static_cast<std::int32_t>(value));
}

// Unsigned 16-bit value.
template <std::integral T>
PStr<5> word_text(T value) {
  return uint16_text(static_cast<std::uint16_t>(value));
}

// 16-bit value as exactly four hexadecimal digits, capitals A to F.
template <std::integral T>
PStr<4> hex_word(T value) {
  return hex16_text(static_cast<std::uint16_t>(value));
}

// Fixed-point text with decimals digits after the point (none and no point for 0), rounded,
// right-aligned with blanks to width (at most 20); at most 20 characters. Values too large for
// 20 characters keep their first 20; NaN and infinities read as 0.
PStr<20> real_text(double value, int width, int decimals);

// real_text(value, width, decimals) with commas between the groups of three digits of the whole
// part; each comma takes the place of a leading blank, so a text of width characters stays that
// wide while it has blanks to give. Meant for values of 0 or more.
Str255 group_digits(double value, int width, int decimals);

// A digit text (its first 128 characters) with ',' before every third digit from the right; a
// trailing 'k' stays after the last group ("12345k" gives "12,345k").
PStr<128> group_thousands(std::string_view digits);

}  // namespace support
