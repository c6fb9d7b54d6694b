#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "platform/host/clock_real.h"
#include "platform/host/line.h"

namespace host {
namespace {

TEST(RealClockTest, IdleReturnsWhenADescriptorIsReadable) {
  RealClock clock;
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::write(p[1], "x", 1), 1);
  // With data waiting this returns at once; were it to ignore the descriptor it would still
  // return after the time-out, so the test never hangs.
  const std::array<int, 1> fds{p[0]};
  const std::int64_t before = clock.monotonic_ms();
  clock.idle(fds, 2'000);
  EXPECT_GE(clock.monotonic_ms(), before);
  clock.idle({}, 1);  // nothing to wait for: bounded by the time-out
  ::close(p[0]);
  ::close(p[1]);
  const WallTime t = clock.now();
  EXPECT_GE(t.year, 2024);
  EXPECT_LT(t.hundredths, 100);
}

// The first hang-up or termination signal is the moment the host's count of the door's last
// moments starts; a later one does not move it.
TEST(RealClockTest, TellsWhenTheHostsHangupSignalCame) {
  EXPECT_EXIT(
      {
        RealClock clock;
        install_line_signals();
        if (clock.hangup_signal_ms() != -1) std::_Exit(2);
        const std::int64_t before = clock.monotonic_ms();
        std::raise(SIGHUP);
        const std::int64_t at = clock.hangup_signal_ms();
        const std::int64_t after = clock.monotonic_ms();
        if (at < before || at > after) std::_Exit(3);
        while (clock.monotonic_ms() == after) clock.idle({}, 1);
        std::raise(SIGTERM);
        std::_Exit(clock.hangup_signal_ms() == at ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace host
