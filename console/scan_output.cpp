#include "console/scan_output.h"

#include <algorithm>

#include "comm/carrier.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "console/input.h"
#include "session/session.h"

namespace console {

namespace {

constexpr char kCr = '\r';
constexpr char kBel = '\a';
constexpr std::size_t kMaxText = 255;

// Sending two texts to the caller as one queues the same bytes in the serial driver, as long as
// the output flows (a held one decides byte by byte what a Ctrl-K throws away).
bool gatherable(const session::Session& s) {
  return !s.state.local_mode && s.comm.transmit_ring.count == 0 && !s.comm.output_stopped;
}

// Appends a short text in place: the progress texts of a scan are one to three characters,
// fewer than a library copy's start-up costs, and than a call's (scripts/bench: about 2% of each
// scan's instructions).
[[gnu::always_inline]] inline void append_short(support::Str255& to, std::string_view text) {
  const std::size_t n = std::min(text.size(), support::Str255::capacity() - to.size());
  char* const at = to.data() + to.size();
  for (std::size_t i = 0; i < n; ++i) at[i] = text[i];
  to.set_size(to.size() + n);
}

// No key waits on this side of the host: no type-ahead, nothing in the keyboard buffer, nothing
// received or queued by the serial driver. Once the lines were quiet as well, that stays so until
// the host is asked for I/O again, or the program itself changes one of them.
bool nothing_buffered(const session::Session& s) {
  // For a scan's every line all of them are empty: they are tested together.
  return (s.console.local_typeahead.size() |
          static_cast<std::size_t>(s.machine.keyboard.holds_keys()) | s.comm.receive_ring.count |
          s.comm.transmit_ring.count) == 0;
}

bool nothing_waits(const session::Session& s) {
  return nothing_buffered(s) && (s.state.local_mode || s.machine.lines_quiet());
}

}  // namespace

ScanOutput::ScanOutput(session::Session& s) : s_(s), outer_(s.console.scan_output) {
  s_.console.scan_output = this;
}

ScanOutput::~ScanOutput() {
  s_.console.scan_output = outer_;
}

void ScanOutput::end_gathering() {
  gathering_ = false;
  send_kept();
}

bool ScanOutput::key_ready() {
  if (nothing_buffered(s_) && key_ready_no_.holds(s_.machine.pumps())) return false;
  return look_for_key();
}

// key_ready when the last look's answer does not hold: kept apart, so that the answer that holds
// (a scan's every line but a few) costs no more than its own tests.
[[gnu::noinline]] bool ScanOutput::look_for_key() {
  bool ready = comm::local_key_pressed(s_) || !s_.console.local_typeahead.empty();
  if (!s_.state.local_mode) ready = ready || caller_ready();
  key_ready_no_.note(!ready && nothing_waits(s_), s_.machine.pumps());
  return ready;
}

// The caller's side of key_ready: a received byte waits, or the carrier is gone. While nothing is
// received or queued and the lines are quiet, the answer cannot change before they are pumped
// again (the machine does that at least every millisecond of a busy loop, and a hang-up signal
// shows there), so a "no" is not asked again until then.
bool ScanOutput::caller_ready() {
  session::Session& s = s_;
  const auto quiet = [&s] {
    return s.comm.receive_ring.count == 0 && s.comm.transmit_ring.count == 0 &&
           s.machine.lines_quiet();
  };
  if (caller_quiet_until_pump_ == s.machine.pumps() + 1 && quiet()) return false;
  const bool ready = input_pending(s) || !comm::carrier_present(s);
  caller_quiet_until_pump_ = !ready && quiet() ? s.machine.pumps() + 1 : 0;
  return ready;
}

// keep_for_caller and keep_for_local_screen in their plainest case, a scan's progress texts: a
// short text with no bell and no line start, nothing captured or printed, the local screen on
// and showing what the caller gets, and room left. The steps are those emit_text takes then.
// Appending in place is safe even for a view into the console's own texts, whose characters all
// lie before the place they go.
bool ScanOutput::keep_plainly(session::Session& s, std::string_view text) {
  constexpr std::size_t kShortText = 16;
  if (text.size() > kShortText || gathered_.size() + text.size() > kMaxText || !gathering_ ||
      !sent_since_key_wait_ || locally_differs_ || !gatherable(s)) {
    return false;
  }
  if (s.state.capture_active || s.console.printer_echo || text.front() == kBel ||
      text.front() == kCr || !s.sys.display_on()) {
    return false;
  }
  append_short(gathered_, text);
  // Once the current line is full (a scan fills it with dots at once), nothing more is kept.
  support::Str255& line = s.console.current_line;
  if (line.size() < support::Str255::capacity()) append_short(line, text);
  return true;
}

bool ScanOutput::keep_for_caller(std::string_view text) {
  if (!gathering_ || !sent_since_key_wait_ || !gatherable(s_)) return false;
  if (gathered_.size() + text.size() > kMaxText) send_kept();
  gathered_ += text;
  return true;
}

// Nothing is kept apart while the local screen's share is the caller's text itself; from the
// first text where the two differ, the local screen's texts are kept apart.
void ScanOutput::keep_for_local_screen(std::size_t caller_size, std::string_view shown) {
  if (!locally_differs_) {
    if (shown.size() == caller_size) return;  // no bell was taken off, and the display is on
    gathered_locally_ = gathered_.view().substr(0, gathered_.size() - caller_size);
    locally_differs_ = true;
  }
  gathered_locally_ += shown;
}

// One write of a piece costs the local screen far less than a write for every text in it.
void ScanOutput::send_kept() {
  if (gathered_.empty()) return;
  const bool differs = locally_differs_;
  const support::Str255 text = gathered_;
  const support::Str255 local = differs ? gathered_locally_ : support::Str255();
  gathered_.clear();
  gathered_locally_.clear();
  locally_differs_ = false;
  comm::comm_send(s_, text.view());
  const std::string_view shown = differs ? local.view() : text.view();
  if (!shown.empty()) comm::local_write(s_, shown);
}

void ScanOutput::before_key_wait() {
  send_kept();
  sent_since_key_wait_ = false;  // the next text sets the stop character again
}

}  // namespace console
