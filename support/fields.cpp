/*
 * Finds delimited fields, substrings and single characters in a text. field_view and
 * field_view_pair hand a single delimiter to the kernels and any other set, the empty one
 * included, to field_of_set; get_field copies what field_view finds. The views point into the
 * caller's text, so that text must outlive them.
 */
#include "support/fields.h"

#include <algorithm>

#include "support/kernels.h"

namespace support {

namespace {

// A plain loop: the sets hold one or two characters, where a library search per character costs
// more than the whole line read.
bool is_delimiter(char c, std::string_view delimiters) {
  for (char d : delimiters) {
    if (d == c) return true;
  }
  return false;
}

// Kept out of line, so that the one-delimiter case stays small where it is called for every log
// line.
[[gnu::noinline]] std::string_view field_of_set(int n, std::string_view text,
                                                std::string_view delimiters) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // With n below 1 the loop is never entered and the result is empty. For n = 2 in "a;;,;b" with
  // ",;", the first pass counts "a", the second skips ";;,;" and returns "b".
  for (int seen = 0; n >= 1;) {
    while (p != end && is_delimiter(*p, delimiters)) ++p;
    if (p == end) break;
    const char* const start = p;
    while (p != end && !is_delimiter(*p, delimiters)) ++p;
    if (++seen == n) return {start, static_cast<std::size_t>(p - start)};
  }
  return {};
}

}  // namespace

std::size_t split_fields(std::string_view text, char delimiter, std::span<std::string_view> out) {
  std::size_t found = 0;
  std::size_t at = 0;
  while (found < out.size()) {
    while (at < text.size() && text[at] == delimiter) ++at;
    // A closing run of delimiters makes no field: ",,a," gives 1. Entries of out from the returned
    // count on are left as they were.
    if (at == text.size()) break;
    const std::size_t start = at;
    while (at < text.size() && text[at] != delimiter) ++at;
    out[found++] = text.substr(start, at - start);
  }
  return found;
}

std::string_view field_view(int n, std::string_view text, std::string_view delimiters) {
  if (delimiters.size() == 1) return char_field(n, text, delimiters[0]);
  return field_of_set(n, text, delimiters);
}

FieldPair field_view_pair(int n, int m, std::string_view text, std::string_view delimiters) {
  if (delimiters.size() == 1) return char_field_pair(n, m, text, delimiters[0]);
  return {field_of_set(n, text, delimiters), field_of_set(m, text, delimiters)};
}

Str255 get_field(int n, std::string_view text, std::string_view delimiters) {
  return Str255(field_view(n, text, delimiters));
}

int find_text(std::string_view needle, std::string_view text) {
  // Tested before the needle, so an empty needle in an empty text gives 0, not 1.
  if (text.empty()) return 0;
  if (needle.empty()) return 1;
  const std::size_t at = text_find(needle, text);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

int char_pos(char c, std::string_view text) {
  const std::size_t at = text.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

bool has_wildcards(std::string_view text) {
  // A '*' at index 127 is still seen, one at index 128 is not.
  text = text.substr(0, std::min<std::size_t>(text.size(), 128));
  for (const char c : text) {
    if (c == '?' || c == '*') return true;
  }
  return false;
}

}  // namespace support
