#include "platform/host/cp437_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/host/terminal_cp437.h"

namespace host {
namespace {

std::string encode(std::string_view cp437) {
  std::string out(cp437.size() * kMaxUtf8PerCp437, '\0');
  const std::size_t n =
      encode_utf8(std::span(reinterpret_cast<const std::uint8_t*>(cp437.data()), cp437.size()),
                  reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(n);
  return out;
}

// What a UTF-8 terminal's bytes arrive as.
std::string decode(std::string_view utf8) {
  Utf8Decoder d;
  std::string out;
  for (const char c : utf8) {
    char32_t ch = 0;
    if (!d.take(static_cast<std::uint8_t>(c), ch)) continue;
    if (const std::optional<std::uint8_t> b = cp437_of_typed(ch)) out += static_cast<char>(*b);
  }
  return out;
}

struct Case {
  std::string_view cp437;
  std::string_view utf8;
};

TEST(Cp437Utf8, OutputIsUnicodeWithControlsKept) {
  const Case cases[] = {
      {"\xCD", "\xE2\x95\x90"},                  // ═ the rule of the lists
      {"\xC9\xBB\xC8\xBC", "╔╗╚╝"},              // double corners
      {"\xB0\xB1\xB2\xDB", "░▒▓█"},              // shades and block
      {"\x82\x90\x81\xE1", "éÉüß"},              // letters
      {"\x9C\x9E\xF8\xFB\xE3", "£₧°√π"},         // signs
      {"\xFF", "\xC2\xA0"},                      // no-break space
      {"Plain text 123 ~", "Plain text 123 ~"},  // ASCII as it is
      {"\r\n\a\b\t\f", "\r\n\a\b\t\f"},          // controls as they are
      {std::string_view("\0\x01\x1F\x7F", 4), std::string_view("\0\x01\x1F\x7F", 4)},
      {"\x1b[1;33mHi\x1b[0m", "\x1b[1;33mHi\x1b[0m"},  // escape sequences untouched
  };
  for (const Case& c : cases) EXPECT_EQ(encode(c.cp437), c.utf8) << c.utf8;
}

TEST(Cp437Utf8, EveryPcCharacterComesBackAsItWent) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = encode(one);
    EXPECT_EQ(decode(utf8), one) << b;
    EXPECT_EQ(utf8.size(), utf8_form(static_cast<std::uint8_t>(b)).size) << b;
    if (b >= 0x80) {
      EXPECT_NE(utf8, one) << b;
      EXPECT_EQ(static_cast<unsigned char>(utf8[0]) & 0xC0, 0xC0) << b;  // a lead byte
    }
  }
}

TEST(Cp437Utf8, TypedCharactersArriveAsTheirPcForm) {
  const Case cases[] = {
      // The same character.
      {"\x82", "é"},
      {"\x90", "É"},
      {"\xA4\xA5", "ñÑ"},
      {"\x84\x8F\x98", "äÅÿ"},
      {"\xE1\x9C", "ß£"},
      // The letter without the accent the PC set lacks.
      {"o", "õ"},
      {"o", "ő"},
      {"l", "ł"},
      {"A", "Ã"},
      {"O", "Ø"},
      {"SsTt", "ȘșȚț"},
      {"Zaz\xA2lc", "Zażółć"},  // ó is a PC letter, the others are not
      {"L\xA2"
       "dz",
       "Łódź"},
      // Nothing for what has no PC form and is no letter of one.
      {"", "€"},
      {"", "œ"},
      {"", "😀"},
      {"", "‘’“”"},
      // Nor for the pictures the PC screen shows for controls: they are not those controls.
      {"", "☺♥⌂"},
      // ASCII and the controls keys send stay as they are.
      {"dir *.zip\r", "dir *.zip\r"},
      {"\x1b[A\x7f\b\x03", "\x1b[A\x7f\b\x03"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.utf8), c.cp437) << c.utf8;
}

TEST(Cp437Utf8, MalformedInputIsDropped) {
  const Case cases[] = {
      {"ab",
       "a\x80\xBF"
       "b"},  // continuation bytes without a start
      {"x",
       "\xC0\xAF"
       "x"},  // overlong '/'
      {"x",
       "\xC1\xBF"
       "x"},  // overlong
      {"x",
       "\xE0\x80\xAF"
       "x"},  // overlong, three bytes
      {"x",
       "\xF0\x80\x80\xAF"
       "x"},  // overlong, four bytes
      {"x",
       "\xED\xA0\x80"
       "x"},  // a surrogate
      {"x",
       "\xF4\x90\x80\x80"
       "x"},  // past U+10FFFF
      {"x",
       "\xF5\x80\x80\x80"
       "x"},  // no such lead byte
      {"x",
       "\xFE\xFF"
       "x"},  // never in UTF-8
      // A sequence cut short: the byte that cuts it is taken afresh.
      {"A",
       "\xC3"
       "A"},
      {"x\x82",
       "\xE2\x95"
       "x\xC3\xA9"},
      {"\x82", "\xF0\x9F\xC3\xA9"},
      {"\x1b[B", "\xE2\x1b[B"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace host
