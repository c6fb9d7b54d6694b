// The fake clock of a board session's tests, set by the minute of the day.
#pragma once

#include "platform/host/clock.h"
#include "session/test_board.h"

namespace session::testing {

// 1994-03-<day> at minute (minutes since midnight).
inline void set_clock(BoardSession& t, int minute, int day = 15) {
  t.host.clock.set_now(host::WallTime{
      .year = 1994, .month = 3, .day = day, .hour = minute / 60, .minute = minute % 60});
}

}  // namespace session::testing
