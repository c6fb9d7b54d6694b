/*
 * Checks the sample board writer from two sides: as bytes, by looking at the generated texts and
 * files directly, and as input, by having the session code read PCBOARD.SYS back. Tests that need
 * a folder go through a BoardSession, which must write its board before the session is started or
 * a file is read. The log tests call the generator alone and compare whole strings, so they depend
 * on its output being a pure function of the options.
 */
#include "tools/boardgen/sample_board.h"

#include <gtest/gtest.h>

#include "session/bbs_config.h"
#include "session/pcboard_sys.h"
#include "support/fields.h"
#include "support/trim.h"
#include "testing/session_rig.h"
#include "testing/text.h"

namespace boardgen {
namespace {

using rig::crlf_lines;
using rig::sample_board_options;

// A session on a fake host whose COM1 is wired, as the sample board's PCBOARD.DAT names it.
class BoardSession : public rig::SessionRig {
 public:
  BoardSession() : SessionRig({.line_on_com1 = true}) {}
};

TEST(SampleBoard, WritesEveryFileOfANode) {
  BoardSession t;
  SampleBoard b = t.board();
  ASSERT_TRUE(b.ok) << b.error;
  for (const char* f : {"PCB/PCBOARD.DAT", "PCB/USERS", "PCB/PCBOARD.SYS", "PCB/DOWNLOAD.TXT",
                        "PCB/FILES.IDX", "PCB/LOGOFF", "PCB/TALLY.CNF", "PCB/CALLER", "run.sh"}) {
    EXPECT_TRUE(t.host.exists(f)) << f;
  }
  // The sizes pin the fixed layouts: 150 lines, 400 bytes for each USERS record, and a name field
  // padded with blanks to 25 characters.
  EXPECT_EQ(crlf_lines(t.file("PCB/PCBOARD.DAT")).size(), 150u);
  EXPECT_EQ(t.file("PCB/USERS").size(), sample_caller_names().size() * 400);
  EXPECT_EQ(t.file("PCB/USERS").substr(0, 25), "SYSOP                    ");
  EXPECT_EQ(t.file("PCB/PCBOARD.SYS").size(), 144u);
  auto config = crlf_lines(t.file("PCB/TALLY.CNF"));
  // ASSERT rather than EXPECT, since the lines below index up to config[7].
  ASSERT_EQ(config.size(), 8u);
  EXPECT_EQ(config[0], "I");
  EXPECT_EQ(config[6], "2");  // the log's head lines, passed over by the door
  EXPECT_EQ(config[7], "C:\\PCB\\FILES.IDX");
}

TEST(SampleBoard, PcboardSysForTheChosenCaller) {
  struct Case {
    int caller;
    bool local;
    bool graphics;
    const char* name;
  };
  // Record 1 is the sysop yet connects remotely here, and record 3 is local, so the user number
  // and the local flag are shown to be independent.
  const Case cases[] = {
      {2, false, true, "JOHN SMITH"}, {3, true, false, "MARY JONES"}, {1, false, false, "SYSOP"}};
  for (const Case& c : cases) {
    BoardSession t;
    auto o = sample_board_options();
    o.caller = c.caller;
    o.local_connect = c.local;
    o.graphics = c.graphics;
    // The reader has to split a 644-byte file into the 144-byte record and a 500-byte tail.
    o.sys_tail_bytes = 500;
    ASSERT_TRUE(t.board(o).ok);
    t.start_remote();
    ASSERT_FALSE(t.run([&] { session::read_pcboard_sys(*t); }).ended);
    EXPECT_EQ(t->sys.user_number(), c.caller);
    EXPECT_EQ(t->state.local_mode, c.local);
    EXPECT_EQ(t->state.graphics_mode, c.graphics);
    EXPECT_EQ(t->sys.tail.size(), 500u);
    EXPECT_EQ(support::trailing_trimmed(t->sys.full_name()), c.name);
  }
}

TEST(SampleBoard, TransferLogLinesHaveTheirEightFieldsAndAreSeeded) {
  auto o = sample_board_options();
  o.log_lines = 300;
  std::vector<std::string> files;
  std::string log = sample_transfer_log(o, files);
  auto lines = crlf_lines(log);
  // 300 transfers plus the two default head lines; the loop below therefore starts at index 2.
  ASSERT_EQ(lines.size(), 302u);
  EXPECT_EQ(lines[0][0], ';');
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // An empty field 9 together with a filled field 8 means exactly eight fields.
    EXPECT_EQ(support::get_field(9, l, ",").size(), 0u) << l;
    EXPECT_NE(support::get_field(8, l, ",").size(), 0u) << l;
    // The direction is the second character of the code: "YU " is an upload, "GD " a download.
    std::string fun = support::get_field(1, l, ",").str();
    EXPECT_TRUE(fun[1] == 'U' || fun[1] == 'D') << l;
    EXPECT_EQ(support::get_field(3, l, ",").size(), 10u) << l;  // mm-dd-yyyy
  }
  EXPECT_FALSE(files.empty());

  std::vector<std::string> again;
  EXPECT_EQ(sample_transfer_log(o, again), log);
  o.seed = 2;
  EXPECT_NE(sample_transfer_log(o, again), log);
  // A byte target replaces the line count. The log ends with the line that reaches it, so the
  // overshoot must stay below 100 bytes.
  o.log_bytes = 100000;
  EXPECT_GE(sample_transfer_log(o, again).size(), 100000u);
  EXPECT_LT(sample_transfer_log(o, again).size(), 100100u);
}

TEST(SampleBoard, TheSameSeedGivesTheSameLog) {
  // The end-to-end tests and the README name files and callers this log holds.
  std::vector<std::string> files;
  const std::vector<std::string> lines =
      crlf_lines(sample_transfer_log(sample_board_options(), files));
  ASSERT_GE(lines.size(), 5u);
  // Literal lines catch what a comparison of two runs cannot: a generator that is still repeatable
  // but now gives a different log.
  EXPECT_EQ(lines[2], "YU ,LINDA DAVIS,01-01-1991,08:57,4DOS40.TXT,Y,2,3200");
  EXPECT_EQ(lines[3], "GD ,MARY JONES,01-01-1991,09:51,4DOS40.TXT,G,1,960");
  EXPECT_EQ(lines[4], "GD ,JOHN SMITH,01-01-1991,10:37,4DOS40.TXT,G,0,235");
}

TEST(SampleBoard, LauncherQuotesWhatItIsGiven) {
  BoardSession t;
  auto o = sample_board_options();
  o.line_com1 = "tcp:host:23,telnet";
  o.program = "/opt/it's here/tallyscope";
  o.console = "stream";
  ASSERT_TRUE(t.board(o).ok);
  std::string script = t.file("run.sh");
  EXPECT_NE(script.find("export TALLYSCOPE_DRIVE_C=\"$here\""), std::string::npos);
  EXPECT_NE(script.find("default_line='tcp:host:23,telnet'"), std::string::npos);
  // A single quote cannot be escaped inside a single-quoted shell string, so the quoting closes
  // the string, adds \' and opens it again: it's becomes it'\''s.
  EXPECT_NE(script.find("default_program='/opt/it'\\''s here/tallyscope'"), std::string::npos);
  EXPECT_NE(script.find("TALLYSCOPE_CONSOLE"), std::string::npos);
  EXPECT_NE(script.find("'C:\\PCB\\TALLY.CNF' 'C:\\PCB' \"$@\""), std::string::npos);
}

TEST(SampleBoard, RefusesWhatItCannotWrite) {
  SampleBoardOptions o;
  EXPECT_FALSE(write_sample_board(o).ok);  // no folder
  o.folder = "/proc/no/such/place";
  EXPECT_FALSE(write_sample_board(o).ok);
  // The other tests write boards with these same options, so only caller number 99 can make this
  // one fail.
  BoardSession t;
  o = sample_board_options();
  o.caller = 99;
  EXPECT_FALSE(t.board(o).ok);
}

}  // namespace
}  // namespace boardgen
