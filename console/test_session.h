// A session for the console's tests: a fake host, a scripted local keyboard and a record of the
// local screen; the caller's line is added by the tests that need one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "comm/local_console.h"
#include "comm/serial.h"
#include "platform/host/fake_console.h"
#include "platform/host/fake_host.h"
#include "platform/host/fake_line.h"
#include "platform/pc/machine.h"
#include "session/session.h"

namespace console::testing {

class TestSession {
 public:
  // remote: a caller on COM1 through the interrupt-driven driver; otherwise a local session.
  explicit TestSession(bool remote = false) {
    host.parts().console = &screen;
    if (remote) host.parts().com[0] = &line;
    machine = std::make_unique<pc::Machine>(host.parts());
    s = std::make_unique<session::Session>(*machine);
    comm::init_local_console(*s);
    // What the start-up leaves before any file is read: display on, a quiet caller alarm off.
    s->sys.record.fill(' ');
    s->sys.set_display_on(true);
    s->sys.set_caller_alarm(true);
    s->state.session_mode = 'K';
    s->state.local_mode = true;
    // A wait for a key that no script answers ends after a minute of the fake clock, so a
    // test never hangs.
    s->config.idle_timeout_minutes = 1;
    if (remote) {
      s->state.local_mode = false;
      s->state.use_bios_serial = false;
      s->state.session_mode = '-';
      s->config.comm_port = 1;
      comm::comm_open(*s);
    }
  }

  // Everything the caller received since the last call (queued output is sent first).
  std::string take_sent() {
    comm::comm_drain(*s);
    return line.take_sent();
  }

  session::Session& operator*() { return *s; }
  session::Session* operator->() { return s.get(); }

  // Everything written to the local screen since the last call.
  std::string take_local() {
    std::string out = screen.output();
    screen.clear_output();
    return out;
  }

  host::FakeHost host;
  host::FakeConsole screen;
  host::FakeLine line;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<session::Session> s;
};

}  // namespace console::testing
