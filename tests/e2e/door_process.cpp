#include "door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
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
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(n[i])) ==
             std::toupper(static_cast<unsigned char>(name[i]));
    }
    if (same) return e.path();
  }
  return dir / std::string(name);
}

}  // namespace

Board::Board(const std::vector<std::string>& mkboard_options) {
  char tmpl[] = "/tmp/tallyscope-e2e-XXXXXX";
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

Door::Door(const Board& board, DoorOptions options)
    : deadline_(std::chrono::steady_clock::now() + kSessionBound) {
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
    if (v.rfind("TALLYSCOPE_", 0) == 0 || v.rfind("PCBDOOR=", 0) == 0) continue;
    env.emplace_back(v);
  }
  env.push_back("TALLYSCOPE_DRIVE_C=" + board.root());
  if (options.local) {
    env.emplace_back("TALLYSCOPE_CONSOLE=stream");
  } else {
    env.emplace_back("TALLYSCOPE_COM1=fd:3");
    env.emplace_back("TALLYSCOPE_CONSOLE=none");
  }
  for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);

  int line[2] = {-1, -1};  // remote: the caller's end and the door's end
  int in[2] = {-1, -1};    // local: the door's standard input
  int out[2] = {-1, -1};   // local: the door's standard output
  int err[2] = {-1, -1};
  if (options.local) {
    if (pipe(in) != 0 || pipe(out) != 0) return;
  } else if (socketpair(AF_UNIX, SOCK_STREAM, 0, line) != 0) {
    return;
  }
  if (pipe(err) != 0) return;

  const std::string node = board.node();
  pid_ = fork();
  if (pid_ == 0) {
    if (options.local) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
    } else {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(line[1], 3);
    }
    dup2(err[1], STDERR_FILENO);
    for (int fd = 4; fd < 256; ++fd) close(fd);
    if (chdir(node.c_str()) != 0) _exit(126);
    std::vector<char*> a;
    for (const std::string& s : args) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    std::vector<char*> e;
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    execve(a[0], a.data(), e.data());
    _exit(127);
  }
  if (options.local) {
    close(in[0]);
    close(out[1]);
    keys_fd_ = in[1];
    io_fd_ = out[0];
  } else {
    close(line[1]);
    keys_fd_ = io_fd_ = line[0];
  }
  close(err[1]);
  error_fd_ = err[0];
  fcntl(io_fd_, F_SETFL, fcntl(io_fd_, F_GETFL) | O_NONBLOCK);
  fcntl(error_fd_, F_SETFL, fcntl(error_fd_, F_GETFL) | O_NONBLOCK);
}

Door::~Door() {
  kill_now();
  if (keys_fd_ >= 0 && keys_fd_ != io_fd_) close(keys_fd_);
  if (io_fd_ >= 0) close(io_fd_);
  if (error_fd_ >= 0) close(error_fd_);
}

void Door::kill_now() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    exited_ = true;
    status_ = -1;
  }
}

bool Door::read_some(int timeout_ms) {
  if (eof_ || io_fd_ < 0) return false;
  pollfd p{io_fd_, POLLIN, 0};
  const int r = poll(&p, 1, timeout_ms);
  if (r <= 0) return r == 0 || errno == EINTR;
  char buf[4096];
  const ssize_t n = read(io_fd_, buf, sizeof buf);
  if (n > 0) {
    raw_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) eof_ = true;
  return !eof_;
}

bool Door::expect(std::string_view text) {
  return expect_any({text}) == 0;
}

int Door::expect_any(std::initializer_list<std::string_view> texts) {
  for (;;) {
    const std::string seen = plain();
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
    if (eof_) return -1;
    if (std::chrono::steady_clock::now() >= deadline_) {
      kill_now();
      return -1;
    }
    read_some(50);
  }
}

void Door::settle() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (std::chrono::steady_clock::now() < until && !eof_) read_some(25);
}

void Door::send(std::string_view keys) {
  while (!keys.empty() && keys_fd_ >= 0) {
    const ssize_t n = write(keys_fd_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Door::hang_up() {
  if (keys_fd_ < 0) return;
  if (keys_fd_ == io_fd_) {
    shutdown(keys_fd_, SHUT_WR);
  } else {
    close(keys_fd_);
    keys_fd_ = -1;
  }
}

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
  while (read_some(0) && !eof_) {
  }
  if (status_ < 0) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string Door::plain() const {
  return without_sequences(raw_);
}

const std::string& Door::errors() {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(error_fd_, buf, sizeof buf);
    if (n <= 0) break;
    errors_.append(buf, static_cast<std::size_t>(n));
  }
  return errors_;
}

std::string without_sequences(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      continue;
    }
    out += raw[i];
  }
  return out;
}

int count_of(std::string_view text, std::string_view needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

}  // namespace e2e
