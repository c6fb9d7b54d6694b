// Numbers in Microsoft Binary Format, the floating-point format of PCBoard's files (byte totals in
// the USERS record, the single-precision macro parameter). Every conversion is defined for every
// byte pattern: a corrupt or huge value never overflows an integer.
#pragma once

#include <cstdint>
#include <span>

#include "support/pstr.h"

namespace support {

using MbfSingle = std::span<const std::uint8_t, 4>;
using MbfDouble = std::span<const std::uint8_t, 8>;

// 4 bytes: byte 3 the exponent e, bytes 0-2 the 23-bit mantissa m with the sign in bit 7 of
// byte 2: 0 when e is 0, else ±(1 + m / 2^23) × 2^(e − 129).
double mbf_single_real(MbfSingle bytes);

// mbf_single_real without its fraction; values below -2,147,483,646 or above 2,147,483,647
// give 0.
std::int32_t mbf_single_long(MbfSingle bytes);

// mbf_single_real as a whole number (rounded), every digit shown.
PStr<40> mbf_single_text(MbfSingle bytes);

// 8 bytes: byte 7 the exponent e, the sign in bit 7 of byte 6, the 39 mantissa bits of bytes 2-6
// (bytes 0 and 1 are ignored): 0 when e is 0, else ±(1 + m / 2^39) × 2^(e − 129).
double mbf_double_real(MbfDouble bytes);

// mbf_double_real as a whole number (rounded), every digit shown.
PStr<40> mbf_double_text(MbfDouble bytes);

// mbf_double_real truncated toward zero, held to the signed 32-bit range (a larger total gives
// the nearest end of the range).
std::int32_t mbf_double_long(MbfDouble bytes);

// The 8-byte form of a value (rounded to the 39 mantissa bits kept, bytes 0 and 1 zero), for
// writing byte totals back; 0 for NaN, the largest magnitude for values beyond the format.
void mbf_double_from(double value, std::span<std::uint8_t, 8> out);

}  // namespace support
