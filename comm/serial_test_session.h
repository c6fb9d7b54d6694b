// A session for the serial driver's and carrier supervision's tests: a fake host, a fake line on
// COM1 playing the caller (or the modem), a record of the local screen.
#pragma once

#include <memory>
#include <string>

#include "comm/local_console.h"
#include "comm/serial.h"
#include "platform/host/fake_console.h"
#include "platform/host/fake_host.h"
#include "platform/host/fake_line.h"
#include "platform/pc/machine.h"
#include "session/session.h"

namespace comm::testing {

enum class Backend { interrupt, bios };

class LineSession {
 public:
  explicit LineSession(Backend backend = Backend::interrupt) {
    host.parts().console = &screen;
    host.parts().com[0] = &line;
    machine = std::make_unique<pc::Machine>(host.parts());
    s = std::make_unique<session::Session>(*machine);
    init_local_console(*s);
    s->sys.record.fill(' ');
    s->sys.set_display_on(true);
    s->sys.set_caller_alarm(true);
    s->sys.set_port_speed("19200");
    s->sys.set_connect_speed("19200");
    s->state.local_mode = false;
    s->state.session_mode = '-';
    s->state.use_bios_serial = backend == Backend::bios;
    s->config.comm_port = 1;
  }

  session::Session& operator*() { return *s; }
  session::Session* operator->() { return s.get(); }

  // Lets the machine take in what the line has (one time slice).
  void settle() { machine->give_up_time_slice(); }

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

}  // namespace comm::testing
