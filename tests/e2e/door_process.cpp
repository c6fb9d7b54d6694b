/*
 * Runs the tallyscope executable as a child process on a temporary board folder and plays the
 * person at the other end of its line or console. The Door constructor prepares arguments,
 * environment and descriptors, then forks. From there read_some moves output into raw_, a copy
 * without escape sequences grows in seen_, and expect_any searches that copy from mark_ on. Waits
 * such as expect_any and wait_exit loop over short reads and check deadline_ between them. exited_
 * and status_ record that the child has been reaped, after which its process id is no longer
 * signalled. A Board has to outlive its Door, since its destructor removes the folder the door
 * works in.
 */
#include "door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Runs a program to its end with the arguments given; its exit code, or -1.
int run(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execv(a[0], a.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio flushing that belong
    // to the test process this child was copied from.
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code, so it counts as -1 like a failed fork.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The node directory's entry of that name, found without regard to case as the door finds it.
fs::path find_in(const fs::path& dir, std::string_view name) {
  // With the error code a directory that cannot be opened gives an empty loop instead of an
  // exception, and the plain path below is returned.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    // Equal lengths are also what keeps name[i] within bounds in the loop below.
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i) {
      // The casts matter because toupper is undefined for negative values, which a plain char
      // above 127 can be.
      same = std::toupper(static_cast<unsigned char>(n[i])) ==
             std::toupper(static_cast<unsigned char>(name[i]));
    }
    if (same) return e.path();
  }
  // Without a match the name is used as given, so write and append create the file under that
  // spelling and exists gives false.
  return dir / std::string(name);
}

}  // namespace

Board::Board(const std::vector<std::string>& mkboard_options) {
  char tmpl[] = "/tmp/tallyscope-e2e-XXXXXX";
  // mkdtemp fills in the X characters in place, hence the writable array. On failure root_ stays
  // empty and ok_ false, and the destructor then removes nothing.
  if (mkdtemp(tmpl) == nullptr) return;
  root_ = tmpl;
  std::vector<std::string> argv{MKBOARD_BIN};
  argv.insert(argv.end(), mkboard_options.begin(), mkboard_options.end());
  argv.push_back(root_);
  ok_ = run(argv) == 0;
}

Board::~Board() {
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

std::string Board::read(std::string_view name) const {
  return read_file(find_in(node(), name));
}

bool Board::exists(std::string_view name) const {
  std::error_code ec;
  return fs::exists(find_in(node(), name), ec);
}

void Board::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(find_in(node(), name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Board::append(std::string_view name, std::string_view bytes) const {
  std::ofstream out(find_in(node(), name), std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The time bound starts here, before the fork, so the door's own start-up counts against it.
Door::Door(const Board& board, DoorOptions options)
    : deadline_(std::chrono::steady_clock::now() + options.bound) {
  std::vector<std::string> args{TALLYSCOPE_BIN};
  if (options.default_args) {
    args.emplace_back("C:\\PCB\\TALLY.CNF");
    args.emplace_back("C:\\PCB");
    if (options.local) args.emplace_back("LOCAL");
  }
  args.insert(args.end(), options.args.begin(), options.args.end());

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    // Settings from the shell that runs the tests are left out, so only what is added below
    // decides how the door is set up. rfind with position 0 is a prefix test.
    if (v.rfind("TALLYSCOPE_", 0) == 0 || v.rfind("PCBDOOR=", 0) == 0) continue;
    env.emplace_back(v);
  }
  env.push_back("TALLYSCOPE_DRIVE_C=" + board.root());
  if (options.local) {
    env.emplace_back("TALLYSCOPE_CONSOLE=stream");
  } else {
    env.push_back("TALLYSCOPE_COM1=" + options.line);
    env.emplace_back(options.local_screen ? "TALLYSCOPE_CONSOLE=stream"
                                          : "TALLYSCOPE_CONSOLE=none");
  }
  auto drop = [&](const std::string& name) {
    // The "=" keeps the match to the whole name: dropping PCBDOOR leaves a variable called
    // PCBDOOR2 alone.
    std::erase_if(env, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
  };
  for (const auto& [name, value] : options.env) {
    drop(name);  // the test's value replaces the usual one
    env.push_back(name + "=" + value);
  }
  // Runs last, so a name listed in both env and unset ends up absent.
  for (const std::string& name : options.unset) drop(name);

  int line[2] = {-1, -1};  // remote: the caller's end and the door's end
  int in[2] = {-1, -1};    // local: the door's standard input
  int out[2] = {-1, -1};   // local: the door's standard output
  int err[2] = {-1, -1};
  // For an "fd:3" line whose socketpair succeeds, the second condition is false and control goes
  // on to the third, so a session with local_screen gets both the socketpair and the pipes.
  if (options.local) {
    if (pipe(in) != 0 || pipe(out) != 0) return;
  } else if (options.line.rfind("fd:3", 0) == 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, line) != 0) {
    return;
  } else if (options.local_screen && (pipe(in) != 0 || pipe(out) != 0)) {
    return;
  }
  if (pipe(err) != 0) return;
  if (line[1] >= 0 && options.line_send_buffer > 0) {
    setsockopt(line[1], SOL_SOCKET, SO_SNDBUF, &options.line_send_buffer,
               sizeof options.line_send_buffer);
  }

  const std::string node = options.work_dir.empty() ? board.node() : options.work_dir;
  pid_ = fork();
  if (pid_ == 0) {
    if (options.local) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
    } else if (options.local_screen) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(line[1], 3);
    } else {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      if (line[1] >= 0) {
        dup2(line[1], 3);
      } else {
        // The door has no caller on this descriptor here, so one the test happens to have open at
        // 3 must not reach it.
        close(3);
      }
    }
    dup2(err[1], STDERR_FILENO);
    // Out of the way of the descriptors set up here, then where the door finds them.
    std::vector<int> parked;
    // All sources are copied to 256 or above before any target is written, so targets may overlap
    // sources. With 5 to 4 and 4 to 5, both are parked first and then placed, and neither
    // overwrites the other. The parked copies vanish at exec, while the dup2 copies stay open.
    for (const DoorOptions::Inherited& i : options.inherit) {
      parked.push_back(fcntl(i.from, F_DUPFD_CLOEXEC, 256));
    }
    // This also closes the child's copies of the test's own pipe ends. If the door kept the write
    // end of its own standard input, it would never see that input end. It has to come before the
    // inherited descriptors are placed, or it would close them again.
    for (int fd = 4; fd < 256; ++fd) close(fd);
    for (std::size_t i = 0; i < parked.size(); ++i) dup2(parked[i], options.inherit[i].at);
    // The codes 126, 125 and 127 come back through wait_exit and tell a failed chdir, setrlimit
    // and execve apart.
    if (chdir(node.c_str()) != 0) _exit(126);
    if (options.file_size_limit >= 0) {
      // As a host leaves it: a write past the limit would end a process that did not see to it.
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    std::vector<char*> a;
    for (const std::string& s : args) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    std::vector<char*> e;
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    execve(a[0], a.data(), e.data());
    _exit(127);
  }
  // The parent gives up the door's ends. If it kept a write end of the output pipe open, reading
  // would never reach the end after the door exits.
  if (options.local) {
    close(in[0]);
    close(out[1]);
    keys_fd_ = in[1];
    io_fd_ = out[0];
  } else {
    // For a line that is not on fd 3 both ends are -1, so io_fd_ and keys_fd_ stay unset until
    // take_caller.
    close(line[1]);
    keys_fd_ = io_fd_ = line[0];
    if (options.local_screen) {
      close(in[0]);
      close(out[1]);
      local_keys_fd_ = in[1];
      screen_fd_ = out[0];
      fcntl(screen_fd_, F_SETFL, fcntl(screen_fd_, F_GETFL) | O_NONBLOCK);
    }
  }
  close(err[1]);
  error_fd_ = err[0];
  // In a remote session this descriptor is also keys_fd_, so writes to the door become
  // non-blocking as well. The local keyboard pipes stay blocking.
  if (io_fd_ >= 0) fcntl(io_fd_, F_SETFL, fcntl(io_fd_, F_GETFL) | O_NONBLOCK);
  fcntl(error_fd_, F_SETFL, fcntl(error_fd_, F_GETFL) | O_NONBLOCK);
}

Door::~Door() {
  kill_now();
  // In a remote session both members hold the same descriptor, which must be closed only once.
  if (keys_fd_ >= 0 && keys_fd_ != io_fd_) close(keys_fd_);
  if (io_fd_ >= 0) close(io_fd_);
  if (error_fd_ >= 0) close(error_fd_);
  if (local_keys_fd_ >= 0) close(local_keys_fd_);
  if (screen_fd_ >= 0) close(screen_fd_);
}

void Door::kill_now() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    // Reaps the child so that no zombie stays behind. status_ is then overwritten with -1, which
    // wait_exit reports as a killed door.
    waitpid(pid_, &status_, 0);
    exited_ = true;
    status_ = -1;
  }
}

// True means data came or the wait merely timed out. False means there is nothing to wait for
// (output ended, no descriptor, reading stopped), so loops that call it may have to sleep by
// themselves.
bool Door::read_some(int timeout_ms) {
  read_screen(0);  // a local screen nobody reads would fill its pipe and stop the door
  if (eof_ || io_fd_ < 0) return false;
  if (!reading_) {
    // poll without descriptors is a plain sleep, which keeps the caller's waiting loop from
    // spinning.
    poll(nullptr, 0, timeout_ms);
    return false;
  }
  pollfd p{io_fd_, POLLIN, 0};
  const int r = poll(&p, 1, timeout_ms);
  if (r <= 0) return r == 0 || errno == EINTR;
  char buf[65536];
  const std::size_t piece = read_piece_ > 0 ? std::min(read_piece_, sizeof buf) : sizeof buf;
  const ssize_t n = read(io_fd_, buf, piece);
  if (n > 0) {
    raw_.append(buf, static_cast<std::size_t>(n));
    // Only the new part of raw_ is processed. The returned position may lie before its end when a
    // sequence is cut off, and the next read resumes there.
    seen_from_ = strip_sequences(raw_, seen_from_, seen_);
    if (read_piece_ > 0) poll(nullptr, 0, read_pause_ms_);
    return true;
  }
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) eof_ = true;
  return !eof_;
}

// Lifts the read_slowly limit for the duration, so no pause is made between pieces. The read_some
// result must stay in the condition: after stop_reading it takes in nothing, and unread() alone
// would keep the loop going forever.
void Door::take_in_arrived() {
  const std::size_t piece = read_piece_;
  read_piece_ = 0;
  while (unread() > 0 && read_some(0)) {
  }
  read_piece_ = piece;
}

std::size_t Door::unread() const {
  int n = 0;
  if (io_fd_ < 0 || eof_ || ioctl(io_fd_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<std::size_t>(n);
}

bool Door::expect(std::string_view text) {
  return expect_any({text}) == 0;
}

// The earliest match in the output wins, not the first in the list; on a tie the one listed first
// wins. With "abc" unread and the texts "c" and "b", "b" is found at 1, the result is 1 and mark_
// moves to 2, so a later expect still finds "c".
int Door::expect_any(std::initializer_list<std::string_view> texts) {
  for (;;) {
    const std::string& seen = seen_;
    int best = -1;
    std::size_t best_at = std::string::npos;
    std::size_t best_end = 0;
    int i = 0;
    for (std::string_view text : texts) {
      const std::size_t at = seen.find(text, mark_);
      if (at != std::string::npos && at < best_at) {
        best = i;
        best_at = at;
        best_end = at + text.size();
      }
      ++i;
    }
    if (best >= 0) {
      mark_ = best_end;
      return best;
    }
    // Checked after the search, so text that came just before the end is still found.
    if (eof_) return -1;
    if (std::chrono::steady_clock::now() >= deadline_) {
      kill_now();
      return -1;
    }
    read_some(50);
  }
}

void Door::settle() {
  // Reads for the full 250 ms even if nothing arrives; quiet_for is the call that returns as soon
  // as output pauses.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (std::chrono::steady_clock::now() < until && !eof_) read_some(25);
}

void Door::send(std::string_view keys) {
  while (!keys.empty() && keys_fd_ >= 0) {
    const ssize_t n = write(keys_fd_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    // On the non-blocking socket a full buffer also ends the loop, leaving the rest unsent. feed
    // is the call that waits for room.
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::size_t Door::feed(std::string_view bytes) {
  std::size_t sent = 0;
  // Only the caller's socket: a write to it never raises SIGPIPE in the test.
  if (keys_fd_ < 0 || keys_fd_ != io_fd_) return 0;
  while (sent < bytes.size() && !eof_) {
    if (std::chrono::steady_clock::now() >= deadline_) {
      kill_now();
      break;
    }
    pollfd p{keys_fd_, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    // Output is taken in even while there is more to send, otherwise a door blocked on its own
    // writes might stop reading. A hang-up goes through here too, so that read_some can set eof_
    // and end the loop.
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) read_some(0);
    if ((p.revents & POLLOUT) == 0) continue;
    const ssize_t n =
        ::send(keys_fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      break;  // the door has closed its end
    }
  }
  return sent;
}

bool Door::quiet_for(int quiet_ms, int at_most_ms) {
  const auto start = std::chrono::steady_clock::now();
  auto last = start;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (eof_) return false;
    if (now - last >= std::chrono::milliseconds(quiet_ms)) return true;
    if (now - start >= std::chrono::milliseconds(at_most_ms) || now >= deadline_) return false;
    // Growth of raw_ is the test for activity, because read_some also returns true when it only
    // timed out.
    const std::size_t before = raw_.size();
    read_some(10);
    if (raw_.size() != before) last = std::chrono::steady_clock::now();
  }
}

void Door::hang_up() {
  if (keys_fd_ < 0) return;
  if (keys_fd_ == io_fd_) {
    // Closing just the sending direction lets the door read the end of its input while the caller
    // can still take in its last output. The descriptor serves both directions, so it stays open.
    shutdown(keys_fd_, SHUT_WR);
  } else {
    close(keys_fd_);
    keys_fd_ = -1;
  }
}

// Polls for the exit instead of blocking in waitpid, since a door stuck on a full pipe or socket
// would never get to exit. Calling it again after the exit skips the loop and gives the same code.
int Door::wait_exit() {
  while (!exited_) {
    if (pid_ <= 0) return -1;
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline_) {
      kill_now();
      return -1;
    }
    if (!read_some(20)) poll(nullptr, 0, 20);  // keep draining what the door still sends
  }
  // What came before the end; a line the board still holds has no end of its own to read.
  for (std::size_t before = std::string::npos; !eof_ && raw_.size() != before;) {
    before = raw_.size();
    read_some(0);
  }
  if (status_ < 0) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// raw_, seen_ and mark_ carry over, so output from the new connection is appended to what was seen
// before. eof_ has to be cleared or nothing would be read from it.
void Door::take_caller(int fd) {
  if (keys_fd_ >= 0 && keys_fd_ != io_fd_) close(keys_fd_);
  if (io_fd_ >= 0) close(io_fd_);
  keys_fd_ = io_fd_ = fd;
  eof_ = false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void Door::close_line() {
  if (io_fd_ < 0 || keys_fd_ != io_fd_) return;
  close(io_fd_);
  io_fd_ = keys_fd_ = -1;
  // No more output can come, so a waiting expect fails at once instead of running to the time
  // bound.
  eof_ = true;
}

void Door::signal(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

int Door::wait_exit_as_host() {
  return wait_exit_bounded(std::chrono::seconds(10), std::chrono::seconds(5));
}

int Door::wait_exit_within(std::chrono::milliseconds bound) {
  // With both times equal the bound check comes first in the loop, so the door is killed without a
  // SIGTERM before it.
  return wait_exit_bounded(bound, bound);
}

int Door::wait_exit_bounded(std::chrono::milliseconds bound, std::chrono::milliseconds term_after) {
  const auto start = std::chrono::steady_clock::now();
  bool termed = false;
  while (!exited_ && pid_ > 0) {
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      break;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The session's deadline_ still applies, so the wait can end earlier than bound.
    if (waited >= bound || std::chrono::steady_clock::now() >= deadline_) {
      kill_now();
      return -1;
    }
    if (!termed && waited >= term_after) {
      kill(pid_, SIGTERM);
      termed = true;
    }
    if (!read_some(20)) poll(nullptr, 0, 20);
  }
  // The child is already reaped here, so this only drains the remaining output and decodes
  // status_.
  return wait_exit();
}

void Door::read_screen(int timeout_ms) {
  if (screen_fd_ < 0 || screen_eof_) return;
  if (timeout_ms > 0) {
    pollfd p{screen_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
  }
  char buf[4096];
  // Reads until the pipe is empty. The descriptor is non-blocking, so with a timeout of 0 this
  // returns at once when nothing is there.
  for (;;) {
    const ssize_t n = read(screen_fd_, buf, sizeof buf);
    if (n > 0) {
      screen_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) screen_eof_ = true;
    return;
  }
}

const std::string& Door::local_screen() {
  read_screen(0);
  return screen_;
}

bool Door::expect_local(std::string_view text) {
  for (;;) {
    const std::size_t at = screen_.find(text, screen_mark_);
    if (at != std::string::npos) {
      screen_mark_ = at + text.size();
      return true;
    }
    if (screen_eof_ || screen_fd_ < 0) return false;
    if (std::chrono::steady_clock::now() >= deadline_) {
      kill_now();
      return false;
    }
    read_screen(50);
    // The caller's line is drained too, since a door blocked on it would not get to draw the
    // awaited text.
    read_some(0);
  }
}

void Door::end_local_keyboard() {
  if (local_keys_fd_ >= 0) close(local_keys_fd_);
  local_keys_fd_ = -1;
}

std::string Door::plain() const {
  return without_sequences(raw_);
}

// Collects what has arrived so far without waiting and adds it to earlier calls' text. For the
// complete output, call it after the door has exited.
const std::string& Door::errors() {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(error_fd_, buf, sizeof buf);
    if (n <= 0) break;
    errors_.append(buf, static_cast<std::size_t>(n));
  }
  return errors_;
}

// The return value is the `from` of the next call. If raw ends in ESC [ 3, it stops at that ESC
// and appends nothing of it; once "1mHi" has followed, the next call starts at the same ESC, skips
// five bytes and appends "Hi". An ESC followed by something other than [ is copied like any other
// character.
std::size_t strip_sequences(std::string_view raw, std::size_t from, std::string& out) {
  std::size_t i = from;
  while (i < raw.size()) {
    if (raw[i] == '\x1b') {
      if (i + 1 >= raw.size()) break;  // the rest of it has not come yet
      if (raw[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < raw.size() && !(raw[end] >= '@' && raw[end] <= '~')) ++end;
        if (end >= raw.size()) break;
        i = end + 1;
        continue;
      }
    }
    out += raw[i++];
  }
  return i;
}

// Works on finished text, so a sequence cut off at the end is dropped, where strip_sequences would
// wait for the rest.
std::string without_sequences(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      // The scan stops on the final letter and the loop's own increment steps over it: for ESC [ 2
      // J A it stops at J, index 3, and goes on with A.
      i += 2;
      while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      continue;
    }
    out += raw[i];
  }
  return out;
}

}  // namespace e2e
