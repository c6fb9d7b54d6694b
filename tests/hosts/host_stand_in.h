// Stand-ins for the hosts that start the door: each plays its host as that host does it (how the
// caller is handed over, how the door is ended), runs a launcher taken from the README as it
// stands, and lets the test play the caller.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../e2e/door_process.h"

namespace hosts {

// The launcher of that name from README.md (the block after "<!-- launcher: NAME -->"), written
// into dir as an executable file; its path, or "" when the README has none.
std::string launcher(std::string_view name, const std::string& dir);

// The environment a launcher runs in: the test's own, without the door's variables, and with
// BOARD and TALLYSCOPE naming the board and the door built here.
std::vector<std::string> launcher_environment(const e2e::Board& board);

// The caller's end of whatever the host handed the door: a socket or a pty's master side.
class Caller {
 public:
  explicit Caller(int fd);
  ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // Waits until text has come (screen sequences left out) since the last expect; false at the
  // end of the output or after within.
  bool expect(std::string_view text,
              std::chrono::milliseconds within = std::chrono::milliseconds(20000));
  void send(std::string_view keys);
  // Waits until the door's end shows (end of file, or a pty's EIO); false after within.
  bool wait_end(std::chrono::milliseconds within);
  // The caller goes: the connection or terminal is closed from this side.
  void hang_up();
  const std::string& seen() const { return plain_; }

 private:
  bool take(std::chrono::milliseconds wait);
  int fd_;
  std::string plain_;
  std::size_t mark_ = 0;
  bool ended_ = false;
};

// The door's three files whose wholeness every ending must keep.
struct BoardFiles {
  std::string sys;
  std::string users;
  std::string caller_log;
};
BoardFiles files_of(const e2e::Board& board);

// What of the board is torn, compared with before: PCBOARD.SYS is the old bytes or a whole new
// image of the same size; USERS keeps its size and every record but the caller's (user) byte
// for byte; the caller log is the old one and whole 62-character lines after it. Empty: whole.
std::vector<std::string> torn_files(const BoardFiles& before, const BoardFiles& after, int user);

// A child process on a new pty of 80x25 (the pty is its controlling terminal and its standard
// input, output and error), running argv with env; master is the host's side.
pid_t spawn_on_pty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   int& master);

// In a child: runs argv with env in place of the process; exit code 127 when it cannot.
[[noreturn]] void exec_or_exit(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env);

// Waits for a child for at most within; its exit code, 128 + the signal that ended it, or -1
// when it still runs.
int wait_child(pid_t pid, std::chrono::milliseconds within);

}  // namespace hosts
