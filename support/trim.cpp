/*
 * Trims by narrowing a view. trailing_trimmed and leading_trimmed return views into the caller's
 * bytes, which must outlive them; the Str255 functions return copies.
 */
#include "support/trim.h"

namespace support {

namespace {

constexpr bool is_blank_or_control(char c) {
  // Without the cast, a signed char of 0xFF would be -1 and be trimmed.
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

Str255 trim_spaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Cut to 255 only after trimming, so outer blanks take no room.
  return Str255(text);
}

std::string_view trailing_trimmed(std::string_view text) {
  while (!text.empty() && is_blank_or_control(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view leading_trimmed(std::string_view text) {
  while (!text.empty() && is_blank_or_control(text.front())) text.remove_prefix(1);
  return text;
}

Str255 trim_trailing_copy(std::string_view text) {
  return Str255(trailing_trimmed(text));
}

}  // namespace support
