#include "support/kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace support {

namespace {

constexpr char kCtrlZ = 26;

#if defined(__SSE2__)
__m128i load_16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

unsigned bits_of(__m128i places) {
  return static_cast<unsigned>(_mm_movemask_epi8(places));
}
#endif

}  // namespace

// ---- Field n at one delimiter -------------------------------------------------------------------

// Out of line: the SSE2 version falls back to it, and saves no registers for it in its usual
// case.
[[gnu::noinline]] std::string_view char_field_plain(int n, std::string_view text, char delimiter) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (int seen = 0; n >= 1;) {
    while (p != end && *p == delimiter) ++p;
    if (p == end) break;
    const char* const start = p;
    while (p != end && *p != delimiter) ++p;
    if (++seen == n) return {start, static_cast<std::size_t>(p - start)};
  }
  return {};
}

FieldPair char_field_pair_plain(int n, int m, std::string_view text, char delimiter) {
  return {char_field_plain(n, text, delimiter), char_field_plain(m, text, delimiter)};
}

#if defined(__SSE2__)
namespace {

// A line of 48 to 64 characters, every line of a transfer log, has its fields found in its
// first 48 places, loaded in three whole blocks from its start.
//
// A line is read just after fast_read_line wrote it in such blocks, and a load that spans two
// of those writes waits until both have reached the cache, holding up all that depends on it.
// These three are loaded where they were written; the 16 characters from the field's start are
// loaded only once the start is known, by when the writes have reached the cache.
constexpr std::size_t kHead = 48;
constexpr std::size_t kLineMax = 64;
constexpr std::uint64_t kHeadPlaces = (std::uint64_t{1} << kHead) - 1;

// Bits of the 16 places from at that hold the delimiter d (set in all 16 bytes).
std::uint64_t delimiter_bits(const char* at, __m128i d) {
  return bits_of(_mm_cmpeq_epi8(load_16(at), d));
}

// The places where fields start: a non-delimiter after a delimiter or at the start.
std::uint64_t field_starts(std::uint64_t delimiters) {
  return ~delimiters & ((delimiters << 1) | 1);
}

// The lowest of starts once n - 1 are taken away.
std::uint64_t nth_start(std::uint64_t starts, int n) {
  while (--n > 0) starts &= starts - 1;
  return starts;
}

// A line of log size whose fields are looked for in its first 48 places.
bool has_head(int n, std::size_t size) {
  // 48 places hold at most 24 fields.
  return n >= 1 && n <= static_cast<int>(kHead / 2) && size >= kHead && size <= kLineMax;
}

// The delimiters of a line's first 48 places.
std::uint64_t head_delimiters(const char* line, __m128i d) {
  return delimiter_bits(line, d) | delimiter_bits(line + 16, d) << 16 |
         delimiter_bits(line + 32, d) << 32;
}

// The field that starts at the lowest of starts (none: no text at all, a null view), or a null
// view when its end is not found in the first 48 places either.
[[gnu::always_inline]] inline std::string_view head_field_at(std::string_view text,
                                                             std::uint64_t head,
                                                             std::uint64_t starts, __m128i d) {
  if (starts == 0) return {};
  const auto start = static_cast<std::size_t>(std::countr_zero(starts));
  const char* const at = text.data() + start;
  // The field ends within the 16 places from its start, or else in the first 48.
  if (start + 16 <= text.size()) {
    const std::uint64_t ends = delimiter_bits(at, d);
    if (ends != 0) return {at, static_cast<std::size_t>(std::countr_zero(ends))};
  }
  const std::uint64_t after = head >> start;
  if (after == 0) return {};
  return {at, static_cast<std::size_t>(std::countr_zero(after))};
}

// Field n of a line of log size, or no text at all (a null view) when it is not found in the
// first 48 places.
std::string_view head_field(int n, std::string_view text, char delimiter) {
  if (!has_head(n, text.size())) return {};
  const __m128i d = _mm_set1_epi8(delimiter);
  const std::uint64_t head = head_delimiters(text.data(), d);
  return head_field_at(text, head, nth_start(field_starts(head) & kHeadPlaces, n), d);
}

// Field n of a text of at least 16 characters, looked at sixteen places at a time from its
// start. The last block ends at the text's end; the places it shares with the block before are
// dropped.
std::string_view block_field(int n, std::string_view text, char delimiter) {
  const std::size_t size = text.size();
  const __m128i d = _mm_set1_epi8(delimiter);
  const char* const line = text.data();
  const char* start = nullptr;
  std::uint64_t after_delimiter = 1;  // the start counts as following a delimiter
  for (std::size_t at = 0; at < size; at += 16) {
    const std::size_t from = std::min(at, size - 16);
    const std::size_t count = std::min<std::size_t>(16, size - at);
    const std::uint64_t places = (std::uint64_t{1} << count) - 1;
    const std::uint64_t delimiters = (delimiter_bits(line + from, d) >> (at - from)) & places;
    if (start != nullptr) {
      if (delimiters != 0) {
        return {start, static_cast<std::size_t>(line + at + std::countr_zero(delimiters) - start)};
      }
      continue;
    }
    std::uint64_t starts = ~delimiters & ((delimiters << 1) | after_delimiter) & places;
    // Each start but the one wanted is taken away; n is left counting the starts still to come.
    for (; n > 1 && starts != 0; --n) starts &= starts - 1;
    if (starts == 0) {
      after_delimiter = (delimiters >> (count - 1)) & 1;
      continue;
    }
    const int place = std::countr_zero(starts);
    start = line + at + place;
    const std::uint64_t ends = delimiters >> place;
    if (ends != 0) return {start, static_cast<std::size_t>(std::countr_zero(ends))};
  }
  if (start == nullptr) return {};
  return {start, static_cast<std::size_t>(line + size - start)};
}

}  // namespace

// Buys scan_vs_grep and user_scan_vs_grep (and some of text_scan_vs_grep): the matchers take
// the date and name of every line of the log this way. Lines of other lengths, such as the
// 80-character pieces of a stretch without line ends, go sixteen places at a time.
std::string_view char_field_sse2(int n, std::string_view text, char delimiter) {
  const std::string_view field = head_field(n, text, delimiter);
  if (field.data() != nullptr) return field;
  if (n < 1 || text.size() < 16) return char_field_plain(n, text, delimiter);
  return block_field(n, text, delimiter);
}

// Buys scan_vs_grep: the file matcher takes a log line's date and name, fields 3 and 5, from
// one look at its first 48 places.
FieldPair char_field_pair_sse2(int n, int m, std::string_view text, char delimiter) {
  if (n >= 1 && n < m && has_head(m, text.size())) {
    const __m128i d = _mm_set1_epi8(delimiter);
    const std::uint64_t head = head_delimiters(text.data(), d);
    const std::uint64_t from_n = nth_start(field_starts(head) & kHeadPlaces, n);
    const FieldPair found = {head_field_at(text, head, from_n, d),
                             head_field_at(text, head, nth_start(from_n, m - n + 1), d)};
    if (found.first.data() != nullptr && found.second.data() != nullptr) return found;
  }
  // Elsewhere (the 80-character pieces of a stretch without line ends) the second is looked for
  // only past the first: what follows a field starts with a delimiter, so field m of the text is
  // field m - n of what follows field n.
  const std::string_view first = char_field_sse2(n, text, delimiter);
  if (first.empty() || m <= n) return {first, char_field_sse2(m, text, delimiter)};
  const auto end = static_cast<std::size_t>(first.data() + first.size() - text.data());
  return {first, char_field_sse2(m - n, text.substr(end), delimiter)};
}
#endif

// ---- Text search --------------------------------------------------------------------------------

std::size_t text_find_plain(std::string_view needle, std::string_view text) {
  return text.find(needle);
}

#if defined(__SSE2__)
namespace {

// The first of the places from `from` marked in fits where needle stands in full, as a position
// in text; npos when none. Out of line: the search loop then keeps its values in registers
// (a quarter fewer instructions for the Z scan's search of every line).
[[gnu::noinline]] std::size_t first_fit(std::string_view needle, std::string_view text,
                                        const char* from, unsigned fits) {
  for (; fits != 0; fits &= fits - 1) {
    const char* const place = from + std::countr_zero(fits);
    if (std::memcmp(place + 1, needle.data() + 1, needle.size() - 2) == 0) {
      return static_cast<std::size_t>(place - text.data());
    }
  }
  return std::string_view::npos;
}

}  // namespace

// Buys text_scan_vs_grep: a text scan looks for the text in every line of the log.
//
// The places where needle's first and last characters both fit are found sixteen at a time,
// and only those are compared in full. A block that would reach past the end ends at the last
// place instead; the places it shares with the block before were found not to fit already.
std::size_t text_find_sse2(std::string_view needle, std::string_view text) {
  const std::size_t n = needle.size();
  if (n < 2 || text.size() < n + 15) return text_find_plain(needle, text);
  const std::size_t places = text.size() - n + 1;
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  for (std::size_t at = 0; at < places; at += 16) {
    const char* const from = text.data() + std::min(at, places - 16);
    const __m128i starts = _mm_cmpeq_epi8(load_16(from), first);
    const __m128i ends = _mm_cmpeq_epi8(load_16(from + n - 1), last);
    const unsigned fits = bits_of(_mm_and_si128(starts, ends));
    if (fits != 0) [[unlikely]] {
      const std::size_t found = first_fit(needle, text, from, fits);
      if (found != std::string_view::npos) return found;
    }
  }
  return std::string_view::npos;
}
#endif

// ---- Line ends ----------------------------------------------------------------------------------

namespace {

std::uint64_t copy_line_ends_plain(const char* from, char* to, std::size_t count) {
  std::uint64_t ends = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = from[i];
    to[i] = c;
    if (c == '\n' || c == '\r' || c == kCtrlZ) ends |= std::uint64_t{1} << i;
  }
  return ends;
}

}  // namespace

std::uint64_t copy_64_line_ends_plain(const char* from, char* to) {
  return copy_line_ends_plain(from, to, 64);
}

std::uint32_t copy_16_line_ends_plain(const char* from, char* to) {
  return static_cast<std::uint32_t>(copy_line_ends_plain(from, to, 16));
}

#if defined(__SSE2__)
// Buys read_vs_memchr, and every scan's figure with it: a log line is read in this one step.
//
// Each block is loaded once and stored from its register, wherever `to` is. LF (0x0A) and Ctrl-Z
// (0x1A) differ only in the bit 0x10, so one comparison finds both.
namespace {

unsigned copy_block_line_ends(const char* from, char* to) {
  const __m128i v = load_16(from);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
  const __m128i lf_or_ctrl_z =
      _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x10)), _mm_set1_epi8(kCtrlZ));
  const __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
  return bits_of(_mm_or_si128(lf_or_ctrl_z, cr));
}

}  // namespace

std::uint64_t copy_64_line_ends_sse2(const char* from, char* to) {
  const auto block = [from, to](std::size_t at) {
    return static_cast<std::uint64_t>(copy_block_line_ends(from + at, to + at)) << at;
  };
  return block(0) | block(16) | block(32) | block(48);
}

// A line longer than 64 characters goes on in these steps.
std::uint32_t copy_16_line_ends_sse2(const char* from, char* to) {
  return copy_block_line_ends(from, to);
}
#endif

}  // namespace support
