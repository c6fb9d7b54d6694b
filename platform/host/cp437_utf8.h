// CP437 on a line to a UTF-8 terminal, and the terminal's UTF-8 back to CP437. On a line the
// bytes 0-31 and 127 are controls and escape sequences, not the PC screen's small pictures, so
// they pass as they are, as ASCII does; 128-255 become their Unicode characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace host {

// The longest UTF-8 form of a CP437 byte: every one of them is in the Basic Multilingual Plane.
inline constexpr std::size_t kMaxUtf8PerCp437 = 3;

struct Utf8Form {
  std::uint8_t size = 1;
  std::array<std::uint8_t, kMaxUtf8PerCp437> bytes{};
};

const Utf8Form& utf8_form(std::uint8_t cp437);

// Writes the UTF-8 of in to out, which has room for kMaxUtf8PerCp437 bytes per input byte;
// the number of bytes written.
std::size_t encode_utf8(std::span<const std::uint8_t> in, std::uint8_t* out);

// The CP437 byte for a character typed at a UTF-8 terminal: the same character, else the
// letter without its accent when the PC set lacks the accented one (õ, ő, ł, Ã), else nothing.
// ASCII, controls included, stays as it is; a character whose PC form is a control's picture
// (☺, ⌂) is not taken for that control.
std::optional<std::uint8_t> cp437_of_typed(char32_t ch);

// UTF-8 taken in byte by byte, holding only the state of the character under way. Malformed
// bytes (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, a sequence cut
// short) are dropped; the byte that cuts a sequence short starts afresh.
class Utf8Decoder {
 public:
  // True with ch set when b completes a character.
  bool take(std::uint8_t b, char32_t& ch);

 private:
  void start(std::uint8_t b);

  char32_t partial_ = 0;
  std::uint8_t needed_ = 0;  // continuation bytes still to come
  std::uint8_t low_ = 0x80;  // the range the next continuation byte must be in
  std::uint8_t high_ = 0xBF;
};

}  // namespace host
