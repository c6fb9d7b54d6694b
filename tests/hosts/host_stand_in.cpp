/*
 * Plays the host's and the caller's part in a door's run: it writes out a launcher script, builds
 * its environment, starts it, exchanges text with it and compares the board's files afterwards.
 * Caller's methods share one buffer of plain text, which take fills and expect searches onward
 * from a mark. The end of the caller's line does not reap the process, so its exit code comes
 * separately from wait_child. torn_files needs a files_of snapshot taken before the door starts.
 */
#include "host_stand_in.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace hosts {

namespace {

namespace fs = std::filesystem;

// USERS is read as fixed-size records, so record 2 covers bytes 400 to 799.
constexpr std::size_t kUserRecord = 400;
constexpr std::size_t kLogLine = 64;  // 62 characters and CR LF

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Leaves out the escape sequences of colour and cursor, as a person reads the screen.
void append_plain(std::string_view raw, std::string& out) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      // Here i stands on the sequence's final byte, and the loop's ++i steps over it: ESC[1;33mHi
      // leaves Hi.
      continue;
    }
    out += raw[i];
  }
}

}  // namespace

std::string launcher(std::string_view name, const std::string& dir) {
  const std::string readme = read_file(README_PATH);
  const std::string marker = "<!-- launcher: " + std::string(name) + " -->";
  std::size_t at = readme.find(marker);
  if (at == std::string::npos) return {};
  at = readme.find("```sh\n", at);
  if (at == std::string::npos) return {};
  // Steps over the six characters of the opening fence, its newline included.
  at += 6;
  const std::size_t end = readme.find("```", at);
  if (end == std::string::npos) return {};
  const std::string path = dir + "/" + std::string(name) + ".sh";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it is made executable and run.
  std::ofstream(path, std::ios::binary) << readme.substr(at, end - at);
  ::chmod(path.c_str(), 0755);
  return path;
}

std::vector<std::string> launcher_environment(const e2e::Board& board) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    // The first prefix has no equals sign, so it also drops names such as TALLYSCOPE_DRIVE_C; the
    // other two match only the exact variable.
    if (v.rfind("TALLYSCOPE", 0) == 0 || v.rfind("BOARD=", 0) == 0 || v.rfind("PCBDOOR=", 0) == 0) {
      continue;
    }
    env.emplace_back(v);
  }
  env.push_back("BOARD=" + board.root());
  env.push_back(std::string("TALLYSCOPE=") + TALLYSCOPE_BIN);
  return env;
}

// Owns fd from here on. Non-blocking mode makes a read or write that cannot proceed return EAGAIN.
Caller::Caller(int fd) : fd_(fd) {
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

Caller::~Caller() {
  if (fd_ >= 0) ::close(fd_);
}

// True means the line has not ended, not that bytes came: a timeout gives true as well.
bool Caller::take(std::chrono::milliseconds wait) {
  if (ended_ || fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buf[4096];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n > 0) {
    append_plain(std::string_view(buf, static_cast<std::size_t>(n)), plain_);
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  ended_ = true;  // end of file, or EIO once the pty's other side is gone
  return false;
}

bool Caller::expect(std::string_view text, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    // Searches all text since the last match, so a phrase that arrives in two reads is still
    // found, and one already matched is not matched again.
    const std::size_t found = plain_.find(text, mark_);
    if (found != std::string::npos) {
      mark_ = found + text.size();
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!take(std::chrono::milliseconds(50)) && plain_.find(text, mark_) == std::string::npos) {
      return false;
    }
  }
}

void Caller::send(std::string_view keys) {
  // A person reads the prompt before typing: what the door sent is taken in first.
  for (int i = 0; i < 4; ++i) take(std::chrono::milliseconds(50));
  while (!keys.empty() && fd_ >= 0) {
    // A write may accept only part of the keys; the rest is offered again.
    const ssize_t n = ::write(fd_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    }
  }
}

bool Caller::wait_end(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    // Output that arrives during the wait is still kept for seen().
    if (!take(std::chrono::milliseconds(50))) return true;
  }
  return false;
}

void Caller::hang_up() {
  if (fd_ >= 0) ::close(fd_);
  // Keeps the destructor from closing a number that may since belong to another descriptor.
  fd_ = -1;
}

BoardFiles files_of(const e2e::Board& board) {
  return {board.read("PCBOARD.SYS"), board.read("USERS"), board.read("CALLER")};
}

std::vector<std::string> torn_files(const BoardFiles& before, const BoardFiles& after, int user) {
  std::vector<std::string> torn;
  if (after.sys != before.sys && after.sys.size() != before.sys.size()) {
    torn.push_back("PCBOARD.SYS has " + std::to_string(after.sys.size()) + " bytes, not " +
                   std::to_string(before.sys.size()));
  }
  if (after.users.size() != before.users.size()) {
    torn.emplace_back("USERS changed its size");
  } else {
    for (std::size_t r = 0; r * kUserRecord < before.users.size(); ++r) {
      // user counts from 1 and r from 0: for user 2, r = 1 is skipped.
      if (static_cast<int>(r) + 1 == user) continue;
      if (before.users.compare(r * kUserRecord, kUserRecord, after.users, r * kUserRecord,
                               kUserRecord) != 0) {
        torn.push_back("USERS record " + std::to_string(r + 1) + " changed");
      }
    }
  }
  if (after.caller_log.compare(0, before.caller_log.size(), before.caller_log) != 0) {
    torn.emplace_back("the caller log lost what it held");
  } else {
    // substr would throw if the log had shrunk; the prefix check above has ruled that out.
    const std::string added = after.caller_log.substr(before.caller_log.size());
    if (added.size() % kLogLine != 0) torn.emplace_back("the caller log ends in a part line");
    for (std::size_t at = 0; at + kLogLine <= added.size(); at += kLogLine) {
      // With 128 bytes added, CR LF must stand at offsets 62 and 126.
      if (added.compare(at + kLogLine - 2, 2, "\r\n") != 0) {
        torn.emplace_back("a caller-log line is not whole");
        break;
      }
    }
  }
  return torn;
}

pid_t spawn_on_pty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   int& master) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // An inherited copy of a socket or pty would keep it open after the test closes its own.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    exec_or_exit(argv, env);
  }
  return pid;
}

// execve does not search PATH, so argv[0] must be a path. The pointers borrow from the strings,
// which must stay alive until the call.
void exec_or_exit(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> a;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  std::vector<char*> e;
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  ::execve(a[0], a.data(), e.data());
  ::_exit(127);
}

int wait_child(pid_t pid, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    int status = 0;
    // WNOHANG lets the loop keep its deadline; even a zero wait checks once.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A child ended by SIGKILL, signal 9, gives 137.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace hosts
