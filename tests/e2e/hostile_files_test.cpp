// Board files made to hold or mislead the door: a transfer log whose head is two gigabytes of NUL
// bytes without a line end, a logoff screen that is a pipe nothing ever writes to, and names in
// PCBOARD.SYS made of macro tokens and control bytes. The door still sees the caller hang up,
// ends well within what a host waits for, and shows and logs the names as they are written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// A field of PCBOARD.SYS written over, padded with blanks.
void put_field(std::string& sys, std::size_t offset, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) sys[offset + i] = i < text.size() ? text[i] : ' ';
}

TEST_P(HostileFiles, NamesFromPcboardSysAreShownAndLoggedAsWritten) {
  RemoteBoard rb(GetParam(), {"--connect", "14400", "--port-speed", "14400"});
  ASSERT_TRUE(rb.board.ok());
  std::string sys = rb.sys_before;
  ASSERT_GE(sys.size(), 144u);
  put_field(sys, 25, 15, "@WAIT@");                    // first name
  put_field(sys, 84, 25, "$RED$JOHN\x1b[2J\a SMITH");  // full name
  rb.board.write("PCBOARD.SYS", sys);
  Door door(rb.board);
  ASSERT_TRUE(door.expect("Your Command")) << door.plain() << door.errors();
  ASSERT_TRUE(door.expect(" @WAIT@ ")) << door.plain();
  ASSERT_TRUE(door.expect("? "));
  door.settle();
  door.send("Y");  // a second menu, and its prompt
  ASSERT_TRUE(door.expect("Your Command")) << door.plain();
  ASSERT_TRUE(door.expect(" @WAIT@ ")) << door.plain();
  ASSERT_TRUE(door.expect("? "));
  door.settle();
  // Neither name did anything: no pause before a prompt, no colour or screen control from it.
  EXPECT_EQ(door.plain().find("Press (Enter)"), std::string::npos) << door.plain();
  EXPECT_EQ(door.raw().find("\x1b[2J\a"), std::string::npos);
  door.close_line();
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();

  bool well_formed = false;
  const std::vector<std::string> log = caller_log_lines(rb.board, &well_formed);
  EXPECT_TRUE(well_formed) << rb.board.read("CALLER");
  ASSERT_EQ(log.size(), 4u) << rb.board.read("CALLER");
  EXPECT_EQ(log[0], "      Carrier Lost ...");
  const std::string off = "  $RED$JOHN.[2J. SMITH Off Abnormally";
  ASSERT_GE(log[2].size(), off.size());
  EXPECT_EQ(log[2].substr(log[2].size() - off.size()), off) << log[2];
}

INSTANTIATE_TEST_SUITE_P(BackEnds, HostileFiles, testing::ValuesIn(kBackEnds), back_end_name);

}  // namespace
}  // namespace e2e
