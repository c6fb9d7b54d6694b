// The end of a session never waits on the caller: once the session is over, the logoff file goes
// out without a pause, and output the caller does not take ends the session within one bound
// whichever serial driver runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

// Equal speeds: the hang-up hold is half a second.
constexpr std::string_view kConnect[] = {"--connect", "14400", "--port-speed", "14400"};

std::vector<std::string> board_options(std::vector<std::string> more) {
  more.insert(more.end(), std::begin(kConnect), std::end(kConnect));
  return more;
}

class RemoteEnding : public testing::TestWithParam<SerialBackEnd> {};

TEST_P(RemoteEnding, TimeLimitEndShowsTheLogoffFileWithoutItsPauses) {
  // No time left and no keyboard time-out: a pause of the logoff file would wait for good.
  RemoteBoard rb(GetParam(), board_options({"--time", "5", "--idle", "0"}));
  ASSERT_TRUE(rb.board.ok());
  rb.board.write(
      "LOGOFF",
      "Goodbye first part\r\n@MORE@\r\nGoodbye second part\r\n@WAIT@Goodbye last part\r\n");
  DoorOptions o;
  o.bound = std::chrono::seconds(10);
  Door door(rb.board, o);
  ASSERT_TRUE(door.expect("Time Limit Exceeded!")) << door.plain() << door.errors();
  EXPECT_EQ(door.wait_exit(), 0) << door.plain() << door.errors();

  const std::string seen = door.plain();
  const std::size_t shown = seen.find("Goodbye first part");
  ASSERT_NE(shown, std::string::npos) << seen;
  EXPECT_NE(seen.find("Goodbye second part", shown), std::string::npos) << seen;
  EXPECT_NE(seen.find("Goodbye last part", shown), std::string::npos) << seen;
  EXPECT_EQ(seen.find("More:", shown), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Press (Enter) to continue:", shown), std::string::npos) << seen;
  expect_logged_off(rb, "Time Limit Exceeded!");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RemoteEnding, testing::ValuesIn(kBackEnds), back_end_name);

}  // namespace
}  // namespace e2e
