/*
 * Checks how the door's settings and record estimate come out of text and file sizes. The first
 * tests call apply_config_line and record_estimate_text directly, without a session; the later
 * ones put files on a TestDoor's host, set config_path and run load_door_config. The order inside
 * load_door_config shapes their set-up: the transfer log is opened before the configuration is
 * looked at, so even a test about the configuration needs a log first.
 */
#include "door/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string_view>

namespace door {
namespace {

TEST(DoorConfig, RecordEstimateTexts) {
  struct Case {
    double bytes;
    std::string_view shown;
  };
  // 70294430 / 56.94 is about 1,234,535.1 and rounds down; its nine characters overrun the six
  // columns instead of being cut.
  const Case cases[] = {
      {0, "     0"},
      {702915, "12,345"},  // 12,344.8 rounds up
      {56940, " 1,000"},   // the comma took the place of one leading blank
      {70294430, "1,234,535"},
      {56.94 * 999.5, " 1,000"},  // halves go upward
      {56.94 * 999.4, "   999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record_estimate_text(c.bytes / kBytesPerRecord).view(), c.shown) << c.bytes;
  }
}

TEST(DoorConfig, LinesThreeToEight) {
  // One object serves the whole test, so the later calls show what they overwrite and what they
  // leave alone.
  DoorConfig c;
  apply_config_line(c, 3, "ZIPPED");
  apply_config_line(c, 4, "Enter a file name");
  // The number is taken from the digits inside the text, so "SL 10" gives 10.
  apply_config_line(c, 5, "SL 10");
  apply_config_line(c, 6, "01-01-1990 and later");
  apply_config_line(c, 7, "skip 2 lines");
  apply_config_line(c, 8, "C:\\PCB\\FILES.IDX");
  EXPECT_EQ(c.default_extension.view(), "ZIP");
  EXPECT_EQ(c.file_prompt.view(), "Enter a file name");
  EXPECT_EQ(c.zippy_level, 10);
  EXPECT_EQ(c.cutoff_date.view(), "01-01-1990");
  EXPECT_EQ(c.skip_lines, 2);
  EXPECT_EQ(c.index_path.view(), "C:\\PCB\\FILES.IDX");

  // Lines without digits read as 0; other line numbers change nothing.
  apply_config_line(c, 5, "");
  apply_config_line(c, 7, "none");
  // 2 and 9 lie just outside the handled range and fall through to the default case.
  apply_config_line(c, 2, "ignored");
  apply_config_line(c, 9, "ignored");
  EXPECT_EQ(c.zippy_level, 0);
  EXPECT_EQ(c.skip_lines, 0);
  EXPECT_EQ(c.file_prompt.view(), "Enter a file name");
}

}  // namespace
}  // namespace door

#include "door/test_door.h"
#include "session/program_end.h"

namespace door {
namespace {

using rig::TestDoor;

TEST(DoorConfig, LoadsLinesThreeToEightAndTheLogSize) {
  TestDoor t;
  t.log(std::string(702915, 'x'));
  t.host.write_file("DOOR.CFG",
                    "INTERRUPT\r\nunused\r\n ZIPPED \r\n" + std::string(38, 'p') + "  XYZ\r\n" +
                        "SL 10\r\n01-01-1990\r\n2\r\nFILES.IDX\r\nline 9 is never read\r\n");
  t->state.config_path = "DOOR.CFG";
  load_door_config(*t.door);
  EXPECT_EQ(record_estimate_text(t.door->state.record_estimate).view(), "12,345");
  EXPECT_EQ(t.door->config.default_extension.view(), "ZIP");
  EXPECT_EQ(t.door->config.file_prompt.view(), std::string(38, 'p'));  // cut at 40, then trimmed
  EXPECT_EQ(t.door->config.zippy_level, 10);
  EXPECT_EQ(t.door->config.cutoff_date.view(), "01-01-1990");
  EXPECT_EQ(t.door->config.skip_lines, 2);
  EXPECT_EQ(t.door->config.index_path.view(), "FILES.IDX");
}

// Logs of 2 GiB and more, sparse so that they take no disk.
TEST(DoorConfig, RecordEstimateOfLogsPastTwoAndFourGib) {
  struct Case {
    std::uint64_t bytes;
    std::string_view shown;
  };
  // Sizes chosen to expose 32-bit arithmetic: the first is negative as a signed 32-bit number, and
  // 4 GiB would wrap to 0. With 87168 bytes more, a wrapped size would show about 1,531 records.
  const Case cases[] = {
      {0x80000001ull, "37,714,852"},
      {0x100000000ull, "75,429,703"},
      {0x100000000ull + 87168, "75,431,234"},
      {0x140000000ull, "94,287,129"},  // 5 GiB
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.host.write_sparse(TestDoor::kLogName, c.bytes, 0, "");
    // With NONE the load returns right after measuring the log, so no configuration file is
    // needed.
    t->state.config_path = "NONE";
    load_door_config(*t.door);
    EXPECT_EQ(record_estimate_text(t.door->state.record_estimate).view(), c.shown) << c.bytes;
  }
}

TEST(DoorConfig, ShortEmptyAndMissingConfigurations) {
  {
    TestDoor t;
    t.log("");
    t.host.write_file("DOOR.CFG", "I\r\n\r\nARJ\r\n");
    t->state.config_path = "DOOR.CFG";
    load_door_config(*t.door);
    EXPECT_EQ(t.door->config.default_extension.view(), "ARJ");
    EXPECT_EQ(t.door->config.zippy_level, 0);  // past the end: empty lines
    EXPECT_EQ(record_estimate_text(t.door->state.record_estimate).view(), "     0");
  }
  {
    TestDoor t;
    t.log("x");
    // End of file is already true after the open, so the load closes the file and returns before
    // applying a line.
    t.host.write_file("EMPTY.CFG", "");
    t->state.config_path = "EMPTY.CFG";
    load_door_config(*t.door);
    EXPECT_EQ(t.door->config.default_extension.view(), "");
  }
  {
    // NONE is no file: the settings stay empty and the door goes on.
    TestDoor t;
    t.log("x");
    t->state.config_path = "NONE";
    load_door_config(*t.door);
    EXPECT_EQ(t.door->config.file_prompt.view(), "");
    EXPECT_EQ(t.door->config.skip_lines, 0);
  }
}

TEST(DoorConfig, ALogOrConfigurationThatIsAPipeIsRefusedUnopened) {
  struct Case {
    const char* pipe;  // the name made a pipe nothing ever writes to
    const char* shown;
    const char* doing;
  };
  // The two refusals differ: a bad log gives the door's own message, a bad configuration a
  // run-time error with DOS code 5, access denied.
  const Case cases[] = {
      {"XFER.LOG", "Unable to open XFER.LOG", "(opening the transfer log XFER.LOG"},
      {"DOOR.CFG", "Runtime error: 5 PC=", "(opening DOOR.CFG"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    // The pipe's name must still be free, because mkfifo fails on an existing path. The other file
    // is made normally, so only the pipe can end the door.
    if (std::string_view(c.pipe) != TestDoor::kLogName) t.log("x");
    if (std::string_view(c.pipe) != "DOOR.CFG") t.host.write_file("DOOR.CFG", "I\r\n\r\nARJ\r\n");
    // Opening a pipe for reading waits for a writer, so a load that opened it before checking
    // would hang here.
    ASSERT_EQ(::mkfifo(t.host.path(c.pipe).c_str(), 0644), 0);
    t->state.config_path = "DOOR.CFG";
    EXPECT_TRUE(t.run([&] { load_door_config(*t.door); }).ended) << c.pipe;
    EXPECT_NE(t.take_local().find(c.shown), std::string::npos) << c.pipe;
    const std::string told = std::string(c.doing) + ", which is " + t.host.path(c.pipe) +
                             ": is a device or pipe, not a file)";
    EXPECT_NE(t.host.standard_error.text.find(told), std::string::npos)
        << t.host.standard_error.text;
  }
}

TEST(DoorConfig, UnopenableLogEndsTheDoor) {
  TestDoor t;
  t->state.config_path = "NONE";
  // No log was written, so the open fails and ProgramEnd leaves the call; the message is still
  // there to read afterwards.
  EXPECT_THROW(load_door_config(*t.door), session::ProgramEnd);
  EXPECT_NE(t.take_local().find("Unable to open XFER.LOG"), std::string::npos);
}

}  // namespace
}  // namespace door
