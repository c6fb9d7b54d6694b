// The output primitive and the output operations built on it.
#include "console/output.h"

#include <algorithm>

#include "comm/carrier.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "console/input.h"
#include "console/macros.h"
#include "console/scan_output.h"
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

// A look at the local keyboard that finds, without looking, that nothing can have been typed
// (and counts as the look).
bool local_no_key_holds(session::Session& s) {
  return !s.machine.keyboard.holds_keys() && s.console.local_key_no.holds(s.machine.pumps());
}

// One look at the local keyboard while output runs: a typed key waits in local type-ahead, so
// the sysop can type ahead of a prompt.
void poll_local_keyboard(session::Session& s, ScanOutput* scan) {
  if (local_no_key_holds(s)) return;
  const bool pressed = comm::local_key_pressed(s);
  s.console.local_key_no.note(!pressed, s.machine.pumps());
  if (!pressed) return;
  // A sysop key may switch the display, the capture or the printer, or abort the output:
  // what the scan kept went out before it.
  if (scan != nullptr) scan->send_kept();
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

// The steps of emit_text after the caller's line, but for the local screen: the capture file,
// the printer echo and the current line. What the local screen is to show of the text.
std::string_view record_locally(session::Session& s, std::string_view text) {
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
  return s.sys.display_on() ? text : std::string_view();
}

// emit_text past the scan's plainest case; looked tells whether the local keyboard's look was
// taken. Kept apart, so that the plainest case costs no more than its own tests.
[[gnu::noinline]] void emit_in_full(session::Session& s, std::string_view text_in, bool looked) {
  ScanOutput* const scan = s.console.scan_output;
  // A copy: the text may be a view into state that the steps below change.
  const support::Str255 copy(text_in);
  const std::string_view text = copy.view();

  if (s.console.line_count > 8000) {
    if (scan != nullptr) scan->send_kept();
    s.console.line_count = kInterruptedLineCount;
    displn(s, "^K");
  }
  if (!looked) poll_local_keyboard(s, scan);
  if (text.empty()) return;

  const bool kept = scan != nullptr && scan->keep_for_caller(text);
  if (!kept) {
    if (scan != nullptr) scan->send_kept();
    if (!s.state.local_mode) {
      comm::comm_send(s, text);
      if (scan != nullptr) scan->after_text_sent();
    }
  }
  const std::string_view shown = record_locally(s, text);
  if (kept) {
    scan->keep_for_local_screen(text.size(), shown);
  } else if (!shown.empty()) {
    comm::local_write(s, shown);
  }
}

}  // namespace

void emit_text(session::Session& s, std::string_view text_in) {
  text_in = text_in.substr(0, std::min(text_in.size(), kMaxText));
  // A scan's progress texts: kept as they are, with nothing aborted and no key to look at.
  const bool looked = s.console.line_count <= 8000 && local_no_key_holds(s);
  ScanOutput* const scan = s.console.scan_output;
  if (looked && scan != nullptr && !text_in.empty() && scan->keep_plainly(s, text_in)) return;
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
