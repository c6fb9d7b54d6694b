/*
 * Converts between the PC character set and UTF-8 in both directions. Output goes through a table
 * of ready-made byte forms, one for each PC character. Typed input takes the other way:
 * Utf8Decoder gathers bytes into a code point, and cp437_of_typed() finds the PC character for it.
 * The decoder keeps its state between calls, so a character may arrive in pieces.
 */
#include "platform/host/cp437_utf8.h"

#include <string_view>

#include "platform/host/terminal_cp437.h"

namespace host {

namespace {

std::array<Utf8Form, 256> make_forms() {
  std::array<Utf8Form, 256> forms{};
  for (std::size_t b = 0; b < forms.size(); ++b) {
    Utf8Form& f = forms[b];
    if (b < 0x80) {
      f.bytes[0] = static_cast<std::uint8_t>(b);
      continue;
    }
    const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(b));
    // Below U+0800 two bytes are enough: U+00E9 becomes C3 A9. Above it three are needed: U+2554
    // becomes E2 95 94.
    if (u < 0x800) {
      f.size = 2;
      f.bytes = {static_cast<std::uint8_t>(0xC0 | (u >> 6)),
                 static_cast<std::uint8_t>(0x80 | (u & 0x3F)), 0};
    } else {
      f.size = 3;
      f.bytes = {static_cast<std::uint8_t>(0xE0 | (u >> 12)),
                 static_cast<std::uint8_t>(0x80 | ((u >> 6) & 0x3F)),
                 static_cast<std::uint8_t>(0x80 | (u & 0x3F))};
    }
  }
  return forms;
}

// The table is built at the first call and shared by all later ones.
const std::array<Utf8Form, 256>& forms() {
  static const std::array<Utf8Form, 256> table = make_forms();
  return table;
}

// Latin letters the PC set has no accented form of, by the plain letter they are read as.
struct PlainLetter {
  char letter;
  std::u32string_view accented;
};
constexpr PlainLetter kPlainLetters[] = {
    {'A', U"ÀÁÂÃĀĂĄ"},   {'a', U"ãāăą"},     {'C', U"ĆĈĊČ"},      {'c', U"ćĉċč"},  {'D', U"ÐĎĐ"},
    {'d', U"ðďđ"},       {'E', U"ÈÊËĒĔĖĘĚ"}, {'e', U"ēĕėęě"},     {'G', U"ĜĞĠĢ"},  {'g', U"ĝğġģ"},
    {'H', U"ĤĦ"},        {'h', U"ĥħ"},       {'I', U"ÌÍÎÏĨĪĬĮİ"}, {'i', U"ĩīĭįı"}, {'J', U"Ĵ"},
    {'j', U"ĵ"},         {'K', U"Ķ"},        {'k', U"ķĸ"},        {'L', U"ĹĻĽĿŁ"}, {'l', U"ĺļľŀł"},
    {'N', U"ŃŅŇŊ"},      {'n', U"ńņňŉŋ"},    {'O', U"ÒÓÔÕØŌŎŐ"},  {'o', U"õøōŏő"}, {'R', U"ŔŖŘ"},
    {'r', U"ŕŗř"},       {'S', U"ŚŜŞŠȘ"},    {'s', U"śŝşšșſ"},    {'T', U"ŢŤŦȚ"},  {'t', U"ţťŧț"},
    {'U', U"ÙÚÛŨŪŬŮŰŲ"}, {'u', U"ũūŭůűų"},   {'W', U"Ŵ"},         {'w', U"ŵ"},     {'Y', U"ÝŶŸ"},
    {'y', U"ýŷ"},        {'Z', U"ŹŻŽ"},      {'z', U"źżž"},
};

}  // namespace

const Utf8Form& utf8_form(std::uint8_t cp437) {
  return forms()[cp437];
}

// The caller must provide three bytes of room for each input byte. The result counts only the
// bytes that belong to the text; no terminator is added.
std::size_t encode_utf8(std::span<const std::uint8_t> in, std::uint8_t* out) {
  const std::array<Utf8Form, 256>& t = forms();
  std::uint8_t* const start = out;
  for (const std::uint8_t b : in) {
    if (b < 0x80) {
      *out++ = b;
      continue;
    }
    // All three bytes are copied whatever the size: out has the room, and it saves a branch.
    const Utf8Form& f = t[b];
    out[0] = f.bytes[0];
    out[1] = f.bytes[1];
    out[2] = f.bytes[2];
    out += f.size;
  }
  return static_cast<std::size_t>(out - start);
}

std::optional<std::uint8_t> cp437_of_typed(char32_t ch) {
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  // A match below 0x80 is not accepted, so a character from outside ASCII cannot turn into a
  // control code here.
  if (const std::optional<std::uint8_t> b = unicode_to_cp437(ch); b && *b >= 0x80) return b;
  for (const PlainLetter& p : kPlainLetters) {
    // The first row holding the character wins: U+010D is found in the row of c and read as that
    // letter.
    if (p.accented.find(ch) != std::u32string_view::npos) {
      return static_cast<std::uint8_t>(p.letter);
    }
  }
  return std::nullopt;
}

// Returns true only when ch holds a complete character. For C3 A9 the first byte leaves 3 in
// partial_, and the second makes (3 << 6) | 0x29, which is U+00E9.
bool Utf8Decoder::take(std::uint8_t b, char32_t& ch) {
  if (needed_ > 0) {
    if (b >= low_ && b <= high_) {
      partial_ = (partial_ << 6) | (b & 0x3Fu);
      // The narrower limits set by start() hold for the second byte only; later ones may be
      // anything from 80 to BF.
      low_ = 0x80;
      high_ = 0xBF;
      if (--needed_ > 0) return false;
      ch = partial_;
      return true;
    }
    // The byte that broke the sequence is not lost but looked at afresh below: E2 followed by 41
    // still gives the letter A.
    needed_ = 0;  // cut short: what came of it is dropped
  }
  if (b < 0x80) {
    ch = b;
    return true;
  }
  start(b);
  return false;
}

// Called with needed_ at 0, so a byte that fits no branch leaves the decoder waiting for a new
// start.
void Utf8Decoder::start(std::uint8_t b) {
  low_ = 0x80;
  high_ = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    needed_ = 1;
    partial_ = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    needed_ = 2;
    partial_ = b & 0x0Fu;
    if (b == 0xE0) low_ = 0xA0;   // below: overlong
    if (b == 0xED) high_ = 0x9F;  // above: surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    needed_ = 3;
    partial_ = b & 0x07u;
    if (b == 0xF0) low_ = 0x90;   // below: overlong
    if (b == 0xF4) high_ = 0x8F;  // above: past U+10FFFF
  }
  // Anything else (a continuation byte with no start, C0, C1, F5-FF) is dropped.
}

}  // namespace host
