// Board files made to hold the door: a transfer log whose head is two gigabytes of NUL bytes
// without a line end, and a logoff screen that is a pipe nothing ever writes to. The door still
// sees the caller hang up, and ends well within what a host waits for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

// Just short of what a DOS file position reaches. The file is sparse: it takes no disk.
constexpr off_t kNulHead = 2'000'000'000;

class HostileFiles : public testing::TestWithParam<SerialBackEnd> {};

TEST_P(HostileFiles, AHangUpIsSeenWhileAHeadOfNulBytesIsPassedOver) {
  RemoteBoard rb(GetParam(), {"--no-index", "--connect", "14400", "--port-speed", "14400"});
  ASSERT_TRUE(rb.board.ok());
  const std::string log = rb.board.read("DOWNLOAD.TXT");
  ASSERT_FALSE(log.empty());
  rb.board.write("DOWNLOAD.TXT", "");
  ASSERT_EQ(::truncate((rb.board.node() + "/DOWNLOAD.TXT").c_str(), kNulHead), 0);
  rb.board.append("DOWNLOAD.TXT", "\r\n" + log);
  Door door(rb.board);
  ASSERT_TRUE(in_scan(door)) << door.plain() << door.errors();
  door.hang_up();
  EXPECT_EQ(door.wait_exit_as_host(), 0) << door.errors();
  expect_logged_off(rb, "Carrier Lost ...");
}

TEST_P(HostileFiles, ALogoffScreenThatIsAPipeIsPassedOver) {
  // No time left: the session ends at once and the logoff screen is due.
  RemoteBoard rb(GetParam(), {"--time", "5", "--connect", "14400", "--port-speed", "14400"});
  ASSERT_TRUE(rb.board.ok());
  const std::string logoff = rb.board.node() + "/LOGOFF";
  std::filesystem::remove(logoff);
  ASSERT_EQ(::mkfifo(logoff.c_str(), 0644), 0);
  DoorOptions o;
  o.bound = std::chrono::seconds(10);
  Door door(rb.board, o);
  ASSERT_TRUE(door.expect("Time Limit Exceeded!")) << door.plain() << door.errors();
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  expect_logged_off(rb, "Time Limit Exceeded!");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, HostileFiles, testing::ValuesIn(kBackEnds), back_end_name);

}  // namespace
}  // namespace e2e
