// A machine and session over a fake host for the tests of the serial driver and the layers above
// it: a record of the local screen and, when asked for, a fake line on COM1.
#pragma once

#include <memory>
#include <string>

#include "comm/local_console.h"
#include "platform/pc/machine.h"
#include "session/session.h"
#include "session/services.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"
#include "testing/fake_line.h"

namespace comm::testing {

class FakeSession {
 public:
  // On a fake host of its own.
  FakeSession() : owned_host_(std::make_unique<rig::FakeHost>()), host(*owned_host_) {}
  // On a fake host shared with others (kept past this session).
  explicit FakeSession(rig::FakeHost& shared) : host(shared) {}
  FakeSession(const FakeSession&) = delete;
  FakeSession& operator=(const FakeSession&) = delete;

  // Wires the screen (and the line on COM1) into the host, then builds machine and session.
  void build(bool line_on_com1) {
    host.parts().console = &screen;
    if (line_on_com1) host.parts().com[0] = &line;
    machine = std::make_unique<pc::Machine>(host.parts());
    services.reset();  // it is installed in the session it replaces
    s = std::make_unique<session::Session>(*machine);
    services = std::make_unique<session::Services>(*s);
  }

  // The local console started as the start-up leaves it before any file is read: display on,
  // the caller alarm on.
  void start_local_console() {
    init_local_console(*s);
    s->sys.record.fill(' ');
    s->sys.set_display_on(true);
    s->sys.set_caller_alarm(true);
  }

  session::Session& operator*() { return *s; }
  session::Session* operator->() { return s.get(); }

  // Everything written to the local screen since the last call.
  std::string take_local() {
    std::string out = screen.output();
    screen.clear_output();
    return out;
  }

 private:
  std::unique_ptr<rig::FakeHost> owned_host_;

 public:
  rig::FakeHost& host;
  rig::FakeConsole screen;
  rig::FakeLine line;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<session::Session> s;
  std::unique_ptr<session::Services> services;
};

}  // namespace comm::testing
