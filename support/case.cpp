/*
 * Upper-cases ASCII letters in place by arithmetic, or copies text through the table that also
 * maps accents.
 */
#include "support/case.h"

#include <algorithm>

namespace support {

namespace {

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

void upper_ascii(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) text[i] = ascii_upper(text[i]);
}

PStr<80> upper_copy(std::string_view text) {
  PStr<80> out;
  const std::size_t n = std::min<std::size_t>(text.size(), PStr<80>::kMax);
  char* const to = out.data();
  for (std::size_t i = 0; i < n; ++i) to[i] = upper_char(text[i]);
  // The loop fills the buffer without recording a length, so it is set here.
  out.set_size(n);
  return out;
}

}  // namespace support
