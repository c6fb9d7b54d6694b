// Reading numbers from texts. The readers never fail: bad input reads as 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace support {

// The characters '0' to '9' of the first 128 characters of text, in order, ignoring all others
// (signs included), read as a signed 32-bit decimal number; no digits, or a value that does not
// fit, gives 0.
std::int32_t digits_value(std::string_view text);

// digits_value cut to its low 16 bits, read as signed.
std::int16_t digits_int(std::string_view text);

// digits_value cut to its low 16 bits, read as unsigned.
std::uint16_t digits_word(std::string_view text);

}  // namespace support
