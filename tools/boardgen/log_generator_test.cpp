/*
 * Checks the log generator through its two entry points: fixed output for a fixed seed, the shape
 * of each line, the stopping rule with the line-end options, and delivery in pieces. The first
 * test pins literal lines, so a change to the tables or to the order of draws shows up there.
 */
#include "tools/boardgen/log_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/fields.h"
#include "testing/text.h"

namespace boardgen {
namespace {

TEST(LogGenerator, TheSameSeedGivesTheSameLines) {
  LogOptions o;
  o.lines = 3;
  o.seed = 7;
  // Benchmarks keep logs made once and key them on the options alone.
  EXPECT_EQ(generated_log(o),
            "YD ,RONALD TORRES,01-01-1991,00:04,VPIC.PAK,Y,0,5751\r\n"
            "XD ,KATHERINE WRIGHT,01-01-1991,00:07,DISK1G.PAK,X,4,1174\r\n"
            "SD ,JOSEPH CARTER,01-01-1991,00:09,MPT99.ARJ,S,4,2334\r\n");
  o.lines = 500;
  const std::string log = generated_log(o);
  EXPECT_EQ(generated_log(o), log);
  o.seed = 8;
  EXPECT_NE(generated_log(o), log);
}

TEST(LogGenerator, LinesHaveTheirEightFields) {
  LogOptions o;
  o.lines = 2000;
  // 30 users is above the 20 favoured callers, while 40 files is below the 50 favoured files, so
  // the smaller limit is used for files.
  o.users = 30;
  o.files = 40;
  const std::vector<std::string> lines = rig::crlf_lines(generated_log(o));
  ASSERT_EQ(lines.size(), 2000u);
  for (const std::string& l : lines) {
    EXPECT_EQ(support::get_field(9, l, ",").size(), 0u) << l;
    EXPECT_NE(support::get_field(8, l, ",").size(), 0u) << l;
    const std::string fun = support::get_field(1, l, ",").str();
    // Must stop the test on failure, as the next check indexes into the field.
    ASSERT_EQ(fun.size(), 3u) << l;
    EXPECT_TRUE(fun[1] == 'U' || fun[1] == 'D') << l;
    EXPECT_EQ(support::get_field(6, l, ",").str(), fun.substr(0, 1)) << l;  // the protocol
    EXPECT_EQ(support::get_field(3, l, ",").size(), 10u) << l;              // mm-dd-yyyy
    EXPECT_EQ(support::get_field(4, l, ",").size(), 5u) << l;               // hh:mm
  }
}

TEST(LogGenerator, SizeStartLineEndsAndCtrlZ) {
  LogOptions o;
  o.size = 100000;
  std::string log = generated_log(o);
  EXPECT_GE(log.size(), 100000u);
  // A line has at most 70 bytes, so the overshoot stays under 100.
  EXPECT_LT(log.size(), 100100u);  // the line that reaches the size is the last
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");

  o.lf_only = true;
  o.ctrl_z = true;
  o.start_month = 2;
  o.start_day = 3;
  o.start_year = 1995;
  log = generated_log(o);
  EXPECT_EQ(log.find('\r'), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 2), "\n\x1a");
  // The first step is at most 7 minutes from midnight at the default rate, so the first line still
  // has the start date.
  EXPECT_EQ(support::get_field(3, log.substr(0, log.find('\n')), ",").str(), "02-03-1995");
}

TEST(LogGenerator, PiecesComeInOrderAndARefusedPieceEndsTheLog) {
  LogOptions o;
  o.size = 3 << 20;
  std::string joined;
  int pieces = 0;
  EXPECT_TRUE(generate_log(o, [&](std::string_view piece) {
    joined += piece;
    ++pieces;
    return true;
  }));
  EXPECT_EQ(joined, generated_log(o));
  // A full piece has 1048448 to 1048517 bytes, so 3145728 bytes fill three and leave a remainder.
  EXPECT_GE(pieces, 3);

  int offered = 0;
  EXPECT_FALSE(generate_log(o, [&](std::string_view) {
    ++offered;
    return false;
  }));
  // Neither a later piece nor the remainder may be offered after a refusal.
  EXPECT_EQ(offered, 1);
}

}  // namespace
}  // namespace boardgen
