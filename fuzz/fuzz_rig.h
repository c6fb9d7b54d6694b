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

#include "comm/fake_session.h"
#include "console/test_session.h"
#include "platform/pc/machine.h"
#include "session/program_end.h"
#include "session/session.h"
#include "session/startup.h"
#include "session/test_board.h"
#include "testing/fake_host.h"

namespace fuzz {

// The one fake host of a fuzzing process (its directory goes when the process ends normally).
inline rig::FakeHost& shared_host() {
  static rig::FakeHost host;
  return host;
}

class Rig : public comm::testing::FakeSession {
 public:
  Rig() : FakeSession(shared_host()) {
    host.clock.set_now(start_time());
    host.clock.on_idle = nullptr;
    host.parts().com = {};
    host.parts().lpt = {};
    build(/*line_on_com1=*/true);
  }
  ~Rig() {
    host.clock.on_idle = nullptr;
    host.parts().console = nullptr;
    host.parts().com = {};
  }
  // What a console test session has before any file is read: display on, the local console
  // started; remote adds a caller on COM1 through the interrupt-driven driver.
  void console_session(bool remote) { console::testing::console_session(*this, remote); }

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
};

}  // namespace fuzz
