#include "platform/host/terminal_cp437.h"

#include <array>
#include <utility>

namespace host {

namespace {

// Bytes 0-31 and 127-255; 32-126 are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 129> kHigh = {
    0x2302,  // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Bytes drawn from the terminal's alternate character set, by the letter curses knows each by
// (ACS_HLINE is 'q'). Double lines are drawn single, half blocks whole.
constexpr std::pair<std::uint8_t, char> kAlternate[] = {
    {0x04, '`'},  // ♦ ACS_DIAMOND
    {0x07, '~'},  // • ACS_BULLET
    {0x10, '+'},  // ► ACS_RARROW
    {0x11, ','},  // ◄ ACS_LARROW
    {0x18, '-'},  // ↑ ACS_UARROW
    {0x19, '.'},  // ↓ ACS_DARROW
    {0x1A, '+'},  // → ACS_RARROW
    {0x1B, ','},  // ← ACS_LARROW
    {0x1C, 'm'},  // ∟ ACS_LLCORNER
    {0x1E, '-'},  // ▲ ACS_UARROW
    {0x1F, '.'},  // ▼ ACS_DARROW
    {0x9C, '}'},  // £ ACS_STERLING
    {0xB0, 'h'},  // ░ ACS_BOARD
    {0xB1, 'a'},  // ▒ ACS_CKBOARD
    {0xB2, 'a'},  // ▓ ACS_CKBOARD
    {0xB3, 'x'},  // │ ACS_VLINE
    {0xB4, 'u'},  // ┤ ACS_RTEE
    {0xB5, 'u'},  // ╡ ACS_RTEE
    {0xB6, 'u'},  // ╢ ACS_RTEE
    {0xB7, 'k'},  // ╖ ACS_URCORNER
    {0xB8, 'k'},  // ╕ ACS_URCORNER
    {0xB9, 'u'},  // ╣ ACS_RTEE
    {0xBA, 'x'},  // ║ ACS_VLINE
    {0xBB, 'k'},  // ╗ ACS_URCORNER
    {0xBC, 'j'},  // ╝ ACS_LRCORNER
    {0xBD, 'j'},  // ╜ ACS_LRCORNER
    {0xBE, 'j'},  // ╛ ACS_LRCORNER
    {0xBF, 'k'},  // ┐ ACS_URCORNER
    {0xC0, 'm'},  // └ ACS_LLCORNER
    {0xC1, 'v'},  // ┴ ACS_BTEE
    {0xC2, 'w'},  // ┬ ACS_TTEE
    {0xC3, 't'},  // ├ ACS_LTEE
    {0xC4, 'q'},  // ─ ACS_HLINE
    {0xC5, 'n'},  // ┼ ACS_PLUS
    {0xC6, 't'},  // ╞ ACS_LTEE
    {0xC7, 't'},  // ╟ ACS_LTEE
    {0xC8, 'm'},  // ╚ ACS_LLCORNER
    {0xC9, 'l'},  // ╔ ACS_ULCORNER
    {0xCA, 'v'},  // ╩ ACS_BTEE
    {0xCB, 'w'},  // ╦ ACS_TTEE
    {0xCC, 't'},  // ╠ ACS_LTEE
    {0xCD, 'q'},  // ═ ACS_HLINE
    {0xCE, 'n'},  // ╬ ACS_PLUS
    {0xCF, 'v'},  // ╧ ACS_BTEE
    {0xD0, 'v'},  // ╨ ACS_BTEE
    {0xD1, 'w'},  // ╤ ACS_TTEE
    {0xD2, 'w'},  // ╥ ACS_TTEE
    {0xD3, 'm'},  // ╙ ACS_LLCORNER
    {0xD4, 'm'},  // ╘ ACS_LLCORNER
    {0xD5, 'l'},  // ╒ ACS_ULCORNER
    {0xD6, 'l'},  // ╓ ACS_ULCORNER
    {0xD7, 'n'},  // ╫ ACS_PLUS
    {0xD8, 'n'},  // ╪ ACS_PLUS
    {0xD9, 'j'},  // ┘ ACS_LRCORNER
    {0xDA, 'l'},  // ┌ ACS_ULCORNER
    {0xDB, '0'},  // █ ACS_BLOCK
    {0xDC, '0'},  // ▄ ACS_BLOCK
    {0xDD, '0'},  // ▌ ACS_BLOCK
    {0xDE, '0'},  // ▐ ACS_BLOCK
    {0xDF, '0'},  // ▀ ACS_BLOCK
    {0xE3, '{'},  // π ACS_PI
    {0xF1, 'g'},  // ± ACS_PLMINUS
    {0xF2, 'z'},  // ≥ ACS_GEQUAL
    {0xF3, 'y'},  // ≤ ACS_LEQUAL
    {0xF8, 'f'},  // ° ACS_DEGREE
    {0xF9, '~'},  // ∙ ACS_BULLET
    {0xFA, '~'},  // · ACS_BULLET
    {0xFE, '0'},  // ■ ACS_BLOCK
};

// ASCII stand-ins: the letter of an accented one, a sign for one that looks like it; '?' for
// the rest.
constexpr std::pair<std::uint8_t, char> kStandIn[] = {
    {0x00, ' '},  // (blank)
    {0x13, '!'},  // ‼
    {0x80, 'C'},  // Ç
    {0x81, 'u'},  // ü
    {0x82, 'e'},  // é
    {0x83, 'a'},  // â
    {0x84, 'a'},  // ä
    {0x85, 'a'},  // à
    {0x86, 'a'},  // å
    {0x87, 'c'},  // ç
    {0x88, 'e'},  // ê
    {0x89, 'e'},  // ë
    {0x8A, 'e'},  // è
    {0x8B, 'i'},  // ï
    {0x8C, 'i'},  // î
    {0x8D, 'i'},  // ì
    {0x8E, 'A'},  // Ä
    {0x8F, 'A'},  // Å
    {0x90, 'E'},  // É
    {0x91, 'a'},  // æ
    {0x92, 'A'},  // Æ
    {0x93, 'o'},  // ô
    {0x94, 'o'},  // ö
    {0x95, 'o'},  // ò
    {0x96, 'u'},  // û
    {0x97, 'u'},  // ù
    {0x98, 'y'},  // ÿ
    {0x99, 'O'},  // Ö
    {0x9A, 'U'},  // Ü
    {0x9B, 'c'},  // ¢
    {0x9D, 'Y'},  // ¥
    {0x9E, 'P'},  // ₧
    {0x9F, 'f'},  // ƒ
    {0xA0, 'a'},  // á
    {0xA1, 'i'},  // í
    {0xA2, 'o'},  // ó
    {0xA3, 'u'},  // ú
    {0xA4, 'n'},  // ñ
    {0xA5, 'N'},  // Ñ
    {0xA6, 'a'},  // ª
    {0xA7, 'o'},  // º
    {0xA9, '-'},  // ⌐
    {0xAA, '-'},  // ¬
    {0xAD, '!'},  // ¡
    {0xAE, '<'},  // «
    {0xAF, '>'},  // »
    {0xE0, 'a'},  // α
    {0xE1, 's'},  // ß
    {0xE6, 'u'},  // µ
    {0xF0, '='},  // ≡
    {0xF6, '/'},  // ÷
    {0xF7, '~'},  // ≈
    {0xFC, 'n'},  // ⁿ
    {0xFD, '2'},  // ²
    {0xFF, ' '},  // no-break space
};

constexpr std::array<NarrowGlyph, 256> make_narrow_table() {
  std::array<NarrowGlyph, 256> table{};
  for (int b = 32; b < 127; ++b) table[static_cast<std::size_t>(b)].ch = static_cast<char>(b);
  for (const auto& [b, ch] : kStandIn) table[b].ch = ch;
  for (const auto& [b, letter] : kAlternate) table[b] = {true, letter};
  return table;
}

constexpr std::array<NarrowGlyph, 256> kNarrow = make_narrow_table();

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  return kHigh[byte - 127u];
}

NarrowGlyph cp437_to_narrow(std::uint8_t byte) {
  return kNarrow[byte];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t ch) {
  // Keys typed as control characters stay what they are: Ctrl-K is 11, not a picture.
  if (ch < 127) return static_cast<std::uint8_t>(ch);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == ch) return static_cast<std::uint8_t>(127 + i);
  }
  return std::nullopt;
}

}  // namespace host
