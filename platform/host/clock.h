// The host's clock: wall time for what the caller and the logs see, a monotonic count for delays,
// and the one place where the program waits for something to happen.
#pragma once

#include <cstdint>
#include <span>

namespace host {

struct WallTime {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime now() = 0;
  virtual std::int64_t monotonic_ms() = 0;
  // Waits at most timeout_ms for one of fds to become readable (or for nothing when fds is
  // empty). The real clock blocks in poll(); the fake one moves its time forward instead.
  virtual void idle(std::span<const int> fds, int timeout_ms) = 0;
  // When the host signalled that it has hung up on the caller (SIGHUP, SIGTERM), on the
  // monotonic count; -1 while it has not. A host that signals ends the program soon after, so
  // from then on the time left is the host's to give.
  virtual std::int64_t hangup_signal_ms() { return -1; }
};

}  // namespace host
