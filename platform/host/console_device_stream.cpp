#include "platform/host/console_device_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace host {

bool StreamConsole::fill() {
  if (ended_) return false;
  pollfd p{in_fd_, POLLIN, 0};
  int r = 0;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;  // nothing typed yet
  ssize_t n = 0;
  do {
    n = ::read(in_fd_, buf_, sizeof buf_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // End of file, or a keyboard that cannot be read any more: either way no key comes again.
    ended_ = true;
    return false;
  }
  pos_ = 0;
  len_ = static_cast<std::size_t>(n);
  return true;
}

bool StreamConsole::read_key(std::uint16_t& key_word) {
  for (;;) {
    if (pos_ == len_ && !fill()) return false;
    const unsigned char b = buf_[pos_++];
    // Text lines end in LF (or CR LF); the PC's Enter key gives CR.
    if (b == '\n') {
      const bool after_cr = last_was_cr_;
      last_was_cr_ = false;
      if (after_cr) continue;
      key_word = '\r';
      return true;
    }
    last_was_cr_ = b == '\r';
    key_word = b;
    return true;
  }
}

void StreamConsole::write_output(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0 && !out_broken_) {
    const ssize_t n = ::write(out_fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Nobody reads the local stream any more; the session goes on without it.
      out_broken_ = true;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace host
