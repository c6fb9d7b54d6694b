/*
 * Derives times of day from a single DOS clock reading each, and waits and hangup bounds from the
 * machine's timer.
 */
#include "support/clock.h"

#include "support/context.h"
#include "support/system.h"

namespace support {

namespace {

constexpr std::int64_t kHangupWaitMs = 150;

}  // namespace

std::int32_t seconds_of_day(Context& s) {
  const pc::DosTime t = s.machine.dos.get_time();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

std::int32_t ms_of_day(Context& s) {
  const pc::DosTime t = s.machine.dos.get_time();
  return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
}

std::int16_t minutes_of_day(Context& s) {
  const pc::DosTime t = s.machine.dos.get_time();
  return static_cast<std::int16_t>(t.hour * 60 + t.minute);
}

std::int64_t elapsed_ms(Context& s) {
  return s.machine.timer_ms();
}

void delay_ms(Context& s, std::int32_t ms) {
  // The sum is 64-bit, so even the largest ms cannot wrap to a time already past.
  const std::int64_t end = elapsed_ms(s) + ms;
  // Gives up one slice even for zero or negative ms.
  do {
    give_up_time_slice(s);
  } while (elapsed_ms(s) <= end);
}

bool hangup_signalled(Context& s) {
  return s.machine.ms_since_hangup_signal() >= 0;
}

std::int32_t hangup_wait_left_ms(Context& s) {
  const std::int64_t since = s.machine.ms_since_hangup_signal();
  if (since < 0) return -1;
  // 100 ms after the signal, 50 are left.
  return static_cast<std::int32_t>(since >= kHangupWaitMs ? 0 : kHangupWaitMs - since);
}

}  // namespace support
