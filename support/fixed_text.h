// The fixed-point formatter behind real_text, group_digits and the MBF texts, without the
// 20-character limit of real_text.
#pragma once

#include "support/pstr.h"

namespace support {

// value with decimals digits after the point (no point for 0 decimals; at most 24), rounded half
// away from zero, right-aligned with blanks to width (at most 255); NaN and infinities read as 0.
// A result longer than 255 characters keeps its first 255.
Str255 fixed_text(double value, int width, int decimals);

}  // namespace support
