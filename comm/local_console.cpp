/*
 * Drives the sysop's local screen and keyboard for a session, through the machine's screen,
 * keyboard and BIOS video calls. init_local_console comes first: it chooses the video method,
 * finds the screen height and sets the window that the other routines build on. Text then passes
 * through the ANSI interpreter, whose state is kept in the session between writes. The flag
 * cursor_moved tells the console layer that the cursor was moved.
 */
#include "comm/local_console.h"

#include <optional>
#include <string>

#include "comm/ansi.h"
#include "platform/pc/machine.h"
#include "session/session.h"

namespace comm {

namespace {

pc::Screen& screen_of(session::Session& s) {
  return s.machine.screen;
}

bool env_set(session::Session& s, std::string_view name) {
  const std::optional<std::string> v = s.machine.dos.get_environment(name);
  return v.has_value() && !v->empty();
}

}  // namespace

void init_local_console(session::Session& s) {
  pc::Screen& scr = screen_of(s);
  LocalConsoleState& lc = s.local;

  const std::optional<std::string> pcb = s.machine.dos.get_environment("PCB");
  // Either setting forces output through the BIOS. An OVCRT that is present but empty does not
  // count.
  if ((pcb.has_value() && pcb->find("/BIO") != std::string::npos) || env_set(s, "OVCRT")) {
    lc.direct_video = false;
  }
  scr.set_direct_video(lc.direct_video);

  // The low three bits are the foreground and bits 4 to 6 the background, without intensity or
  // blink: 0x1E gives 6 and 1.
  lc.ansi.ansi_fg = static_cast<std::uint8_t>(scr.attribute() & 0x07);
  lc.ansi.ansi_bg = static_cast<std::uint8_t>((scr.attribute() >> 4) & 0x07);

  // Asks an active EGA or VGA for its last row, counted from 0. DL is loaded with the present
  // value first, so a BIOS that leaves it alone changes nothing. A 25-line screen answers 24,
  // making window_bottom 23 and the full window 23 + 2 = 25 rows; the window must therefore be set
  // afterwards.
  if (lc.direct_video && (scr.bios_data(pc::Screen::kBiosEgaInfo) & 0x08) == 0) {
    pc::VideoRegisters r;
    r.ax = 0x1130;
    r.set_dl(static_cast<std::uint8_t>(lc.window_bottom + 1));
    scr.int10(r);
    lc.window_bottom = static_cast<std::uint8_t>(r.dl() - 1);
  }
  local_full_window(s);

  // Nothing is pending in the stream at start: the interpreter begins outside any sequence.
  lc.ansi.in_sequence = false;
  lc.ansi.skip_next = false;
}

void local_write(session::Session& s, std::string_view text) {
  pc::Screen& scr = screen_of(s);
  scr.echo_output(text);
  if (ansi_write(s.local.ansi, scr, text)) s.console.cursor_moved = true;
  scr.present();
}

bool local_key_pressed(session::Session& s) {
  // The sysop sees the screen as it is whenever the program looks for a key.
  screen_of(s).present();
  // Waiting keys come first, so the end of the input closes the session only once none are left.
  if (s.machine.keyboard.key_waiting()) return true;
  if (local_input_ended(s)) s.state.session_over = true;
  return false;
}

std::uint8_t read_local_key(session::Session& s) {
  return s.machine.keyboard.read_char();
}

bool local_input_ended(session::Session& s) {
  // Keys the output path took into the local type-ahead are still to be used.
  return s.console.local_typeahead.empty() && s.machine.keyboard.input_ended();
}

bool local_console_attached(session::Session& s) {
  return s.machine.keyboard.has_device();
}

void local_window(session::Session& s, int left, int top, int right, int bottom) {
  screen_of(s).set_window(left, top, right, bottom);
}

void local_full_window(session::Session& s) {
  local_window(s, 1, 1, pc::Screen::kColumns, s.local.window_bottom + 2);
}

void local_text_window(session::Session& s, int rows) {
  local_window(s, 1, 1, pc::Screen::kColumns, rows);
}

void local_goto(session::Session& s, int column, int row) {
  ansi_goto(screen_of(s), column, row);
}

void local_position(session::Session& s, int column, int row) {
  local_goto(s, column, row);
  s.console.cursor_moved = true;
}

int local_where_x(session::Session& s) {
  return screen_of(s).where_x();
}

int local_where_y(session::Session& s) {
  return screen_of(s).where_y();
}

void local_normal_colour(session::Session& s) {
  screen_of(s).set_attribute(0x0F);
}

void local_reverse_colour(session::Session& s) {
  screen_of(s).set_attribute(0x70);
}

void local_blink_reverse_colour(session::Session& s) {
  screen_of(s).set_attribute(0xF0);
}

// There is one slot, so a second save before the restore replaces the first.
void save_local_attribute(session::Session& s) {
  s.local.saved_attribute = screen_of(s).attribute();
}

void restore_local_attribute(session::Session& s) {
  screen_of(s).set_attribute(s.local.saved_attribute);
}

std::uint8_t local_attribute(session::Session& s) {
  return screen_of(s).attribute();
}

// The BIOS counts rows from 0, so with window_bottom 23 this is row 25, just below a 25-line
// screen, where the cursor is out of sight.
void park_local_cursor(session::Session& s) {
  pc::VideoRegisters r;
  r.set_ah(0x02);
  r.set_bh(0);
  r.set_dh(static_cast<std::uint8_t>(s.local.window_bottom + 2));  // row window_bottom + 3
  r.set_dl(0);
  screen_of(s).int10(r);
}

}  // namespace comm
