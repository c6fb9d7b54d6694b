/*
 * Keeps wall time as one count of milliseconds and converts it to calendar fields and back.
 * set_now packs a date into wall_ms_, now unpacks it, and idle and advance_ms add to it, so
 * carries over midnight, month ends and leap days need no code of their own.
 */
#include "testing/fake_clock.h"

namespace rig {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
std::int64_t days_from_civil(int year, int month, int day) {
  // Years are counted from March, which puts the leap day last: 1970-01-01 becomes y 1969, mp 10,
  // doy 306, and comes out as day 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative z.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400) + (month <= 2 ? 1 : 0);
}

}  // namespace

FakeClock::FakeClock() {
  set_now(start_time());
}

host::WallTime FakeClock::start_time() {
  host::WallTime start;
  start.year = 1994;
  start.month = 3;
  start.day = 15;
  start.hour = 12;
  return start;
}

host::WallTime FakeClock::now() {
  std::int64_t days = wall_ms_ / kMsPerDay;
  std::int64_t ms = wall_ms_ % kMsPerDay;
  // Before 1970 the remainder is negative: -1 ms becomes 86399999 ms of day -1.
  if (ms < 0) {
    ms += kMsPerDay;
    --days;
  }
  host::WallTime w;
  civil_from_days(days, w.year, w.month, w.day);
  // Adding 11 keeps the sum positive: day -1 gives 10 % 7 = 3, a Wednesday.
  w.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  w.hour = static_cast<int>(ms / 3'600'000);
  w.minute = static_cast<int>(ms / 60'000 % 60);
  w.second = static_cast<int>(ms / 1000 % 60);
  w.hundredths = static_cast<int>(ms % 1000 / 10);
  return w;
}

void FakeClock::set_now(const host::WallTime& t) {
  wall_ms_ = days_from_civil(t.year, t.month, t.day) * kMsPerDay +
             ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 +
             t.hundredths * 10;
}

void FakeClock::advance_ms(std::int64_t ms) {
  monotonic_ms_ += ms;
  wall_ms_ += ms;
}

void FakeClock::idle(std::span<const int> fds, int timeout_ms) {
  ++idle_count_;
  last_idle_.fds.assign(fds.begin(), fds.end());
  last_idle_.timeout_ms = timeout_ms;
  // The clock moves before on_idle runs, so the callback sees the time at the end of the wait.
  if (timeout_ms > 0) advance_ms(timeout_ms);
  if (on_idle) on_idle(timeout_ms);
}

}  // namespace rig
