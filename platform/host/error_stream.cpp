/*
 * Writes text to descriptor 2 at once, or gathers it while held and sends it on release, which the
 * destructor also calls so that waiting text still goes out.
 */
#include "platform/host/error_stream.h"

#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

void write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to tell it: standard error is closed or broken
    // A write may take part of the bytes; the rest go next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

ProcessErrorStream::~ProcessErrorStream() {
  release();
}

void ProcessErrorStream::write(std::string_view bytes) {
  if (held_) {
    waiting_.append(bytes);
  } else {
    write_all(bytes);
  }
}

void ProcessErrorStream::hold_if_terminal() {
  held_ = ::isatty(STDERR_FILENO) == 1;
}

void ProcessErrorStream::release() {
  held_ = false;
  write_all(waiting_);
  waiting_.clear();
}

}  // namespace host
