/*
 * Runs the clock routines against a fake host whose clock the tests set, advance and step by hand.
 * The session is passed where the routines expect a Context. Readings are checked against worked
 * values, and delays by how far the clock moved, with a small margin above the requested length.
 */
#include "support/clock.h"

#include <gtest/gtest.h>

#include "session/services.h"
#include "session/session.h"
#include "testing/fake_host.h"

namespace support {
namespace {

class ClockTest : public ::testing::Test {
 protected:
  void set_time(int hour, int minute, int second, int hundredths) {
    host.clock.set_now(host::WallTime{.year = 1994,
                                      .month = 3,
                                      .day = 15,
                                      .hour = hour,
                                      .minute = minute,
                                      .second = second,
                                      .hundredths = hundredths});
  }

  // Declaration order matters: each member below is built from the one above it and destroyed
  // before it.
  rig::FakeHost host;
  pc::Machine machine{host.parts()};
  session::Session s{machine};
  session::Services services{s};
};

TEST_F(ClockTest, WaitingAfterTheHostsHangupSignalEnds150MsAfterIt) {
  EXPECT_FALSE(hangup_signalled(s));
  EXPECT_EQ(hangup_wait_left_ms(s), -1);
  host.clock.advance_ms(5000);
  host.clock.signal_hangup();
  EXPECT_TRUE(hangup_signalled(s));
  EXPECT_EQ(hangup_wait_left_ms(s), 150);
  host.clock.advance_ms(100);
  EXPECT_EQ(hangup_wait_left_ms(s), 50);
  host.clock.signal_hangup();  // the first signal counts
  host.clock.advance_ms(50);
  // Had the second signal restarted the count, 100 ms would be left here.
  EXPECT_EQ(hangup_wait_left_ms(s), 0);
  host.clock.advance_ms(60'000);
  EXPECT_EQ(hangup_wait_left_ms(s), 0);
  EXPECT_TRUE(hangup_signalled(s));
}

TEST_F(ClockTest, ReadingsOfTheTimeOfDay) {
  set_time(12, 34, 56, 78);
  // 12 * 3600 + 34 * 60 + 56 = 45,296; the 78 hundredths add 780 ms in the next check.
  EXPECT_EQ(seconds_of_day(s), 45296);
  EXPECT_EQ(ms_of_day(s), 45296780);
  EXPECT_EQ(minutes_of_day(s), 754);
  set_time(23, 59, 59, 99);
  EXPECT_EQ(seconds_of_day(s), 86399);
  EXPECT_EQ(minutes_of_day(s), 1439);
  set_time(0, 0, 0, 0);
  EXPECT_EQ(ms_of_day(s), 0);
}

TEST_F(ClockTest, DelayWaitsThroughTheMachineClock) {
  set_time(12, 0, 0, 0);
  const auto idles = host.clock.idle_count();
  delay_ms(s, 500);
  const std::int32_t now = ms_of_day(s);
  EXPECT_GT(now, 12 * 3600 * 1000 + 500);
  EXPECT_LE(now, 12 * 3600 * 1000 + 520);
  EXPECT_GT(host.clock.idle_count(), idles);
}

TEST_F(ClockTest, DelayRunsOnPastMidnight) {
  // 200 ms before midnight, so a 500 ms wait ends 300 ms into the next day.
  set_time(23, 59, 59, 80);
  delay_ms(s, 500);
  const host::WallTime t = host.clock.now();
  EXPECT_EQ(t.day, 16);
  EXPECT_GE(ms_of_day(s), 300);  // the full wait, not ended at midnight
  EXPECT_LE(ms_of_day(s), 320);
}

TEST_F(ClockTest, DelayKeepsItsLengthWhenTheClockIsSet) {
  for (const std::int64_t step : {3'600'000, -3'600'000}) {
    bool stepped = false;
    // Steps the clock by an hour, once, from within the wait; the length is then measured on the
    // monotonic clock.
    host.clock.on_idle = [&](int) {
      if (!stepped) host.clock.step_wall_ms(step);
      stepped = true;
    };
    const std::int64_t start = host.clock.monotonic_ms();
    delay_ms(s, 500);
    const std::int64_t took = host.clock.monotonic_ms() - start;
    EXPECT_GT(took, 500) << step;
    EXPECT_LE(took, 520) << step;
  }
}

TEST_F(ClockTest, ZeroNegativeAndHugeDelaysStayBounded) {
  set_time(10, 0, 0, 0);
  delay_ms(s, 0);
  EXPECT_LE(ms_of_day(s), 10 * 3600 * 1000 + 20);
  // An end already past still costs one slice, so the bound grows by another 20 ms.
  delay_ms(s, -1000);
  EXPECT_LE(ms_of_day(s), 10 * 3600 * 1000 + 40);
  // The longest wait runs its 24.8 days: the end does not wrap round to a time already past.
  host.clock.on_idle = [&](int) { host.clock.advance_ms(3'600'000); };
  const std::int64_t start = host.clock.monotonic_ms();
  // At an hour per idle call, about 600 turns cover this wait; the last may overshoot by up to an
  // hour, hence the upper bound.
  delay_ms(s, 2147483647);
  const std::int64_t took = host.clock.monotonic_ms() - start;
  EXPECT_GT(took, 2147483647);
  EXPECT_LE(took, std::int64_t{2147483647} + 3'600'100);
}

}  // namespace
}  // namespace support
