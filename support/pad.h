// Padding, centring and repeating: the fixed-width columns of the screens and files.
#pragma once

#include <string_view>

#include "support/pstr.h"

namespace support {

// The first 80 characters of text, blank-padded on the right to exactly width characters or cut
// to width; width is at most 80 (a negative width counts as 0).
PStr<80> pad_right(std::string_view text, int width);

// The first 80 characters of text with blanks put in front until it has at least width
// characters (width at most 80); a longer text is not cut.
PStr<80> pad_left(std::string_view text, int width);

// When text is shorter than width: width fill characters with text copied in from position
// (width - length) div 2 + 1; otherwise text unchanged. Width is at most 255.
Str255 center_fill(std::string_view text, char fill, int width);

// center_fill with blanks.
Str255 center_text(std::string_view text, int width);

// n copies of c (at most 255); empty for n of 0 or less.
Str255 repeat_char(char c, int n);

}  // namespace support
