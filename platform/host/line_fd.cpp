#include "platform/host/line_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace host {

namespace {

// Writes to something that is not a socket go in pieces no larger than a pipe takes at once, so
// a descriptor that polled writable does not block.
constexpr std::size_t kStreamChunk = 512;

// Output is pushed to the host once this much waits, between the machine's regular pumps: a
// scan's progress dots go out in a few large writes, not one per byte.
constexpr std::size_t kEagerFlush = 65536;

std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool poll_one(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  const int r = ::poll(&p, 1, timeout_ms);
  return r > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

void make_raw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | HUPCL);
  t.c_cflag |= static_cast<tcflag_t>(CS8 | CREAD | CLOCAL);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace

FdLine::FdLine(int read_fd, int write_fd, Kind kind, bool owns_fds)
    : read_fd_(read_fd), write_fd_(write_fd), kind_(kind), owns_(owns_fds) {
  in_.reserve(kInputCapacity);
  saved_read_flags_ = ::fcntl(read_fd_, F_GETFL);
  saved_write_flags_ = write_fd_ == read_fd_ ? -1 : ::fcntl(write_fd_, F_GETFL);
  if (kind_ != Kind::tty && ::isatty(read_fd_) == 1) kind_ = Kind::tty;
  kernel_counts_ = kind_ != Kind::stream;
  if (kind_ == Kind::tty) {
    controlling_terminal_ = ::tcgetsid(read_fd_) >= 0;
    auto t = std::make_unique<termios>();
    if (::tcgetattr(read_fd_, t.get()) == 0) {
      termios raw = *t;
      make_raw(raw);
      ::tcsetattr(read_fd_, TCSANOW, &raw);
      saved_termios_ = std::move(t);
    }
    int lines = 0;
    modem_lines_ = ::ioctl(read_fd_, TIOCMGET, &lines) == 0;
    if (modem_lines_) {
      int on = TIOCM_DTR | TIOCM_RTS;
      ::ioctl(read_fd_, TIOCMBIS, &on);
    }
    refresh_modem_lines();
  }
}

FdLine::~FdLine() {
  if (!lost_) flush(2000);
  if (saved_termios_) ::tcsetattr(read_fd_, TCSANOW, saved_termios_.get());
  const auto put_back = [](int fd, int flags) {
    if (flags >= 0 && ::fcntl(fd, F_GETFL) != flags) ::fcntl(fd, F_SETFL, flags);
  };
  put_back(read_fd_, saved_read_flags_);
  put_back(write_fd_, saved_write_flags_);
  if (owns_) {
    ::close(read_fd_);
    if (write_fd_ != read_fd_) ::close(write_fd_);
  }
}

bool FdLine::uses_standard_io() const {
  return read_fd_ == STDIN_FILENO || write_fd_ == STDOUT_FILENO;
}

void FdLine::lose() {
  lost_ = true;
  out_.clear();
  out_pos_ = 0;
}

void FdLine::take_in() {
  if (lost_) return;
  // Keep what is unread at the front, then fill the rest.
  if (in_pos_ > 0) {
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(in_pos_));
    in_pos_ = 0;
  }
  const std::size_t room = kInputCapacity - in_.size();
  if (room == 0) return;
  std::uint8_t buf[kInputCapacity];
  ssize_t n = 0;
  if (kind_ == Kind::socket) {
    n = ::recv(read_fd_, buf, room, MSG_DONTWAIT);
  } else {
    if (!poll_one(read_fd_, POLLIN, 0)) return;
    n = ::read(read_fd_, buf, room);
  }
  if (n > 0) {
    in_.insert(in_.end(), buf, buf + n);
  } else if (n == 0) {
    lose();  // end of input: the caller is gone
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    lose();
  }
}

// Each offer to the host moves the window on, so the limit follows what the line takes now,
// falling to the floor soon after the caller stops taking anything.
void FdLine::note_taken(std::size_t n) {
  const std::int64_t now = steady_ms();
  if (window_start_ms_ < 0) window_start_ms_ = now;
  const std::int64_t age = now - window_start_ms_;
  if (age >= kRateWindowMs) {
    taken_before_ = age >= 2 * kRateWindowMs ? 0 : taken_now_;
    taken_now_ = 0;
    window_start_ms_ = now;
  }
  taken_now_ += n;
  recently_taken_ = std::max(taken_now_, taken_before_);
  out_limit_ = std::clamp(std::max(taken_now_, taken_before_), kOutputFloor, kOutputCapacity);
}

bool FdLine::send_some() {
  if (lost_ || out_pos_ >= out_.size()) return false;
  const std::size_t left = out_.size() - out_pos_;
  ssize_t n = 0;
  if (kind_ == Kind::socket) {
    n = ::send(write_fd_, out_.data() + out_pos_, left, MSG_DONTWAIT | MSG_NOSIGNAL);
  } else {
    if (!poll_one(write_fd_, POLLOUT, 0)) {
      note_taken(0);
      backed_up_ = true;
      return false;
    }
    n = ::write(write_fd_, out_.data() + out_pos_, std::min(left, kStreamChunk));
  }
  if (n > 0) {
    // Where the kernel tells what it still holds, the line takes what leaves it (seen when the
    // kernel is looked at); elsewhere what the kernel accepts.
    if (kernel_counts_) {
      kernel_unsent_ += static_cast<std::size_t>(n);
      note_taken(0);
    } else {
      note_taken(static_cast<std::size_t>(n));
    }
    out_pos_ += static_cast<std::size_t>(n);
    if (out_pos_ == out_.size()) {
      out_.clear();
      out_pos_ = 0;
      backed_up_ = false;
    }
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    note_taken(0);
    backed_up_ = true;
    return false;
  }
  lose();  // a broken pipe or a reset connection
  return false;
}

void FdLine::refresh_modem_lines() {
  if (!modem_lines_ || lost_) return;
  int lines = 0;
  if (::ioctl(read_fd_, TIOCMGET, &lines) != 0) return;
  dcd_ = (lines & TIOCM_CAR) != 0;
  cts_ = (lines & TIOCM_CTS) != 0;
  dsr_ = (lines & TIOCM_DSR) != 0;
}

// What the kernel has not yet handed to the far end counts as held as well: with a slow reader
// it would otherwise hold its whole buffer of output that the caller still has to wait out.
void FdLine::look_at_kernel_queue() {
  int unsent = 0;
  if (lost_ || !kernel_counts_) return;
  if (::ioctl(write_fd_, TIOCOUTQ, &unsent) != 0 || unsent < 0) {
    kernel_counts_ = false;
    kernel_unsent_ = 0;
    return;
  }
  const auto now_unsent = static_cast<std::size_t>(unsent);
  note_taken(kernel_unsent_ > now_unsent ? kernel_unsent_ - now_unsent : 0);
  kernel_unsent_ = now_unsent;
}

void FdLine::pump() {
  while (send_some()) {
  }
  look_at_kernel_queue();
  take_in();
  refresh_modem_lines();
}

std::size_t FdLine::read(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), available());
  std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(in_pos_), n, out.begin());
  in_pos_ += n;
  if (in_pos_ == in_.size()) {
    in_.clear();
    in_pos_ = 0;
  }
  return n;
}

std::size_t FdLine::write(std::span<const std::uint8_t> bytes) {
  if (lost_ || hangup_signalled()) return bytes.size();
  const std::size_t eager = std::min(kEagerFlush, out_limit_ / 2);
  // The UART hands over one byte at a time.
  if (bytes.size() == 1 && out_.size() - out_pos_ < out_limit_ && out_.size() < kOutputCapacity) {
    out_.push_back(bytes[0]);
    if (out_.size() - out_pos_ >= eager) send_some();
    return 1;
  }
  if (out_pos_ > 0 && out_.size() + bytes.size() > kOutputCapacity) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(out_pos_));
    out_pos_ = 0;
  }
  const std::size_t queued = out_.size() - out_pos_;
  const std::size_t room =
      std::min(queued < out_limit_ ? out_limit_ - queued : 0, kOutputCapacity - out_.size());
  const std::size_t n = std::min(bytes.size(), room);
  out_.insert(out_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  if (n < bytes.size()) backed_up_ = true;
  if (out_.size() - out_pos_ >= eager) send_some();
  return n;
}

void FdLine::flush(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!lost_ && out_pos_ < out_.size()) {
    if (send_some()) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || lost_) return;
    poll_one(write_fd_, POLLOUT, static_cast<int>(std::min<long long>(left, 100)));
  }
}

bool FdLine::carrier() {
  if (lost_ || hangup_signalled()) return false;
  return kind_ != Kind::tty || !modem_lines_ || dcd_;
}

bool FdLine::cts() {
  return kind_ != Kind::tty || !modem_lines_ || cts_;
}

bool FdLine::dsr() {
  if (lost_) return false;
  return kind_ != Kind::tty || !modem_lines_ || dsr_;
}

void FdLine::set_dtr(bool on) {
  if (kind_ == Kind::tty) {
    if (!modem_lines_) return;
    int bit = TIOCM_DTR;
    ::ioctl(read_fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
    return;
  }
  if (!on) hang_up();
}

void FdLine::set_rts(bool on) {
  if (kind_ != Kind::tty || !modem_lines_) return;
  int bit = TIOCM_RTS;
  ::ioctl(read_fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
}

int FdLine::wait_fd() const {
  if (lost_ || in_.size() - in_pos_ >= kInputCapacity) return -1;
  return read_fd_;
}

void FdLine::hang_up() {
  if (lost_) return;
  flush(1000);
  if (kind_ == Kind::tty) {
    // The modem hangs up on DTR and stays there to take commands.
    set_dtr(false);
    return;
  }
  if (kind_ == Kind::socket) ::shutdown(write_fd_, SHUT_RDWR);
  lose();
}

}  // namespace host
