// The sysop status area and the sysop function keys.
#include <string>

#include "comm/events.h"
#include "comm/local_console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "session/session.h"
#include "support/number_text.h"

namespace comm {

namespace {

constexpr std::uint8_t kStatusAttribute = 0x70;  // black on light grey
constexpr std::uint8_t kKeysAttribute = 0x1F;    // bright white on blue

// Writes text into one status row from column 1, padded with blanks to the full width.
void put_row(pc::Screen& scr, int row, std::string_view text, std::uint8_t attr) {
  // The loop counts cells, not characters: text beyond the last column is cut off, and an empty
  // text blanks the row.
  for (int c = 1; c <= pc::Screen::kColumns; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    const char ch = i < text.size() ? text[i] : ' ';
    scr.put_cell(c, row, static_cast<std::uint8_t>(ch), attr);
  }
}

std::string status_text(session::Session& s) {
  std::string line = " ";
  line += s.state.user_name.view();
  // Keeps the following fields in place: "JOHN DOE" and its leading blank take 9 characters, 19
  // blanks are added, and "Node" starts in column 29. A longer name stays whole and moves the rest
  // right.
  if (line.size() < 28) line.resize(28, ' ');
  std::string_view node = support::heap_view(s.config.node_number);
  if (!node.empty()) {
    line += "Node ";
    line += node;
    line += "  ";
  }
  line += "Sec ";
  line += support::int_text(s.state.security_level).view();
  line += "  Left ";
  line += support::int_text(s.comm.events->minutes_left()).view();
  line += " min  ";
  line += s.state.program_name.view();
  return line;
}

}  // namespace

void show_status_line(session::Session& s) {
  if (!s.local.status_open) return;
  pc::Screen& scr = s.machine.screen;
  const int row = s.local.window_bottom + 1;
  put_row(scr, row, status_text(s), kStatusAttribute);
  put_row(scr, row + 1, " F10 Disconnect", kKeysAttribute);
  scr.present();
}

void clear_status_area(session::Session& s) {
  pc::Screen& scr = s.machine.screen;
  const int row = s.local.window_bottom + 1;
  put_row(scr, row, "", pc::Screen::kDefaultAttribute);
  put_row(scr, row + 1, "", pc::Screen::kDefaultAttribute);
  // From here on show_status_line returns at once, so a late refresh cannot bring the rows back.
  s.local.status_open = false;
  scr.present();
}

void open_status_area(session::Session& s) {
  // Text may already stand in the two rows about to be given up. On a 25-row screen, two line ends
  // from row 25 scroll it up to row 23.
  if (local_where_y(s) > s.local.window_bottom) local_write(s, "\r\n\r\n");
  const int x = local_where_x(s);
  local_text_window(s, s.local.window_bottom);
  local_goto(s, x, s.local.window_bottom);
  // Must come before the call, which draws nothing while this is false.
  s.local.status_open = true;
  show_status_line(s);
}

void sysop_function_key(session::Session& s) {
  // Taken even for a key that does nothing; left waiting, it would be read as an ordinary key.
  const std::uint8_t code = read_local_key(s);
  if (code == pc::scan::f10) s.state.session_over = true;
}

}  // namespace comm
