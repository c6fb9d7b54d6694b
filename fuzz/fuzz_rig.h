// A machine and session for one fuzz input, standing on one fake host kept for the whole run:
// a fresh temporary drive C: per input would cost more than most inputs take to run. Everything
// an input can change (screen, keyboard, line, machine, session, clock) is new for each input;
// the files a target reads are written again by the target before each run.
#pragma once

#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "comm/local_console.h"
#include "comm/serial.h"
#include "platform/host/fake_console.h"
#include "platform/host/fake_host.h"
#include "platform/host/fake_line.h"
#include "platform/pc/machine.h"
#include "session/program_end.h"
#include "session/session.h"
#include "session/startup.h"
#include "session/test_board.h"

namespace fuzz {

// The one fake host of a fuzzing process (its directory goes when the process ends normally).
inline host::FakeHost& shared_host() {
  static host::FakeHost host;
  return host;
}

class Rig {
 public:
  Rig() : host(shared_host()) {
    host.clock.set_now(start_time());
    host.clock.on_idle = nullptr;
    host.parts().console = &screen;
    host.parts().com = {};
    host.parts().com[0] = &line;
    host.parts().lpt = {};
    machine = std::make_unique<pc::Machine>(host.parts());
    s = std::make_unique<session::Session>(*machine);
  }
  ~Rig() {
    host.clock.on_idle = nullptr;
    host.parts().console = nullptr;
    host.parts().com = {};
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  session::Session& operator*() { return *s; }
  session::Session* operator->() { return s.get(); }

  // What a console test session has before any file is read: display on, the local console
  // started; remote adds a caller on COM1 through the interrupt-driven driver.
  void console_session(bool remote) {
    comm::init_local_console(*s);
    s->sys.record.fill(' ');
    s->sys.set_display_on(true);
    s->sys.set_caller_alarm(true);
    s->state.session_mode = 'K';
    s->state.local_mode = true;
    // A wait for a key that nothing answers ends after a minute of the fake clock.
    s->config.idle_timeout_minutes = 1;
    if (remote) {
      s->state.local_mode = false;
      s->state.use_bios_serial = false;
      s->state.session_mode = '-';
      s->config.comm_port = 1;
      comm::comm_open(*s);
    }
  }

  // The module start-up with the usual command line of the sample board in C:\PCB.
  void start_remote() {
    const std::vector<std::string> args{"C:\\PCB\\TALLY.CNF", "C:\\PCB"};
    session::start_up(*s, std::span<const std::string>(args));
  }

  // The session tests' sample board in C:\PCB, written once for the whole run.
  void sample_board() {
    static const bool written = [this] {
      session::SampleBoardOptions o = session::testing::BoardSession::options();
      o.folder = host.root();
      return session::write_sample_board(o).ok;
    }();
    if (!written) std::abort();
  }

  // Runs f until it returns (false) or ends the program (true, with its exit code).
  template <class F>
  bool ends(F&& f, int* exit_code = nullptr) {
    try {
      f();
      return false;
    } catch (const session::ProgramEnd& e) {
      if (exit_code != nullptr) *exit_code = e.exit_code;
      return true;
    }
  }

  // 1994-03-15 12:00, where a new fake clock starts.
  static host::WallTime start_time() {
    host::WallTime t;
    t.year = 1994;
    t.month = 3;
    t.day = 15;
    t.hour = 12;
    return t;
  }

  host::FakeHost& host;
  host::FakeConsole screen;
  host::FakeLine line;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<session::Session> s;
};

}  // namespace fuzz
