// Finding out at connect which character set the caller's terminal draws. Where the line speaks
// telnet its client is asked for the terminal's name (TERMINAL-TYPE), and the names of the PC's
// terminals settle it. Otherwise the cursor tells: asked for its position before and after a
// character of no width (U+200B, three bytes in UTF-8), a UTF-8 terminal reports the same place
// twice, a terminal of one byte per character a place further on. No answer in time: CP437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/line.h"
#include "platform/host/line_charset.h"
#include "platform/host/position_reports.h"

namespace host {

class TelnetLine;

// Whether a terminal name (as telnet gives it, any case) is one of the PC's terminals, which
// draw CP437.
bool names_cp437_terminal(std::string_view name);

// What leaves the screen as it was after the zero-width character was drawn from `before` on to
// `after` (or to somewhere unknown, when the second report did not come).
std::string erase_probe(CursorPosition before, std::optional<CursorPosition> after);

inline constexpr int kProbeBudgetMs = 600;  // the whole finding out, at most
inline constexpr int kNameWaitMs = 300;     // of it, for the terminal's name

struct TerminalFound {
  LineCharset charset = LineCharset::cp437;
  std::vector<std::uint8_t> typed;  // what the caller sent meanwhile, the reports taken out
  int reports_owed = 0;             // position reports asked for that did not come in time
};

// Asks the terminal on line (telnet: the same line when it runs the telnet protocol, else null)
// and waits through clock for its answers, at most kProbeBudgetMs; leaves nothing on its screen.
TerminalFound find_terminal_charset(LineDevice& line, TelnetLine* telnet, Clock& clock);

}  // namespace host
