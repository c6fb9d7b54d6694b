// The host's real clock: local wall time, CLOCK_MONOTONIC, and waiting in poll().
#pragma once

#include <ctime>

#include "platform/host/clock.h"

namespace host {

// A host time as local date and time of day (hundredths 0).
WallTime wall_time_of(std::time_t t);

class RealClock final : public Clock {
 public:
  WallTime now() override;
  std::int64_t monotonic_ms() override;
  // Blocks in poll() until one of fds is readable (or has hung up) or timeout_ms has passed; a
  // signal cuts the wait short, so the caller looks at its state again.
  void idle(std::span<const int> fds, int timeout_ms) override;
  // The first SIGHUP or SIGTERM caught by install_line_signals' handler.
  std::int64_t hangup_signal_ms() override;
};

}  // namespace host
