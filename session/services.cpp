/*
 * Forwards each callback from the lower layers to a free function on the one Session it holds by
 * reference, which must outlive it.
 */
#include "session/services.h"

#include "comm/local_console.h"
#include "console/input.h"
#include "console/output.h"
#include "session/capture.h"
#include "session/failure.h"
#include "session/session.h"
#include "session/time_limits.h"

namespace session {

Services::Services(Session& s) : s_(s) {
  s.diagnostics = this;
  s.comm.events = this;
}

Services::~Services() {
  // Clears only a pointer that still leads here, so a Services installed later on the same Session
  // stays in place.
  if (s_.diagnostics == this) s_.diagnostics = nullptr;
  if (s_.comm.events == this) s_.comm.events = nullptr;
}

void Services::diagnostic(std::string_view text) {
  write_diagnostic(s_, text);
}

void Services::local_message(std::string_view text) {
  comm::local_write(s_, text);
}

bool Services::local_reader() {
  return comm::local_console_attached(s_);
}

void Services::abort_output() {
  console::abort_output(s_);
}

void Services::session_ending(std::string_view message) {
  console::newline(s_);
  show_and_log(s_, message, true);
}

void Services::idle_warning() {
  // The ASCII bell character.
  console::emit_text(s_, "\x07");
}

std::int32_t Services::minutes_left() {
  // Unqualified, the name would find this member, which takes no argument.
  return session::minutes_left(s_);
}

void Services::fatal_error(std::string_view message) {
  session::fatal_error(s_, message);
}

}  // namespace session
