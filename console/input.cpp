// The key reader and the line editor.
#include "console/input.h"

#include "comm/carrier.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "console/colour.h"
#include "console/output.h"
#include "console/scan_output.h"
#include "console/toolkit.h"
#include "session/session.h"
#include "session/time_limits.h"
#include "session/user_record.h"

namespace console {

namespace {

constexpr Key kCr = 13;
// A line feed does nothing, so a caller who sends CR LF ends one line, not two.
constexpr Key kLf = 10;
constexpr Key kBs = 8;
constexpr Key kTab = 9;
constexpr Key kEsc = 27;
constexpr Key kDel = 127;

// A typed character that the line cannot take.
constexpr std::string_view kFullLineSound = "\x07\x18\x08 \x08";
// A control key the editor has no use for: CAN CAN CAN, then three characters rubbed out.
constexpr std::string_view kControlKeySound = "\x18\x18\x18\x08\x08\x08   \x08\x08\x08";
constexpr std::string_view kRubOut = "\x08 \x08";

// The editing state of one input_line call. dest is the caller's own text, changed in place, and
// the screen is kept in step with it by add and rub_out_last.
struct Editor {
  session::Session& s;
  support::Str255& dest;
  std::size_t max_len;
  bool echo;
  bool accept_when_full;
  // The last key handled; kCr ends the loop in input_line, whether typed or set by add.
  Key key = 0;

  // The add step: returns false when the character was not stored.
  bool add(char c) {
    // The filter comes before the length check, so a character it drops makes no sound even on a
    // full line. Its result, not the typed character, is stored.
    char f = session::filter_input_char(s, c);
    if (f == 0) return false;
    if (dest.size() >= max_len) {
      emit_text(s, kFullLineSound);
      return false;
    }
    if (comm::local_where_x(s) > 79) newline(s);
    dest += f;
    emit_char(s, echo ? f : '.');
    // A one-key prompt ends here without Enter: with max_len 1, "y" fills the line and counts as a
    // carriage return.
    if (accept_when_full && dest.size() >= max_len) key = kCr;
    return true;
  }

  void rub_out_last() {
    if (dest.empty()) return;
    dest.truncate(dest.size() - 1);
    emit_text(s, kRubOut);
  }

  void handle(Key k) {
    // Must be set before the switch, since add may replace it with kCr.
    key = k;
    switch (k) {
      case kCr:
      case kLf:
      case no_key_code:
        break;
      case kBs:
      case kDel:
        rub_out_last();
        break;
      case kTab:
        // At least one blank, then on to the next multiple of 4: length 5 goes to 8, and length 8
        // with max_len 10 stops at 10. On a full line the first add fails, so the sound comes
        // once.
        do {
          if (!add(' ')) break;
        } while (dest.size() < max_len && dest.size() % 4 != 0);
        break;
      case kEsc:
        if (s.config.esc_key_option && accept_when_full) {
          add(static_cast<char>(kEsc));
        } else {
          while (!dest.empty()) rub_out_last();
        }
        break;
      case abort_key:
        // The serial receive handler also calls abort_output, so it must not run in the middle of
        // this one. The text typed so far stays in dest, and the next turn of input_line draws it
        // again.
        s.machine.cpu.cli();
        abort_output(s);
        s.machine.cpu.sti();
        break;
      default:
        if (k < 32) {
          emit_text(s, kControlKeySound);
        } else {
          add(static_cast<char>(k));
        }
        break;
    }
  }
};

// Puts the prompt back after an abort. line_count is reset last, because the first output while
// the abort is pending shows the "^K" mark.
void redraw(session::Session& s, std::string_view saved) {
  s.console.local_typeahead.clear();
  emit_char(s, '\r');
  emit_text(s, saved);
  s.console.line_count = 1;
}

}  // namespace

void abort_output(session::Session& s) {
  comm::reset_rings(s);
  s.console.line_count = kAbortPendingLineCount;
  s.console.local_typeahead.clear();
  s.state.pending_input.clear();
}

bool input_pending(session::Session& s) {
  return !s.state.local_mode && comm::input_pending(s);
}

// A lost carrier counts as ready so that a polling caller goes on to get_key, which then returns
// carrier_lost_code.
bool key_ready(session::Session& s) {
  if (comm::local_key_pressed(s) || !s.console.local_typeahead.empty()) return true;
  return !s.state.local_mode && (input_pending(s) || !comm::carrier_present(s));
}

Key get_key(session::Session& s) {
  auto& typeahead = s.console.local_typeahead;
  // Characters taken ahead are returned before the time limit, the carrier or the end of the
  // session is looked at.
  if (!typeahead.empty()) {
    auto k = static_cast<Key>(typeahead[0]);
    typeahead.assign(typeahead.view().substr(1));
    return k;
  }
  char fed = 0;
  if (keyboard_file_key(s, fed)) return static_cast<Key>(fed);

  ScanOutput* const scan = s.console.scan_output;
  if (scan != nullptr) scan->before_key_wait();
  comm::comm_drain(s);
  s.comm.stop_char = 255;  // Ctrl-S is an ordinary key while a key is awaited
  // Started after comm_drain, so the time spent sending is not taken from the caller's time to
  // answer.
  comm::IdleTimeout timeout = comm::start_idle_timeout(s);
  for (;;) {
    session::check_time_limit(s);
    if (s.state.session_over) return carrier_lost_code;
    // Local keys come before the abort check below, so the local keyboard still works while the
    // count marks an aborted output.
    if (comm::local_key_pressed(s)) {
      Key k = comm::read_local_key(s);
      // Keys come in runs (typing, pasting): the next looks look again.
      s.console.local_key_no = {};
      if (scan != nullptr) scan->after_local_key();
      if (k == 0) {
        comm::sysop_function_key(s);
        k = no_key_code;
      }
      // A local key with code 227 would otherwise be taken for a lost carrier and end the line.
      if (k == carrier_lost_code) k = no_key_code;
      return k;
    }
    // Repeats at every call until line_count is reset, so input_line redraws before it asks for a
    // key.
    if (s.console.line_count >= kInterruptedLineCount) return abort_key;
    if (!s.state.local_mode) {
      if (!comm::carrier_present(s)) {
        comm::check_carrier(s);
        // Looked at a second time, so a carrier that is back after check_carrier does not end the
        // input.
        if (!comm::carrier_present(s)) return carrier_lost_code;
      }
      if (comm::input_pending(s)) {
        Key b = comm::comm_receive(s);
        // A received 227 is dropped and the wait goes on, since the value is reserved for the end
        // of the session.
        if (b != carrier_lost_code) return b;
      }
    }
    if (comm::idle_timeout_turn(s, timeout)) return carrier_lost_code;
  }
}

void input_line(session::Session& s, support::Str255& dest, int max_len, bool echo,
                bool accept_when_full) {
  // Keeps the length within what Str255 holds: 0 becomes 1 and 300 becomes 255.
  if (max_len < 1) max_len = 1;
  if (max_len > 255) max_len = 255;
  // A copy of the prompt already on the row, taken before the editor's own output changes
  // current_line.
  support::Str255 saved = s.console.current_line;
  s.console.cursor_moved = false;
  // A pending abort (9000) needs the prompt drawn again; a count of 1001 from a listing stopped at
  // its More prompt is only put back to 1.
  if (s.console.line_count > 3000) redraw(s, saved.view());
  s.console.line_count = 1;
  reset_colour(s);
  emit_text(s, dest.view());
  node_chat_check(s);

  Editor ed{s, dest, static_cast<std::size_t>(max_len), echo, accept_when_full};
  do {
    session::auto_disconnect_warning(s);
    if (s.console.line_count >= kInterruptedLineCount) {
      redraw(s, saved.view());
      reset_colour(s);
      emit_text(s, dest.view());
    }
    Key k = get_key(s);
    reset_colour(s);
    if (k == carrier_lost_code) {
      comm::check_carrier(s);
      // The time-out and the time limit arrive here too; whatever was typed is replaced by the one
      // end character.
      dest = std::string_view("\xE3", 1);
      return;
    }
    ed.handle(k);
  } while (ed.key != kCr && !s.state.session_over);
  // Built from the prompt and the final text instead of the echoed output: "Name? " and "abc" give
  // "Name? abc".
  support::Str255 line = saved;
  line += dest.view();
  s.console.current_line = line;
  s.console.cursor_moved = false;
}

void get_input(session::Session& s, support::Str255& dest, int max_len) {
  dest.clear();
  input_line(s, dest, max_len, true, false);
}

}  // namespace console
