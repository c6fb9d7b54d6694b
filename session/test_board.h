// A session for the session layer's tests: a fake host whose drive C: can hold a sample board, a
// scripted local keyboard with a record of the local screen, and a fake line on COM1.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"
#include "session/program_end.h"
#include "session/sample_board.h"
#include "session/session.h"
#include "session/services.h"
#include "session/startup.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"
#include "testing/fake_line.h"
#include "testing/faulty_files.h"

namespace session::testing {

// The fake clock starts at 12:00 on 15 March 1994; the sample caller logs on five minutes before.
inline constexpr int kLoginMinute = 11 * 60 + 55;
inline constexpr std::string_view kToday = "940315";

// What ran and how it ended.
struct Ended {
  bool ended = false;
  int exit_code = -1;
};

class BoardSession {
 public:
  BoardSession() {
    host.parts().console = &screen;
    host.parts().com[0] = &line;
    machine = std::make_unique<pc::Machine>(host.parts());
    services.reset();  // it is installed in the session it replaces
    s = std::make_unique<Session>(*machine);
    services = std::make_unique<session::Services>(*s);
  }
  // With a fault-injecting wrapper around the host's files, and a printer on LPT1.
  explicit BoardSession(bool faulty, bool with_printer = false) {
    host.parts().console = &screen;
    host.parts().com[0] = &line;
    if (with_printer) host.parts().lpt[0] = &printer;
    if (faulty) {
      files = std::make_unique<rig::FaultyFiles>(host.files());
      host.use_files(files.get());
    }
    machine = std::make_unique<pc::Machine>(host.parts());
    services.reset();  // it is installed in the session it replaces
    s = std::make_unique<Session>(*machine);
    services = std::make_unique<session::Services>(*s);
  }

  Session& operator*() { return *s; }
  Session* operator->() { return s.get(); }

  static SampleBoardOptions options() {
    SampleBoardOptions o;
    o.login_minute = kLoginMinute;
    o.log_lines = 40;
    return o;
  }

  // Writes a sample board onto drive C: (C:\PCB).
  SampleBoard board(SampleBoardOptions o = options()) {
    o.folder = host.root();
    return write_sample_board(o);
  }

  // The module start-up with a command line (the arguments after the program name).
  void start(std::vector<std::string> args) {
    start_up(*s, std::span<const std::string>(args));
    take_local();
  }

  // The usual command line of the sample board.
  void start_remote() { start({"C:\\PCB\\TALLY.CNF", "C:\\PCB"}); }
  void start_local() { start({"C:\\PCB\\TALLY.CNF", "C:\\PCB", "LOCAL"}); }

  // Runs f until it returns or ends the program.
  template <class F>
  Ended run(F&& f) {
    try {
      f();
      return {};
    } catch (const ProgramEnd& e) {
      return {true, e.exit_code};
    }
  }

  std::string take_local() {
    std::string out = screen.output();
    screen.clear_output();
    return out;
  }

  std::string file(std::string_view relative) const { return host.read_file(relative); }

  // The lines of a CR LF text file.
  std::vector<std::string> lines(std::string_view relative) const {
    std::vector<std::string> out;
    std::string text = host.read_file(relative);
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        out.push_back(text.substr(at));
        break;
      }
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }

  rig::FakeHost host;
  rig::FakeConsole screen;
  rig::FakeLine line;
  rig::FakeLine printer;  // on LPT1 when asked for
  std::unique_ptr<rig::FaultyFiles> files;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<Session> s;
  std::unique_ptr<session::Services> services;
};

}  // namespace session::testing
