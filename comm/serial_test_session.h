// A session for the serial driver's and carrier supervision's tests: a fake host, a fake line on
// COM1 playing the caller (or the modem), a record of the local screen.
#pragma once

#include <string>

#include "comm/fake_session.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "session/session.h"

namespace comm::testing {

enum class Backend { interrupt, bios };

class LineSession : public FakeSession {
 public:
  explicit LineSession(Backend backend = Backend::interrupt) {
    build(/*line_on_com1=*/true);
    start_local_console();
    s->sys.set_port_speed("19200");
    s->sys.set_connect_speed("19200");
    s->state.local_mode = false;
    s->state.session_mode = '-';
    s->state.use_bios_serial = backend == Backend::bios;
    s->config.comm_port = 1;
  }

  // Lets the machine take in what the line has (one time slice).
  void settle() { machine->give_up_time_slice(); }
};

}  // namespace comm::testing
