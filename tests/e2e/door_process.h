// End-to-end sessions of the real tallyscope executable on a board written by mkboard.
//
// A remote session puts the caller on one end of a socketpair (TALLYSCOPE_COM1=fd:3 in the
// door) and plays the caller on the other; a LOCAL session runs the stream console and plays the
// sysop through the door's standard input and output. Every session has a time bound: past it
// the door is killed and the waiting call fails, so a test never hangs.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/text.h"

namespace e2e {

// How long one session may take at most, from its start to its exit.
inline constexpr std::chrono::seconds kSessionBound{90};

// A sample board in a fresh temporary folder (drive C:), removed with everything in it.
class Board {
 public:
  explicit Board(const std::vector<std::string>& mkboard_options = {});
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  bool ok() const { return ok_; }
  const std::string& root() const { return root_; }
  std::string node() const { return root_ + "/PCB"; }
  // A file of the node directory ("" when it cannot be read); names as on the host.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;
  void append(std::string_view name, std::string_view bytes) const;

 private:
  std::string root_;
  bool ok_ = false;
};

struct DoorOptions {
  bool local = false;  // a LOCAL session on the stream console, else a caller on fd 3
  // More variables (PCBDOOR ...); one the door gets anyway takes the value given here.
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unset;  // variables the door is started without (TALLYSCOPE_DRIVE_C)
  std::vector<std::string> args;   // replaces the usual CONFIG_FILE SYSTEM_DIR [LOCAL]
  bool default_args = true;
  // The door's working directory; empty: the board's node directory.
  std::string work_dir;
  // A limit on the size of the files the door writes (the host's RLIMIT_FSIZE, SIGXFSZ left at
  // its default as a host leaves it: the door must make a write past it fail as on a full disk);
  // negative: none.
  long long file_size_limit = -1;
  // A remote session whose sysop has the stream console: what the local screen shows is kept
  // (local_screen()), and the local keyboard stays open until end_local_keyboard().
  bool local_screen = false;
  // How long the session may take at most.
  std::chrono::seconds bound = kSessionBound;
  // The door's TALLYSCOPE_COM1 in a remote session. A value that begins with "fd:3" (options may
  // follow, as in "fd:3,telnet") puts the caller on the socketpair; any other line (a listen:
  // line the test connects to itself) leaves the Door without a caller end.
  std::string line = "fd:3";
  // When above 0: the send buffer of the door's end of the socketpair, so that output the caller
  // does not read backs up into the door after a few kilobytes.
  int line_send_buffer = 0;
  // Descriptors of the test the door is started with, as a host hands over a caller's socket:
  // the test's `from` is the door's `at`, left open across exec. The test keeps its own.
  struct Inherited {
    int from;
    int at;
  };
  std::vector<Inherited> inherit;
};

class Door {
 public:
  Door(const Board& board, DoorOptions options = {});
  ~Door();  // kills the door if it still runs
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Waits until text has appeared in what the caller saw (colour sequences left out) since the
  // last expect; true when it did, false at the end of the output or the time bound.
  bool expect(std::string_view text);
  // Waits for the first of texts to appear; its index, or -1 as expect would fail.
  int expect_any(std::initializer_list<std::string_view> texts);
  // Takes in what the door sends for a moment: a caller who reads a prompt before typing, so a
  // key is not thrown away as type-ahead by a menu that flushes its input.
  void settle();
  // Sends keys as the caller (or the sysop at the local keyboard) types them.
  void send(std::string_view keys);
  // Sends many bytes as the caller, taking in what the door sends meanwhile so that neither side
  // waits for the other; stops early when the door has gone or at the time bound. The number of
  // bytes the door's line took.
  std::size_t feed(std::string_view bytes);
  // Takes in output until none has come for quiet_ms; false when it still flowed after
  // at_most_ms or when the output ended.
  bool quiet_for(int quiet_ms, int at_most_ms);
  // Closes the caller's side (a dropped line) or the sysop's keyboard.
  void hang_up();
  // The caller stops reading: from now on nothing the door sends is taken in (waits and expects
  // only wait), so the door's output backs up into it once the line's buffers are full.
  void stop_reading() { reading_ = false; }
  // From now on the caller takes in at most `piece` bytes at a time and pauses for pause_ms after
  // each (a line slower than the door); a piece of 0 takes in all there is again.
  void read_slowly(std::size_t piece, int pause_ms) {
    read_piece_ = piece;
    read_pause_ms_ = pause_ms;
  }
  // Takes in at once, in one piece after another, all that has arrived, without waiting.
  void take_in_arrived();
  // Bytes that have arrived in the caller's socket and are not taken in yet.
  std::size_t unread() const;
  // The exit code; -1 when the door had to be killed at the time bound.
  int wait_exit();

  // Plays the caller on fd from now on (a connection the test made for a line that is not the
  // socketpair, such as one the door connected to); the Door closes it in the end.
  void take_caller(int fd);

  // Closes the caller's end of the line altogether, as a caller whose connection is gone: the
  // door reads the end and its writes fail. What the door sent before is still in raw().
  void close_line();
  // Sends the door a signal, as a host does (SIGHUP when it has hung up on the caller).
  void signal(int sig);
  // Waits for the exit as a host does once it has hung up: SIGTERM after 5 s, SIGKILL after
  // 10 s. The exit code; -1 when the door had to be killed.
  int wait_exit_as_host();
  // Waits for the exit for at most bound, then kills the door. The exit code; -1 when killed.
  int wait_exit_within(std::chrono::milliseconds bound);
  // What the sysop's local screen showed (local_screen sessions), as bytes.
  const std::string& local_screen();
  // Waits until text has appeared on the local screen; false at the time bound or its end.
  bool expect_local(std::string_view text);
  // The sysop's keyboard ends (the stream console's input is closed).
  void end_local_keyboard();

  // Everything the caller saw, as bytes and with the colour and screen sequences left out.
  const std::string& raw() const { return raw_; }
  std::string plain() const;
  const std::string& errors();

 private:
  bool read_some(int timeout_ms);
  void kill_now();

  int pid_ = -1;
  int io_fd_ = -1;     // the caller's socket end, or the door's standard output
  int keys_fd_ = -1;   // where keys go: the socket, or the door's standard input
  int error_fd_ = -1;  // the door's standard error
  bool eof_ = false;
  bool reading_ = true;
  std::size_t read_piece_ = 0;  // read_slowly
  int read_pause_ms_ = 0;
  int status_ = -1;
  bool exited_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string raw_;
  std::string seen_;           // raw_ without sequences, as far as its sequences are complete
  std::size_t seen_from_ = 0;  // where in raw_ seen_ goes on
  std::string errors_;
  std::size_t mark_ = 0;    // expect looks in plain() from here
  int screen_fd_ = -1;      // the local screen (local_screen sessions)
  int local_keys_fd_ = -1;  // the local keyboard (local_screen sessions)
  bool screen_eof_ = false;
  std::string screen_;
  std::size_t screen_mark_ = 0;
  void read_screen(int timeout_ms);
  int wait_exit_bounded(std::chrono::milliseconds bound, std::chrono::milliseconds term_after);
};

// Appends raw from `from` on to out with the complete ANSI escape sequences left out; gives
// where it stopped: at the end, or at a sequence whose end has not come yet.
std::size_t strip_sequences(std::string_view raw, std::size_t from, std::string& out);

// Text with the ANSI escape sequences (ESC [ parameters letter) removed.
std::string without_sequences(std::string_view raw);

using rig::count_of;

}  // namespace e2e
