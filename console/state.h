// State records of the console: output and line state, colour, macro parameters, paging, display.
#pragma once

#include <array>
#include <cstdint>

#include "support/pstr.h"

namespace console {

class ScanOutput;

// Message parameter slots: callers fill them, then show or log a message that names them.
struct MacroParams {
  support::PStr<128> macro_text2;               // "$2$"
  support::PStr<128> macro_text3;               // "$3$"
  support::PStr<128> macro_text4;               // "$4$"
  std::uint16_t macro_word5 = 0;                // "$5W$"
  std::uint16_t macro_word6 = 0;                // "$6W$"
  std::int32_t macro_long7 = 0;                 // "$7L$"
  std::array<std::uint8_t, 4> macro_single8{};  // "$8S$", Microsoft Binary Format single
};

// The states that line_count carries besides the paging count.
inline constexpr std::int16_t kNonStopLineCount = -30000;     // no More prompt for a long while
inline constexpr std::int16_t kStoppedLineCount = 1000;       // the caller answered No
inline constexpr std::int16_t kInterruptedLineCount = 2000;   // output was aborted or redrawn
inline constexpr std::int16_t kAbortPendingLineCount = 9000;  // Ctrl-K seen, "^K" not yet shown

// A look for a key that found none, given again without looking for the next few looks, and only
// until the machine next asks the host for I/O.
struct RepeatedNoKey {
  static constexpr std::uint8_t kLooks = 32;

  // The last look's "no" holds for this one (and counts it).
  bool holds(std::uint64_t pumps) {
    if (looks_left == 0 || until_pump != pumps + 1) return false;
    --looks_left;
    return true;
  }
  void note(bool no_key, std::uint64_t pumps) {
    looks_left = no_key ? kLooks : 0;
    until_pump = no_key ? pumps + 1 : 0;
  }

  std::uint8_t looks_left = 0;
  std::uint64_t until_pump = 0;  // the pump count it holds for, plus one (0 for none)
};

struct ConsoleState {
  // Lines since the last pause, and the abort state of the output:
  //   below 0 non-stop, 0..999 counting, 1000..1999 stopped, 2000..8000 interrupted,
  //   above 8000 abort pending. The serial receive interrupt may set it to 9000 at any
  //   platform call, so never keep a copy of it across output or input.
  std::int16_t line_count = 0;

  // Keys typed locally while output ran, and texts stuffed by the sysop's macro keys;
  // get_key takes from the front.
  support::PStr<255> local_typeahead;

  // Everything emitted since the last text that began with CR (colour sequences included).
  support::PStr<255> current_line;

  // Output positioned the cursor (set by the local console's ANSI interpreter whenever a
  // cursor-moving sequence runs; cleared by the line editor and the paging check).
  bool cursor_moved = false;

  // Every output text is printed as well; only the sysop keys switch it on, a printer
  // failure switches it off.
  bool printer_echo = false;

  // Colour: SGR parameters per colour number (0 "$DEFAULT$" .. 8 "$GRAY$"); entry 0 gives way
  // to PCBOARD.DAT's default colour (BbsConfig::default_colour) once that has been read.
  std::array<support::PStr<12>, 9> colour_table{"0",      "0;1;31", "0;1;32", "0;1;33", "0;1;34",
                                                "0;1;35", "0;1;36", "0;1;37", "0"};
  // The last colour sequence produced; empty when it was for a caller without graphics.
  support::PStr<30> current_colour;

  // Message parameters ("$2$" .. "$8S$").
  MacroParams macro_params;

  // Paging: the word last taken from the answer line, and its digits as a number.
  support::PStr<128> command_word;
  std::int16_t command_value = 0;

  // emit_text's look at the local keyboard found no key. A look at the keyboard and the screen
  // costs more than a short text's other steps, and a typed key shows within a few looks anyway
  // (at once after the next host I/O). scripts/bench: about a fifth of each scan's time, with the
  // plain keep of its progress texts, which needs the look answered.
  RepeatedNoKey local_key_no;

  // The running log scan's output and key looks (console/scan_output.h); null outside a scan.
  ScanOutput* scan_output = nullptr;
};

}  // namespace console
