/*
 * Reads the host's wall and monotonic clocks and waits on descriptors in poll(). RealClock::now()
 * takes seconds and nanoseconds in one reading, lets wall_time_of() break up the seconds, then
 * adds the hundredths itself. The object holds no state of its own.
 */
#include "platform/host/clock_real.h"

#include <poll.h>
#include <sys/time.h>

#include <ctime>
#include <vector>

#include "platform/host/line.h"

namespace host {

WallTime wall_time_of(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  WallTime w;
  w.year = tm.tm_year + 1900;
  w.month = tm.tm_mon + 1;
  w.day = tm.tm_mday;
  w.weekday = tm.tm_wday;
  w.hour = tm.tm_hour;
  w.minute = tm.tm_min;
  w.second = tm.tm_sec;
  return w;
}

WallTime RealClock::now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  WallTime w = wall_time_of(ts.tv_sec);
  w.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
  return w;
}

std::int64_t RealClock::monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void RealClock::idle(std::span<const int> fds, int timeout_ms) {
  // poll() takes a negative time-out as no limit, so it is cut to zero to keep the wait bounded.
  if (timeout_ms < 0) timeout_ms = 0;
  std::vector<pollfd> p;
  p.reserve(fds.size());
  for (int fd : fds) {
    if (fd >= 0) p.push_back(pollfd{fd, POLLIN, 0});
  }
  // A signal (the host hanging up) ends the wait early; the caller then looks at its state.
  ::poll(p.data(), static_cast<nfds_t>(p.size()), timeout_ms);
}

std::int64_t RealClock::hangup_signal_ms() {
  // The host:: prefix is needed: without it the name would find this method and call itself for
  // ever.
  return host::hangup_signal_ms();
}

}  // namespace host
