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

// The field walk for any set of delimiters; is_delim tells a delimiter from a field character.
template <typename IsDelimiter>
std::string_view nth_field(int n, std::string_view text, IsDelimiter is_delim) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (int seen = 0;;) {
    while (p != end && is_delim(*p)) ++p;
    if (p == end) return {};
    const char* const start = p;
    while (p != end && !is_delim(*p)) ++p;
    if (++seen == n) return {start, static_cast<std::size_t>(p - start)};
  }
}

}  // namespace

std::string_view field_view(int n, std::string_view text, std::string_view delimiters) {
  if (n <= 0) return {};
  // The log's own case, one delimiter, gets a comparison the compiler can keep in a register.
  if (delimiters.size() == 1) {
    const char d = delimiters[0];
    return nth_field(n, text, [d](char c) { return c == d; });
  }
  return nth_field(n, text, [delimiters](char c) { return is_delimiter(c, delimiters); });
}

Str255 get_field(int n, std::string_view text, std::string_view delimiters) {
  return Str255(field_view(n, text, delimiters));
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
  for (const char c : text.substr(0, 128)) {
    if (c == '?' || c == '*') return true;
  }
  return false;
}

}  // namespace support
