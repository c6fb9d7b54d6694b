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
  std::vector<std::pair<std::string, std::string>> env;  // more variables (PCBDOOR ...)
  std::vector<std::string> args;  // replaces the usual CONFIG_FILE SYSTEM_DIR [LOCAL]
  bool default_args = true;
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
  // Closes the caller's side (a dropped line) or the sysop's keyboard.
  void hang_up();
  // The exit code; -1 when the door had to be killed at the time bound.
  int wait_exit();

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
  int status_ = -1;
  bool exited_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string raw_;
  std::string errors_;
  std::size_t mark_ = 0;  // expect looks in plain() from here
};

// Text with the ANSI escape sequences (ESC [ parameters letter) removed.
std::string without_sequences(std::string_view raw);

// Occurrences of needle in text.
int count_of(std::string_view text, std::string_view needle);

}  // namespace e2e
