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

// A text of 16 to 64 characters (every line of a transfer log) is split in one mask; any other
// is walked a character at a time.
constexpr std::size_t kMaskedMin = 16;
constexpr std::size_t kMaskedMax = 64;

bool fits_mask(std::string_view text) {
  return text.size() >= kMaskedMin && text.size() <= kMaskedMax;
}

// Bits of the 16 places from at that hold the delimiter d (set in all 16 bytes).
std::uint64_t block_bits(const char* at, __m128i d) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, d)));
}

// Bit i is set where text[i] is the delimiter, for every place of a text that fits the mask; the
// places from its end to 64 count as delimiters. The block that would run past the end is loaded
// so that it ends where the text ends: it covers places the block before it covered too, with
// the same bits. Nothing past the end is read and no branch depends on the data: the field
// lengths of log lines vary from line to line, and a mispredicted branch costs more than a split.
std::uint64_t delimiter_bits(std::string_view text, __m128i d) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  const std::size_t size = text.size();
  const auto block = [text, d, size](std::size_t at) {
    const std::size_t from = std::min(at, size - 16);
    return block_bits(text.data() + from, d) << from;
  };
  return block(0) | block(16) | block(32) | block(48) | (kAll << (size - 1)) << 1;
}

// The first 48 places of a text of at least 48 characters, in three whole blocks from its start.
//
// A text is often read just after it was written in such blocks, as a line is by fast_read_line,
// and a load that spans two of those writes waits until both have reached the cache, holding up
// all that depends on it. The block that ends where the text ends spans two, but these three are
// loaded where they were written.
constexpr std::size_t kHead = 48;
constexpr std::uint64_t kHeadPlaces = (std::uint64_t{1} << kHead) - 1;

std::uint64_t head_bits(const char* text, __m128i d) {
  return block_bits(text, d) | block_bits(text + 16, d) << 16 | block_bits(text + 32, d) << 32;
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

// The lowest of starts once n - 1 are taken away.
std::uint64_t nth_start(std::uint64_t starts, int n) {
  while (--n > 0) starts &= starts - 1;
  return starts;
}

// Field n (from 1) of a text that fits the mask, from the delimiters of all its places.
std::string_view masked_field(int n, std::string_view text, char delimiter) {
  // 64 places hold at most 32 fields; the bound lets the count run without a test of its own.
  if (n > static_cast<int>(kMaskedMax / 2)) return {};
  const std::uint64_t delimiters = delimiter_bits(text, _mm_set1_epi8(delimiter));
  const std::uint64_t starts = nth_start(field_starts(delimiters), n);
  if (starts == 0) return {};
  const int start = std::countr_zero(starts);
  // The field runs to the next delimiter; the zeros shifted in stop the count at the 64th place.
  const int length = std::countr_one(~delimiters >> start);
  return {text.data() + start, static_cast<std::size_t>(length)};
}

std::size_t masked_split(std::string_view text, char delimiter, std::span<std::string_view> out) {
  const std::uint64_t delimiters = delimiter_bits(text, _mm_set1_epi8(delimiter));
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

// A field of a line of 48 to 64 characters, with one delimiter, found without the block that
// ends where the line ends (see head_bits): it starts in the first 48 places, and ends within
// the 16 from its start or else in the first 48. Those 16 are loaded only once the start is
// known, by when the writes of the line have reached the cache, so nothing waits for them; the
// same block is then the field's copy. The fields of a log line are such fields.
struct HeadField {
  const char* start = nullptr;  // none: field n is not such a field
  std::size_t length = 0;
  bool in_block = false;  // whether block holds the field
  __m128i block{};        // the 16 characters from start
};

HeadField head_field(int n, std::string_view text, std::string_view delimiters) {
  const std::size_t size = text.size();
  if (n < 1 || n > static_cast<int>(kMaskedMax / 2) || delimiters.size() != 1 || size < kHead ||
      size > kMaskedMax) {
    return {};
  }
  const __m128i d = _mm_set1_epi8(delimiters[0]);
  const std::uint64_t head = head_bits(text.data(), d);
  const std::uint64_t starts = nth_start(field_starts(head) & kHeadPlaces, n);
  if (starts == 0) return {};
  const auto start = static_cast<std::size_t>(std::countr_zero(starts));
  const char* const at = text.data() + start;
  if (start + 16 <= size) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, d)));
    if (ends != 0) return {at, static_cast<std::size_t>(std::countr_zero(ends)), true, block};
  }
  // A field of 16 characters or more, or one near the end of the line.
  const std::uint64_t after = head >> start;
  if (after == 0) return {};
  return {at, static_cast<std::size_t>(std::countr_zero(after))};
}

// The copy of a field its block holds: the block stored whole costs less than a copy of the
// field's length.
Str255 copy_of_block(const HeadField& field) {
  Str255 out;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()), field.block);
  out.set_size(field.length);
  return out;
}
#endif

[[gnu::noinline]] std::string_view walked_field(int n, std::string_view text,
                                                std::string_view delimiters) {
  if (n <= 0) return {};
  if (delimiters.size() == 1) return nth_field_of_char(n, text, delimiters[0]);
  return nth_field_of_set(n, text, delimiters);
}

// Field n of text when it is not a head field.
std::string_view other_field(int n, std::string_view text, std::string_view delimiters) {
#if defined(__SSE2__)
  if (n >= 1 && delimiters.size() == 1 && fits_mask(text)) {
    return masked_field(n, text, delimiters[0]);
  }
#endif
  return walked_field(n, text, delimiters);
}

// Kept out of line, as the walks are, so that get_field saves no registers for them.
[[gnu::noinline]] Str255 copy_of(std::string_view field) {
  return Str255(field);
}

[[gnu::noinline]] Str255 copy_of_other_field(int n, std::string_view text,
                                             std::string_view delimiters) {
  return copy_of(other_field(n, text, delimiters));
}

}  // namespace

std::size_t split_fields(std::string_view text, char delimiter, std::span<std::string_view> out) {
#if defined(__SSE2__)
  if (fits_mask(text)) return masked_split(text, delimiter, out);
#endif
  return split_fields_walk(text, delimiter, out);
}

std::string_view field_view(int n, std::string_view text, std::string_view delimiters) {
#if defined(__SSE2__)
  const HeadField field = head_field(n, text, delimiters);
  if (field.start != nullptr) return {field.start, field.length};
#endif
  return other_field(n, text, delimiters);
}

Str255 get_field(int n, std::string_view text, std::string_view delimiters) {
#if defined(__SSE2__)
  const HeadField field = head_field(n, text, delimiters);
  if (field.in_block) return copy_of_block(field);
  if (field.start != nullptr) return copy_of({field.start, field.length});
#endif
  return copy_of_other_field(n, text, delimiters);
}

#if defined(__SSE2__)
namespace {

// Where needle (of two characters or more, and text at least 15 longer) first stands in text:
// the places where its first and last characters both fit are found sixteen at a time, and only
// those are compared in full. A block that would reach past the end ends at the last place
// instead; the places it shares with the block before were found not to fit already. A text
// scan looks in every line of the log.
std::size_t find_by_blocks(std::string_view needle, std::string_view text) {
  const std::size_t n = needle.size();
  const std::size_t places = text.size() - n + 1;
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  for (std::size_t at = 0; at < places; at += 16) {
    const char* const from = text.data() + std::min(at, places - 16);
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 1));
    auto fits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
    for (; fits != 0; fits &= fits - 1) {
      const char* const place = from + std::countr_zero(fits);
      if (std::memcmp(place + 1, needle.data() + 1, n - 2) == 0) {
        return static_cast<std::size_t>(place - text.data());
      }
    }
  }
  return std::string_view::npos;
}

}  // namespace
#endif

int find_text(std::string_view needle, std::string_view text) {
  if (text.empty()) return 0;
  if (needle.empty()) return 1;
#if defined(__SSE2__)
  const std::size_t at = needle.size() >= 2 && text.size() >= needle.size() + 15
                             ? find_by_blocks(needle, text)
                             : text.find(needle);
#else
  const std::size_t at = text.find(needle);
#endif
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
