#include "platform/host/position_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct ReportCase {
  std::string in;
  std::string typed;
  std::vector<CursorPosition> found;
};

TEST(PositionReports, ReportsAreTakenOutAndEverythingElseKeptInOrder) {
  const ReportCase cases[] = {
      {"\x1b[12;40R", "", {{12, 40}}},
      {"a\x1b[1;1Rb\x1b[2;7Rc", "abc", {{1, 1}, {2, 7}}},
      {"\x1b[?5;80R", "", {{5, 80}}},
      {"\x1b\x1b[3;4R", "\x1b", {{3, 4}}},  // the Escape key, then a report
      // Keys and sequences that are no report.
      {"\x1b[A\x1b[1;5D\x1bOP", "\x1b[A\x1b[1;5D\x1bOP", {}},
      {"\x1b[5R\x1b[;5R\x1b[5;R", "\x1b[5R\x1b[;5R\x1b[5;R", {}},
      {"\x1b[12345;1R", "\x1b[12345;1R", {}},
      {"\x1b[1;2;3R", "\x1b[1;2;3R", {}},
  };
  for (const ReportCase& c : cases) {
    // Every split point gives the same result as one piece.
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      PositionReports r;
      std::vector<std::uint8_t> typed;
      std::vector<CursorPosition> found;
      r.take(as_bytes(std::string_view(c.in).substr(0, cut)), typed, found);
      r.take(as_bytes(std::string_view(c.in).substr(cut)), typed, found);
      r.finish(typed);
      EXPECT_EQ(std::string(typed.begin(), typed.end()), c.typed) << c.in << " cut at " << cut;
      EXPECT_EQ(found, c.found) << c.in << " cut at " << cut;
    }
  }
}

TEST(PositionReports, AReportNeverEndedIsWhatTheCallerTyped) {
  PositionReports r;
  std::vector<std::uint8_t> typed;
  std::vector<CursorPosition> found;
  r.take(as_bytes("x\x1b[12;"), typed, found);
  EXPECT_EQ(std::string(typed.begin(), typed.end()), "x");
  r.finish(typed);
  EXPECT_EQ(std::string(typed.begin(), typed.end()), "x\x1b[12;");
  // A long run of digits is no report either, and nothing is held for it.
  r.take(as_bytes("\x1b[1;" + std::string(30, '9')), typed, found);
  EXPECT_EQ(typed.size(), 6u + 34u);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace host
