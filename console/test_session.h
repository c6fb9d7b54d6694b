// A session for the console's tests: a fake host, a scripted local keyboard and a record of the
// local screen; the caller's line is added by the tests that need one.
#pragma once

#include <string>
#include <string_view>

#include "comm/fake_session.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "session/session.h"

namespace console::testing {

// What a console session has before any file is read: the local console started, the caller
// alarm on; remote adds a caller on COM1 through the interrupt-driven driver.
inline void console_session(comm::testing::FakeSession& t, bool remote) {
  t.start_local_console();
  session::Session& s = *t;
  s.state.session_mode = 'K';
  s.state.local_mode = true;
  // A wait for a key that no script answers ends after a minute of the fake clock, so a test
  // never hangs.
  s.config.idle_timeout_minutes = 1;
  if (remote) {
    s.state.local_mode = false;
    s.state.use_bios_serial = false;
    s.state.session_mode = '-';
    s.config.comm_port = 1;
    comm::comm_open(s);
  }
}

class TestSession : public comm::testing::FakeSession {
 public:
  // remote: a caller on COM1 through the interrupt-driven driver; otherwise a local session.
  explicit TestSession(bool remote = false) {
    build(remote);
    console_session(*this, remote);
  }

  // Everything the caller received since the last call (queued output is sent first).
  std::string take_sent() {
    comm::comm_drain(*s);
    return line.take_sent();
  }
};

}  // namespace console::testing
