// Trimming blanks and control characters from the ends of a text.
#pragma once

#include <cstddef>
#include <string_view>

#include "support/pstr.h"

namespace support {

// Drops blanks (character 32 only) at the end, then at the start.
Str255 trim_spaces(std::string_view text);

// The part of text left without trailing (or leading) characters whose code is 32 or less.
std::string_view trailing_trimmed(std::string_view text);
std::string_view leading_trimmed(std::string_view text);

// In place: drops trailing characters whose code is 32 or less.
template <std::size_t N>
void trim_trailing(PStr<N>& text) {
  text.set_size(trailing_trimmed(text.view()).size());
}

// In place: drops leading characters whose code is 32 or less.
template <std::size_t N>
void trim_leading(PStr<N>& text) {
  text.assign(leading_trimmed(text.view()));
}

// A copy of text without trailing characters whose code is 32 or less.
Str255 trim_trailing_copy(std::string_view text);

}  // namespace support
