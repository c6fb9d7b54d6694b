// Colour tokens and @X codes as ANSI SGR sequences.
#include "console/colour.h"

#include <array>
#include <string_view>

#include "comm/local_console.h"
#include "console/output.h"
#include "session/session.h"

namespace console {

namespace {

// PC attribute colours 0-15 to SGR parameters; the PC's colour order is not ANSI's, and the
// high half of a digit is bold (foreground) or blink (background).
constexpr std::array<std::string_view, 16> kForeground{
    ";30",   ";34",   ";32",   ";36",   ";31",   ";35",   ";33",   "",
    ";1;30", ";1;34", ";1;32", ";1;36", ";1;31", ";1;35", ";1;33", ";1"};
constexpr std::array<std::string_view, 16> kBackground{
    "",   ";44",   ";42",   ";46",   ";41",   ";45",   ";43",   ";47",
    ";5", ";5;44", ";5;42", ";5;46", ";5;41", ";5;45", ";5;43", ";5;47"};

// '0'..'9' and 'A'..'F' give 0..15; other characters give whatever the arithmetic says, which
// the caller checks against 0..15.
int digit_value(char c) {
  int v = static_cast<unsigned char>(c) - 48;
  if (v > 9) v -= 7;
  return v;
}

}  // namespace

ColourText sgr_sequence(session::Session& s, std::string_view params) {
  ColourText& cur = s.console.current_colour;
  if (s.state.graphics_mode) {
    cur = "\x1b[";
    cur += params;
    cur += 'm';
  } else {
    cur.clear();
  }
  return cur;
}

ColourText colour_sequence(session::Session& s, int n) {
  if (n < 0 || n >= static_cast<int>(s.console.colour_table.size())) return {};
  if (n == kDefaultColour && !s.config.default_colour.empty()) {
    return sgr_sequence(s, s.config.default_colour.view());
  }
  return sgr_sequence(s, s.console.colour_table[static_cast<std::size_t>(n)].view());
}

void reset_colour(session::Session& s) {
  emit_text(s, colour_sequence(s, kDefaultColour).view());
}

ColourText attr_code_sequence(session::Session& s, std::string_view code) {
  if (code.size() < 4) return {};
  int bg = digit_value(code[2]);
  int fg = digit_value(code[3]);
  if (fg == 0 && bg == 0) {
    comm::save_local_attribute(s);
    return {};
  }
  if (fg == 15 && bg == 15) {
    std::uint8_t saved = s.local.saved_attribute;
    fg = saved & 0x0F;
    bg = saved >> 4;
  }
  if (fg < 0 || fg > 15 || bg < 0 || bg > 15) return {};
  support::PStr<12> params("0");
  params += kForeground[static_cast<std::size_t>(fg)];
  params += kBackground[static_cast<std::size_t>(bg)];
  return sgr_sequence(s, params.view());
}

}  // namespace console
