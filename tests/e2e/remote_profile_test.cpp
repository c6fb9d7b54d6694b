// The door's commands for a caller on the line, with each serial back end: the file profile with
// its statistics, activity list and download flag, the caller's own statistics, the Zippy scan,
// and the normal end that hands the board back its files.
#include <gtest/gtest.h>

#include <string>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

// After E: PCBOARD.SYS as read but for the minutes left, USERS as read, nothing logged.
void expect_normal_end(const RemoteBoard& rb) {
  const std::string sys = rb.board.read("PCBOARD.SYS");
  ASSERT_EQ(sys.size(), rb.sys_before.size());
  EXPECT_EQ(sys.substr(0, 109), rb.sys_before.substr(0, 109));
  // The minutes left of the hour allowed, as the clock stood at the end.
  const int elapsed = (clock_now().minute - rb.started.minute + 1440) % 1440;
  const int left = u16_at(sys, 109);
  EXPECT_TRUE(left <= 60 - kMinutesOnBefore && left >= 60 - kMinutesOnBefore - elapsed) << left;
  EXPECT_EQ(sys.substr(111), rb.sys_before.substr(111));
  EXPECT_EQ(rb.board.read("USERS"), rb.users_before);
  EXPECT_EQ(rb.board.read("CALLER"), "");
  EXPECT_FALSE(rb.board.exists("$$TEMP$$.010"));
  EXPECT_FALSE(rb.board.exists("$$TEMP$$.020"));
}

class RemoteProfile : public testing::TestWithParam<SerialBackEnd> {};

TEST_P(RemoteProfile, FileProfileStatisticsActivityAndFlag) {
  RemoteBoard rb(GetParam());
  ASSERT_TRUE(rb.board.ok());
  Door door(rb.board);
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  EXPECT_EQ(door.plain().find("(0 Used"), std::string::npos);  // the minutes before the door count
  EXPECT_NE(door.plain().find(" Left) - Your Command JOHN ? "), std::string::npos) << door.plain();
  door.send("P");
  ASSERT_TRUE(door.expect("Enter the file name to profile or [Enter] to quit ("));
  door.send("dsz0131\r");
  ASSERT_TRUE(door.expect("Searching for DSZ0131.ZIP"));
  ASSERT_TRUE(door.expect("Number of hits: 19"));
  ASSERT_TRUE(at_prompt(door));

  door.send("d");
  ASSERT_TRUE(door.expect("Transfer profile statistics for DSZ0131.ZIP"));
  ASSERT_TRUE(door.expect("Uploaded By                : SYSOP"));
  ASSERT_TRUE(door.expect("Date of Upload             : 01-04-1991"));
  ASSERT_TRUE(door.expect("Number of times Downloaded : 17"));
  ASSERT_TRUE(door.expect("Last Download Date         : 01-22-1991"));
  ASSERT_TRUE(page_through(door));
  ASSERT_TRUE(at_prompt(door));

  door.send("s");
  ASSERT_TRUE(door.expect("Transfer profile activity for DSZ0131.ZIP"));
  ASSERT_TRUE(door.expect("GU  JOHN SMITH                01-03-1991 20:09 DSZ0131.ZIP   2400"));
  ASSERT_TRUE(page_through(door));
  ASSERT_TRUE(at_prompt(door));

  door.send("q");
  ASSERT_TRUE(door.expect("Flag DSZ0131.ZIP for download JOHN? [Y/N]: "));
  door.settle();
  door.send("y\r");
  ASSERT_TRUE(door.expect("File DSZ0131.ZIP flagged for download"));
  ASSERT_TRUE(at_prompt(door));
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  EXPECT_EQ(rb.board.read("PCBSTUFF.KBD"), "FL DSZ0131.ZIP;");
  expect_normal_end(rb);
}

TEST_P(RemoteProfile, YourStatsThenZippyScan) {
  RemoteBoard rb(GetParam());
  ASSERT_TRUE(rb.board.ok());
  Door door(rb.board);
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  door.send("Y");
  ASSERT_TRUE(door.expect("Searching for JOHN SMITH"));
  ASSERT_TRUE(door.expect("[D]isplay User Profile."));
  ASSERT_TRUE(at_prompt(door));
  door.send("D");
  ASSERT_TRUE(door.expect("Number of Uploads        :          9"));
  ASSERT_TRUE(door.expect("Download Bytes           :   31457280"));
  ASSERT_TRUE(page_through(door));
  ASSERT_TRUE(at_prompt(door));
  door.send("S");
  ASSERT_TRUE(door.expect("Transfer profile activity for JOHN SMITH"));
  ASSERT_TRUE(page_through(door));
  ASSERT_TRUE(at_prompt(door));
  door.send("Q");
  ASSERT_TRUE(at_prompt(door));

  door.send("Z");
  ASSERT_TRUE(door.expect("Enter any text to scan for or [Enter] to quit ("));
  door.send("smith\r");
  ASSERT_TRUE(door.expect("Searching for SMITH"));
  ASSERT_TRUE(door.expect("Number of Hits: "));
  ASSERT_TRUE(door.expect("Display more records JOHN? (enter)=yes? "));
  EXPECT_GE(count_of(door.raw(), "JOHN \x1b[0;30;47mSMITH\x1b["), 18);  // each match marked
  door.settle();
  door.send("n\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  EXPECT_EQ(rb.board.read("PCBSTUFF.KBD"), "");
  expect_normal_end(rb);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RemoteProfile, testing::ValuesIn(kBackEnds), back_end_name);

}  // namespace
}  // namespace e2e
