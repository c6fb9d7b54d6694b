// Colour and screen control: colour tokens and @X codes to ANSI SGR sequences, or to nothing for
// a caller without graphics; the last colour sequence produced is remembered in current_colour.
#pragma once

#include <string_view>

#include "support/pstr.h"

namespace session {
struct Session;
}

namespace console {

using ColourText = support::PStr<30>;

// Colour numbers of the colour tokens.
enum ColourNumber : int {
  kDefaultColour = 0,
  kRed = 1,
  kGreen = 2,
  kYellow = 3,
  kBlue = 4,
  kMagenta = 5,
  kCyan = 6,
  kWhite = 7,
  kGray = 8,
};

// ESC "[" params "m" for a graphics caller, else empty; becomes current_colour.
ColourText sgr_sequence(session::Session& s, std::string_view params);

// sgr_sequence of the colour table's entry n (0..8; others give the empty text, unchanged state).
// Entry 0 ("$DEFAULT$") is PCBOARD.DAT's default colour once that has been read.
ColourText colour_sequence(session::Session& s, int n);

// emit_text of colour_sequence(0).
void reset_colour(session::Session& s);

// The colour of an @X code ("@X" + background digit + foreground digit): '@X00' saves the local
// attribute and gives nothing; '@XFF' gives the saved one; out-of-range digits give nothing.
ColourText attr_code_sequence(session::Session& s, std::string_view code);

}  // namespace console
