// The debug capture file: every output text, appended as it is sent.

#include "session/capture.h"

#include "comm/local_console.h"
#include "session/failure.h"
#include "session/session.h"
#include "session/startup.h"
#include "session/text_file.h"

namespace session {

void open_capture(Session& s) {
  session::TextFile& f = s.state.capture;
  session::assign_text_file(s, f, s.state.capture_path.view());
  bool opened = session::open_text_append(s, f) == 0;
  s.state.capture_active = opened;
  s.state.debug_requested = opened;
  if (opened) s.state.diagnostic_sink = DiagnosticSink::capture_file;
}

void close_capture(Session& s) {
  if (s.state.capture_active) {
    // Cleared first: a failure while the last bytes go out must not come back here.
    s.state.capture_active = false;
    s.state.diagnostic_sink = DiagnosticSink::local_screen;
    session::text_close(s, s.state.capture);
  }
  s.state.capture_active = false;
  s.state.debug_requested = false;
}

void capture_write(Session& s, std::string_view text) {
  if (!s.state.capture_active || text.empty()) return;
  session::TextFile& f = s.state.capture;
  // A DOS error on this very write is reported on the local screen, not back into the file.
  s.state.capture_writing = true;
  session::text_write(s, f, text);
  // Each text goes to the disk at once, so the capture is complete up to a crash.
  session::text_flush(s, f);
  s.state.capture_writing = false;
  if (!f.write_failed) return;
  close_capture(s);
  // While the door is ending or failing, a capture that cannot be written is only given up.
  if (s.state.fatal_active || s.state.exit_active) return;
  s.console.macro_params.macro_text4 = s.state.capture_path;
  s.console.macro_params.macro_word5 = static_cast<std::uint16_t>(s.files.last_result);
  s.console.macro_params.macro_word6 = static_cast<std::uint16_t>(text.size());
  fatal_file_error(s, "WRITE FAILURE, FN=$4$ AX=$5W$ CX=$6W$", "writing",
                   s.state.capture_path.view(), s.files.last_error);
}

void write_diagnostic(Session& s, std::string_view text) {
  if (s.state.diagnostic_sink == DiagnosticSink::capture_file && s.state.capture_active &&
      !s.state.capture_writing) {
    capture_write(s, text);
    return;
  }
  comm::local_write(s, text);
}

}  // namespace session
