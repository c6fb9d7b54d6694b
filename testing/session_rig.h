// The machine and session a test runs on, built in one place over a fake host. The options say
// what the host has (the caller's line on COM1, a printer, a fault-injecting file system, a
// keyboard of the test's own, a sample board on drive C:) and how far the session is set up when
// the test gets it.
//
//   rig::SessionRig t({.remote = true, .start = rig::Start::session});
//   t.line.feed("Y\r");
//   ... console::get_key(*t) ...
//   EXPECT_EQ(t.take_sent(), "...");
//
// The folders' tests use short presets of it: TestSession (console/), LineSession (comm/),
// TestDoor (door/), BoardSession (session/), and the fuzz and benchmark sessions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/files.h"
#include "platform/pc/machine.h"
#include "session/program_end.h"
#include "session/services.h"
#include "session/session.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"
#include "testing/fake_line.h"
#include "testing/faulty_files.h"
#include "tools/boardgen/sample_board.h"

namespace rig {

// The serial driver a caller on COM1 talks through.
enum class Backend : std::uint8_t { interrupt, bios };

// What the session holds when the test gets it.
enum class Start : std::uint8_t {
  // As it was constructed: the test runs the start-up, which reads the board's files.
  none,
  // A session under way, as the start-up leaves it before any file is read: the local console
  // started with the display and the caller alarm on; the sysop at the local console, or with
  // remote the caller on COM1 through the back end, the driver open. A wait for a key that no
  // script answers ends after a minute of the fake clock, so a test never hangs.
  session,
  // For the serial driver's own tests: the local console started, the caller on COM1 at 19200
  // bps through the back end, the driver not opened yet.
  line,
};

struct SessionOptions {
  // The caller is on COM1, played by the test on line, rather than at the local console.
  bool remote = false;
  Backend backend = Backend::interrupt;
  // COM1 is wired to line for a local session too (the start-up finds the port PCBOARD.DAT
  // names and decides for itself).
  bool line_on_com1 = false;
  // The files go through a fault-injecting wrapper (faulty).
  bool faulty_files = false;
  // A printer on LPT1 (printer).
  bool printer = false;
  // A sample board written onto drive C: before the session is built (the folder is set to
  // drive C:); what was written is in written_board.
  std::optional<boardgen::SampleBoardOptions> board{};
  // The local screen and keyboard: a console of the test's own, which outlives the rig, in place
  // of the rig's.
  FakeConsole* console = nullptr;
  // No local console at all, as with TALLYSCOPE_CONSOLE=none: the machine keeps its screen in
  // memory and no key ever comes.
  bool no_console = false;
  // A host shared with others and kept past the rig (a fuzzing process keeps one for its whole
  // run): its clock starts again where a new one starts, and the rig wires its parts afresh and
  // unwires them when it goes. Null: a fresh host of the rig's own.
  FakeHost* host = nullptr;
  // Drives besides C: of a fresh host.
  host::DriveMap drives{};
  Start start = Start::none;
};

// How a run ended: by returning, or by ending the program with an exit code.
struct Ended {
  bool ended = false;
  int exit_code = -1;
};

class SessionRig {
 public:
  explicit SessionRig(SessionOptions o = {});
  ~SessionRig();
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;

  session::Session& operator*() { return *s; }
  session::Session* operator->() { return s.get(); }

  // Everything written to the local screen since the last call.
  std::string take_local();
  // Everything the caller received since the last call (what the driver holds is sent first).
  std::string take_sent();
  // Lets the machine take in what the line has (one time slice).
  void settle() { machine->give_up_time_slice(); }

  // Writes a sample board onto drive C: (C:\PCB).
  boardgen::SampleBoard board(boardgen::SampleBoardOptions o);
  boardgen::SampleBoard board();
  // The module start-up with a command line (the arguments after the program name); what it
  // showed on the local screen is taken.
  void start(std::vector<std::string> args);
  // The sample board's usual command lines.
  void start_remote();
  void start_local();

  // Runs f until it returns or ends the program.
  template <class F>
  Ended run(F&& f) {
    try {
      f();
      return {};
    } catch (const session::ProgramEnd& e) {
      return {true, e.exit_code};
    }
  }

  // A file below drive C: ("" when it cannot be read), and the lines of a CR LF text file.
  std::string file(std::string_view relative) const { return host.read_file(relative); }
  std::vector<std::string> lines(std::string_view relative) const;

 private:
  void start_local_console();
  void start_session(bool remote, Backend backend);
  void start_line(Backend backend);

  std::unique_ptr<FakeHost> owned_host_;
  bool shared_host_;

 public:
  FakeHost& host;
  std::unique_ptr<FaultyFiles> faulty;  // with faulty_files

 private:
  FakeConsole own_screen_;

 public:
  FakeConsole& screen;
  FakeLine line;                        // on COM1 when remote or line_on_com1
  FakeLine printer;                     // on LPT1 with printer
  boardgen::SampleBoard written_board;  // what the board option wrote
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<session::Session> s;
  std::unique_ptr<session::Services> services;  // installed in s
};

// The fake clock starts at 12:00 on 15 March 1994; the sample caller logs on five minutes before.
inline constexpr int kLoginMinute = 11 * 60 + 55;
inline constexpr std::string_view kToday = "940315";

// The sample board of the session tests: the caller logged on at kLoginMinute, 40 log lines.
boardgen::SampleBoardOptions sample_board_options();

// Sets the fake clock to 1994-03-<day> at minute (minutes since midnight).
void set_clock(SessionRig& t, int minute, int day = 15);

}  // namespace rig
