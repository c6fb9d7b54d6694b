#include "support/fields.h"

#include <algorithm>

namespace support {

namespace {

// A plain loop: the sets hold one or two characters, and this runs for every character a log
// scan splits, where a library search per character costs more than the whole line read.
bool is_delimiter(char c, std::string_view delimiters) {
  for (char d : delimiters) {
    if (d == c) return true;
  }
  return false;
}

}  // namespace

Str255 get_field(int n, std::string_view text, std::string_view delimiters) {
  Str255 result;
  if (n <= 0) return result;
  int seen = 0;
  std::size_t j = 0;
  while (j < text.size() && seen != n) {
    while (j < text.size() && is_delimiter(text[j], delimiters)) ++j;
    if (j < text.size()) ++seen;
    const std::size_t start = j;
    while (j < text.size() && !is_delimiter(text[j], delimiters)) ++j;
    if (seen == n) result.assign(text.substr(start, j - start));
  }
  return result;
}

int find_text(std::string_view needle, std::string_view text) {
  if (text.empty()) return 0;
  if (needle.empty()) return 1;
  const std::size_t at = text.find(needle);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

int char_pos(char c, std::string_view text) {
  const std::size_t at = text.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

bool has_wildcards(std::string_view text) {
  return text.substr(0, 128).find_first_of("?*") != std::string_view::npos;
}

}  // namespace support
