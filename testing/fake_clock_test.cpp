/*
 * Checks the fake clock's date arithmetic, its waiting without delay, and the split between wall
 * time and monotonic time. The first and last tests compare fields as int arrays, so that a
 * mismatch shows the values together.
 */
#include "testing/fake_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace rig {
namespace {

TEST(FakeClockTest, CalendarCarriesAcrossDaysMonthsAndLeapYears) {
  // The start weekday is left 0 because set_now ignores it, while the expected one must be right:
  // 1994-03-16 is a Wednesday, 3. In the last case 1'234 ms shows as 1 second and 23 hundredths,
  // the remaining 4 ms being cut off.
  struct Case {
    host::WallTime start;
    std::int64_t advance_ms;
    host::WallTime expected;
  } cases[] = {
      {{1994, 3, 15, 0, 23, 59, 59, 99}, 10, {1994, 3, 16, 3, 0, 0, 0, 0}},
      {{2024, 2, 28, 0, 12, 0, 0, 0}, 86'400'000, {2024, 2, 29, 4, 12, 0, 0, 0}},
      {{2023, 2, 28, 0, 12, 0, 0, 0}, 86'400'000, {2023, 3, 1, 3, 12, 0, 0, 0}},
      {{1999, 12, 31, 0, 23, 59, 0, 0}, 60'000, {2000, 1, 1, 6, 0, 0, 0, 0}},
      {{2000, 2, 29, 0, 0, 0, 0, 0}, 0, {2000, 2, 29, 2, 0, 0, 0, 0}},
      {{1980, 1, 1, 0, 0, 0, 0, 0}, 1'234, {1980, 1, 1, 2, 0, 0, 1, 23}},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    clock.set_now(c.start);
    clock.advance_ms(c.advance_ms);
    const host::WallTime t = clock.now();
    const std::array<int, 8> got{t.year, t.month,  t.day,    t.weekday,
                                 t.hour, t.minute, t.second, t.hundredths};
    const host::WallTime& e = c.expected;
    const std::array<int, 8> want{e.year, e.month,  e.day,    e.weekday,
                                  e.hour, e.minute, e.second, e.hundredths};
    EXPECT_EQ(got, want) << c.start.year << "-" << c.start.month << "-" << c.start.day;
  }
}

TEST(FakeClockTest, IdleAdvancesAtOnceAndLetsTheTestAct) {
  FakeClock clock;
  const std::int64_t start = clock.monotonic_ms();
  const int wall_minute = clock.now().minute;
  int seen = 0;
  clock.on_idle = [&](int timeout) { seen += timeout; };
  const std::array<int, 2> fds{3, 7};
  clock.idle(fds, 250);
  clock.idle({}, 0);
  clock.idle({}, -5);  // a negative wait does not move time backwards
  EXPECT_EQ(clock.monotonic_ms() - start, 250);
  // The callback gets the time-out as it was passed, so seen is 250 + 0 - 5 = 245 although the
  // clock moved by 250.
  EXPECT_EQ(seen, 245);
  EXPECT_EQ(clock.idle_count(), 3u);
  // Each idle replaces the last record, so the two fds of the first call are gone.
  EXPECT_TRUE(clock.last_idle().fds.empty());
  clock.idle(fds, 60'000);
  EXPECT_EQ(clock.last_idle().fds, (std::vector<int>{3, 7}));
  EXPECT_EQ(clock.now().minute, (wall_minute + 1) % 60);
}

TEST(FakeClockTest, AWallClockStepLeavesTheMonotonicCount) {
  FakeClock clock;
  clock.advance_ms(1500);
  // 12:00:01.50 on the 15th less 13 hours is 23:00:01.50 on the 14th.
  clock.step_wall_ms(-13 * 3'600'000);  // back into the day before
  EXPECT_EQ(clock.monotonic_ms(), 1500);
  host::WallTime t = clock.now();
  EXPECT_EQ((std::array<int, 4>{t.day, t.hour, t.second, t.hundredths}),
            (std::array<int, 4>{14, 23, 1, 50}));
  clock.set_now(FakeClock::start_time());
  EXPECT_EQ(clock.monotonic_ms(), 1500);
  EXPECT_EQ(clock.now().hour, 12);
}

}  // namespace
}  // namespace rig
