// The loops a log scan runs for every line, each in two versions side by side: a plain one that
// is the meaning, and one that works sixteen characters at a time with SSE2. Callers use the
// name without a suffix, which is the SSE2 version where the machine has it and the plain one
// elsewhere; the two give the same answer for every input and read nothing outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace support {

// Field n (from 1) of text at the one delimiter: runs of it count as one, nothing is trimmed.
// A view inside text; empty when text has no field n or n < 1.
std::string_view char_field_plain(int n, std::string_view text, char delimiter);
#if defined(__SSE2__)
std::string_view char_field_sse2(int n, std::string_view text, char delimiter);
#endif

// Fields n and m of text at the one delimiter, n < m: what char_field gives for each, found
// together where a log line has both in its first places.
struct FieldPair {
  std::string_view first;
  std::string_view second;
};
FieldPair char_field_pair_plain(int n, int m, std::string_view text, char delimiter);
#if defined(__SSE2__)
FieldPair char_field_pair_sse2(int n, int m, std::string_view text, char delimiter);
#endif

// Where needle first stands in text, as text.find(needle) has it (npos when it does not).
std::size_t text_find_plain(std::string_view needle, std::string_view text);
#if defined(__SSE2__)
std::size_t text_find_sse2(std::string_view needle, std::string_view text);
#endif

// Copies the 64 characters from `from` to 64 others at `to`; bit i of the result is set where
// from[i] is LF, CR or Ctrl-Z, the characters that end a line of a text file or its text.
std::uint64_t copy_64_line_ends_plain(const char* from, char* to);
#if defined(__SSE2__)
std::uint64_t copy_64_line_ends_sse2(const char* from, char* to);
#endif

// The same for 16 characters.
std::uint32_t copy_16_line_ends_plain(const char* from, char* to);
#if defined(__SSE2__)
std::uint32_t copy_16_line_ends_sse2(const char* from, char* to);
#endif

#if defined(__SSE2__)
inline std::string_view char_field(int n, std::string_view text, char delimiter) {
  return char_field_sse2(n, text, delimiter);
}
inline FieldPair char_field_pair(int n, int m, std::string_view text, char delimiter) {
  return char_field_pair_sse2(n, m, text, delimiter);
}
inline std::size_t text_find(std::string_view needle, std::string_view text) {
  return text_find_sse2(needle, text);
}
inline std::uint64_t copy_64_line_ends(const char* from, char* to) {
  return copy_64_line_ends_sse2(from, to);
}
inline std::uint32_t copy_16_line_ends(const char* from, char* to) {
  return copy_16_line_ends_sse2(from, to);
}
#else
inline std::string_view char_field(int n, std::string_view text, char delimiter) {
  return char_field_plain(n, text, delimiter);
}
inline FieldPair char_field_pair(int n, int m, std::string_view text, char delimiter) {
  return char_field_pair_plain(n, m, text, delimiter);
}
inline std::size_t text_find(std::string_view needle, std::string_view text) {
  return text_find_plain(needle, text);
}
inline std::uint64_t copy_64_line_ends(const char* from, char* to) {
  return copy_64_line_ends_plain(from, to);
}
inline std::uint32_t copy_16_line_ends(const char* from, char* to) {
  return copy_16_line_ends_plain(from, to);
}
#endif

}  // namespace support
