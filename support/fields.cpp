#include "support/fields.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Kept out of line, as the longer paths below are, so that the one-delimiter case of a short
// text stays small where it is called for every log line.
[[gnu::noinline]] std::string_view nth_field_of_set(int n, std::string_view text,
                                                    std::string_view delimiters) {
  return nth_field(n, text, [delimiters](char c) { return is_delimiter(c, delimiters); });
}

[[gnu::noinline]] std::string_view nth_field_of_char(int n, std::string_view text, char d) {
  return nth_field(n, text, [d](char c) { return c == d; });
}

// split_fields a character at a time, in one pass.
[[gnu::noinline]] std::size_t split_fields_walk(std::string_view text, char delimiter,
                                                std::span<std::string_view> out) {
  std::size_t found = 0;
  std::size_t at = 0;
  while (found < out.size()) {
    while (at < text.size() && text[at] == delimiter) ++at;
    if (at == text.size()) break;
    const std::size_t start = at;
    while (at < text.size() && text[at] != delimiter) ++at;
    out[found++] = text.substr(start, at - start);
  }
  return found;
}

#if defined(__SSE2__)
// Sixteen characters of text from at (fewer at its end, the rest of the block zero).
__m128i block_at(const char* text, std::size_t at, std::size_t count) {
  if (count == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
  alignas(16) char tail[16] = {};
  for (std::size_t i = 0; i < count; ++i) tail[i] = text[at + i];
  return _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
}

// Bit i is set where text[i] is the delimiter, for the first 64 places; places at or past the end
// count as delimiters. A block that would run past the end is loaded so that it ends where the
// text ends instead: it covers places the block before it covered too, with the same bits, so
// the blocks are simply or-ed in at their own offsets. Nothing past the end is read and no branch
// depends on the data: the field lengths of log lines vary from line to line, and a
// mispredicted branch costs more than a split.
[[gnu::always_inline]] inline std::uint64_t delimiter_bits(const char* text, std::size_t size,
                                                           char delimiter) {
  const __m128i d = _mm_set1_epi8(delimiter);
  std::uint64_t bits = 0;
  if (size >= 16) {
    for (std::size_t at = 0; at < 64; at += 16) {
      const std::size_t from = std::min(at, size - 16);
      const auto block = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from)), d))));
      bits |= block << from;
    }
  } else {
    bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block_at(text, 0, size), d)));
  }
  if (size < 64) bits |= ~std::uint64_t{0} << size;
  return bits;
}

// The places where fields start (a non-delimiter after a delimiter or at the start) and where
// they end (a delimiter after a non-delimiter): the k-th field runs from the k-th start to the
// k-th end, 64 when it runs to the end of 64 places.
std::uint64_t field_starts(std::uint64_t delimiters) {
  return ~delimiters & ((delimiters << 1) | 1);
}
std::uint64_t field_ends(std::uint64_t delimiters) {
  return delimiters & ~((delimiters << 1) | 1);
}

// A text of at most 64 characters (every line of a transfer log) in one mask; a longer one is
// walked a character at a time.
constexpr std::size_t kMaskedText = 64;

std::string_view nth_field_of(int n, std::string_view text, char delimiter) {
  if (text.size() > kMaskedText) return nth_field_of_char(n, text, delimiter);
  const std::uint64_t delimiters = delimiter_bits(text.data(), text.size(), delimiter);
  std::uint64_t starts = field_starts(delimiters);
  std::uint64_t ends = field_ends(delimiters);
  for (int seen = 1; seen < n && starts != 0; ++seen) {
    starts &= starts - 1;
    ends &= ends - 1;
  }
  if (starts == 0) return {};
  const int start = std::countr_zero(starts);
  return {text.data() + start, static_cast<std::size_t>(std::countr_zero(ends) - start)};
}

std::size_t split_fields_of(std::string_view text, char delimiter,
                            std::span<std::string_view> out) {
  if (text.size() > kMaskedText) return split_fields_walk(text, delimiter, out);
  const std::uint64_t delimiters = delimiter_bits(text.data(), text.size(), delimiter);
  std::uint64_t starts = field_starts(delimiters);
  std::uint64_t ends = field_ends(delimiters);
  std::size_t found = 0;
  for (; found < out.size() && starts != 0; ++found) {
    const int start = std::countr_zero(starts);
    out[found] = {text.data() + start, static_cast<std::size_t>(std::countr_zero(ends) - start)};
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return found;
}
#endif

}  // namespace

std::size_t split_fields(std::string_view text, char delimiter, std::span<std::string_view> out) {
#if defined(__SSE2__)
  return split_fields_of(text, delimiter, out);
#else
  return split_fields_walk(text, delimiter, out);
#endif
}

std::string_view field_view(int n, std::string_view text, std::string_view delimiters) {
  if (n <= 0) return {};
  // The log's own case, one delimiter: the fields of a log line are split for every line a scan
  // reads.
  if (delimiters.size() == 1) {
#if defined(__SSE2__)
    return nth_field_of(n, text, delimiters[0]);
#else
    return nth_field_of_char(n, text, delimiters[0]);
#endif
  }
  return nth_field_of_set(n, text, delimiters);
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
  text = text.substr(0, std::min<std::size_t>(text.size(), 128));
#if defined(__SSE2__)
  const __m128i question = _mm_set1_epi8('?');
  const __m128i star = _mm_set1_epi8('*');
  for (std::size_t at = 0; at < text.size(); at += 16) {
    const __m128i v = block_at(text.data(), at, std::min<std::size_t>(16, text.size() - at));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, question), _mm_cmpeq_epi8(v, star));
    if (_mm_movemask_epi8(hits) != 0) return true;
  }
  return false;
#else
  for (const char c : text) {
    if (c == '?' || c == '*') return true;
  }
  return false;
#endif
}

}  // namespace support
