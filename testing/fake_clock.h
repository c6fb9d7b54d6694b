// A clock that moves only when told: tests set the wall time and advance it; waiting advances it
// by the time-out at once, so a loop that waits for a time limit ends without real delay.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/host/clock.h"

namespace rig {

class FakeClock final : public host::Clock {
 public:
  // Starts at start_time(), monotonic 0.
  FakeClock();
  // 1994-03-15 (a Tuesday) 12:00:00.00.
  static host::WallTime start_time();

  host::WallTime now() override;
  std::int64_t monotonic_ms() override { return monotonic_ms_; }
  // Records the wait, advances the clock by timeout_ms (when positive), then calls on_idle.
  void idle(std::span<const int> fds, int timeout_ms) override;

  // Sets the wall time (the weekday is worked out from the date); monotonic time stays.
  void set_now(const host::WallTime& t);
  // Moves both the wall time and the monotonic count forward.
  void advance_ms(std::int64_t ms);
  // Moves the wall time alone, either way, as a setting of the host's clock does (daylight
  // saving, a time server); the monotonic count stays.
  void step_wall_ms(std::int64_t ms) { wall_ms_ += ms; }

  // The host's hang-up signal arrives now (the first one counts).
  void signal_hangup() {
    if (hangup_ms_ < 0) hangup_ms_ = monotonic_ms_;
  }
  std::int64_t hangup_signal_ms() override { return hangup_ms_; }

  // What was waited for: how often, and the last wait.
  struct IdleCall {
    std::vector<int> fds;
    int timeout_ms = 0;
  };
  std::size_t idle_count() const { return idle_count_; }
  const IdleCall& last_idle() const { return last_idle_; }

  // Called after each idle with the wait's time-out: lets a test make something happen while the
  // program waits (a key arrives, the carrier drops).
  std::function<void(int timeout_ms)> on_idle;

 private:
  std::int64_t monotonic_ms_ = 0;
  std::int64_t hangup_ms_ = -1;
  std::int64_t wall_ms_ = 0;  // milliseconds since 1970-01-01 00:00 local time
  std::size_t idle_count_ = 0;
  IdleCall last_idle_;
};

}  // namespace rig
