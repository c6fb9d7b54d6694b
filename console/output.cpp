// The output primitive and the output operations built on it.
#include "console/output.h"

#include <algorithm>

#include "comm/carrier.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "console/input.h"
#include "console/macros.h"
#include "session/capture.h"
#include "session/failure.h"
#include "session/session.h"

namespace console {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kBel = '\a';
constexpr std::size_t kMaxText = 255;
// The printer takes texts of at most this length; longer ones go in pieces.
constexpr std::size_t kPrintPiece = 128;

// One look at the local keyboard while output runs: a typed key waits in local type-ahead, so
// the sysop can type ahead of a prompt.
void poll_local_keyboard(session::Session& s) {
  QuietLook& look = s.console.local_look;
  if (!s.machine.keyboard.holds_keys() && look.holds(s.machine.pumps())) return;
  const bool pressed = comm::local_key_pressed(s);
  look.note(!pressed, s.machine.pumps());
  if (!pressed) return;
  // A sysop key may switch the display, the capture or the printer, or abort the output:
  // what was gathered went out before it.
  send_gathered(s);
  std::uint8_t k = comm::read_local_key(s);
  switch (k) {
    case 0:
      comm::sysop_function_key(s);
      break;
    case abort_key:
      s.machine.cpu.cli();
      abort_output(s);
      s.machine.cpu.sti();
      break;
    case carrier_lost_code:
      break;
    default:
      if (s.console.local_typeahead.size() < s.console.local_typeahead.capacity()) {
        s.console.local_typeahead += static_cast<char>(k);
      }
      break;
  }
}

void print_echo(session::Session& s, std::string_view text) {
  for (std::size_t at = 0; at < text.size() && s.console.printer_echo; at += kPrintPiece) {
    session::print_line(s, text.substr(at, kPrintPiece));
  }
}

// Sending two texts to the caller as one queues the same bytes in the serial driver, as long as
// the output flows (a held one decides byte by byte what a Ctrl-K throws away).
bool gatherable(const session::Session& s) {
  return !s.state.local_mode && s.comm.transmit_ring.count == 0 && !s.comm.output_stopped;
}

// The local screen's share of a text just gathered (caller_size characters of gathered) is
// local: nothing is kept while it is the caller's text itself; from the first text where the
// two differ, the local screen's texts are kept apart.
void gather_locally(session::Session& s, std::size_t caller_size, std::string_view local) {
  ConsoleState& c = s.console;
  if (!c.gathered_locally_differs) {
    if (local.size() == caller_size) return;  // no bell was taken off, and the display is on
    c.gathered_locally = c.gathered.view().substr(0, c.gathered.size() - caller_size);
    c.gathered_locally_differs = true;
  }
  c.gathered_locally += local;
}

// The steps of emit_text after the caller's line, in their order. A gathered text is kept for
// the local screen as well, to be written there when the caller's piece goes out: one write of
// a piece costs the screen far less than a write for every text in it.
void send_locally(session::Session& s, std::string_view text, bool gathered = false) {
  const std::size_t caller_size = text.size();
  if (s.state.capture_active) session::capture_write(s, text);
  if (s.console.printer_echo) print_echo(s, text);

  // A quiet caller alarm keeps the bell off the local screen; the caller has it already.
  if (text.front() == kBel && s.sys.caller_alarm() == ' ') text.remove_prefix(1);
  if (!text.empty()) {
    if (text.front() == kCr) {
      s.console.current_line.clear();
    } else {
      s.console.current_line += text;
    }
  }
  const std::string_view shown = s.sys.display_on() ? text : std::string_view();
  if (gathered) {
    gather_locally(s, caller_size, shown);
  } else if (!shown.empty()) {
    comm::local_write(s, shown);
  }
}

// A look at the local keyboard that finds, without looking, that nothing can have been typed
// (and counts as the look).
bool local_look_holds(session::Session& s) {
  return !s.machine.keyboard.holds_keys() && s.console.local_look.holds(s.machine.pumps());
}

// Keeps the text with what is gathered, when gathering goes on; false when it does not.
bool gather(session::Session& s, std::string_view text) {
  if (!s.console.gathering || !s.console.gathering_primed || !gatherable(s)) return false;
  if (s.console.gathered.size() + text.size() > kMaxText) send_gathered(s);
  s.console.gathered += text;
  send_locally(s, text, true);
  return true;
}

// Appends a short text in place: the progress texts of a scan are one to three characters,
// fewer than a library copy's start-up costs.
void append_short(support::Str255& to, std::string_view text) {
  const std::size_t n = std::min(text.size(), support::Str255::capacity() - to.size());
  char* const at = to.data() + to.size();
  for (std::size_t i = 0; i < n; ++i) at[i] = text[i];
  to.set_size(to.size() + n);
}

// gather in its plainest case, a scan's progress texts: a short text with no bell and no line
// start, nothing captured or printed, the local screen on and showing what the caller gets,
// and room left. The steps are those gather and send_locally take then; false when the case is
// not this one.
bool gather_plainly(session::Session& s, std::string_view text) {
  constexpr std::size_t kShortText = 16;
  ConsoleState& c = s.console;
  if (text.size() > kShortText || c.gathered.size() + text.size() > kMaxText || !c.gathering ||
      !c.gathering_primed || c.gathered_locally_differs || !gatherable(s)) {
    return false;
  }
  if (s.state.capture_active || c.printer_echo || text.front() == kBel || text.front() == kCr ||
      !s.sys.display_on()) {
    return false;
  }
  append_short(c.gathered, text);
  // Once the current line is full (a scan fills it with dots at once), nothing more is kept.
  if (c.current_line.size() < support::Str255::capacity()) append_short(c.current_line, text);
  return true;
}

}  // namespace

void begin_gathering(session::Session& s) {
  s.console.gathering = true;
}

void pause_gathering(session::Session& s) {
  s.console.gathering = false;
}

void end_gathering(session::Session& s) {
  s.console.gathering = false;
  send_gathered(s);
}

void send_gathered(session::Session& s) {
  ConsoleState& c = s.console;
  if (c.gathered.empty()) return;
  const bool differs = c.gathered_locally_differs;
  const support::Str255 text = c.gathered;
  const support::Str255 local = differs ? c.gathered_locally : support::Str255();
  c.gathered.clear();
  c.gathered_locally.clear();
  c.gathered_locally_differs = false;
  comm::comm_send(s, text.view());
  const std::string_view shown = differs ? local.view() : text.view();
  if (!shown.empty()) comm::local_write(s, shown);
}

namespace {

// emit_text past its plainest case; looked tells whether the local keyboard's look was taken.
[[gnu::noinline]] void emit_in_full(session::Session& s, std::string_view text_in, bool looked) {
  // A copy: the text may be a view into state that the steps below change.
  const support::Str255 copy(text_in);
  const std::string_view text = copy.view();

  if (s.console.line_count > 8000) {
    send_gathered(s);
    s.console.line_count = kInterruptedLineCount;
    displn(s, "^K");
  }
  if (!looked) poll_local_keyboard(s);
  if (text.empty()) return;

  if (gather(s, text)) return;
  send_gathered(s);
  if (!s.state.local_mode) {
    comm::comm_send(s, text);
    s.console.gathering_primed = true;  // the driver's stop character is Ctrl-S again
  }
  send_locally(s, text);
}

}  // namespace

void emit_text(session::Session& s, std::string_view text_in) {
  text_in = text_in.substr(0, std::min(text_in.size(), kMaxText));
  // A scan's progress texts: gathered as they are, with nothing aborted and no key to look at.
  // Appending in place is safe even for a view into the console's own texts, whose characters
  // all lie before the place they go.
  const bool looked = s.console.line_count <= 8000 && local_look_holds(s);
  if (looked && !text_in.empty() && gather_plainly(s, text_in)) return;
  emit_in_full(s, text_in, looked);
}

void emit_char(session::Session& s, char c) {
  emit_text(s, std::string_view(&c, 1));
}

void emit_spaces(session::Session& s, int count) {
  if (count <= 0) return;
  support::Str255 blanks;
  for (int i = 0; i < count && blanks.size() < kMaxText; ++i) blanks += ' ';
  emit_text(s, blanks.view());
}

void beep(session::Session& s) {
  emit_char(s, kBel);
}

void disp_raw(session::Session& s, std::string_view text) {
  emit_text(s, text);
}

void displn_raw(session::Session& s, std::string_view text) {
  disp_raw(s, text);
  newline(s);
}

void disp(session::Session& s, std::string_view text) {
  // What macro substitution would leave as it is (cut to 255) goes out without a working copy.
  const std::string_view shown = text.substr(0, std::min<std::size_t>(text.size(), kMaxText));
  if (!may_expand(shown)) {
    emit_text(s, shown);
    return;
  }
  support::Str255 work(text);
  expand_macros(s, work);
  emit_text(s, work.view());
}

void displn(session::Session& s, std::string_view text) {
  disp(s, text);
  newline(s);
}

void disp_literal(session::Session& s, std::string_view outside_text) {
  support::Str255 shown = literal_text(outside_text);
  restore_literal_marks(shown);
  emit_text(s, shown.view());
}

void newline(session::Session& s) {
  comm::comm_throttle(s);
  comm::check_carrier(s);
  emit_char(s, kCr);
  emit_char(s, kLf);
  // Kept from wrapping round into the non-stop range.
  if (s.console.line_count < INT16_MAX) ++s.console.line_count;
}

void clear_screen(session::Session& s) {
  emit_text(s, "\x1b[2J");
}

void clear_eol(session::Session& s) {
  emit_text(s, "\x1b[K");
}

void request_redisplay(session::Session& s) {
  s.console.local_typeahead.clear();
  s.console.line_count = kInterruptedLineCount;
}

}  // namespace console
