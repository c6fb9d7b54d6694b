#include "door/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/input.h"
#include "door/hit_files.h"
#include "door/matchers.h"
#include "door/test_door.h"
#include "session/program_end.h"
#include "support/heap_text.h"
#include "support/pad.h"
#include "testing/faulty_files.h"

namespace door {
namespace {

using rig::count_of;
using rig::TestDoor;

std::string lines(int n, std::string_view line) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(line) + "\r\n";
  return out;
}

constexpr std::string_view kJohnLine = "DD ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400";
constexpr std::string_view kMaryLine = "UD ,MARY JONES,01-15-1992,12:30,BAR.ZIP,Z,1,2400";

// Dots left on the caller's line: '.' adds one, a backspace takes one away.
int visible_dots(std::string_view shown, int* most = nullptr) {
  int n = 0;
  int top = 0;
  for (char c : shown) {
    if (c == '.') ++n;
    if (c == '\b') --n;
    top = std::max(top, n);
  }
  if (most != nullptr) *most = top;
  return n;
}

// How far into the transfer log the reads so far have gone.
std::uint64_t furthest_read(const rig::FaultyFiles& files) {
  std::uint64_t furthest = 0;
  for (const rig::FileCall& c : files.calls_of(rig::FileOp::kRead)) {
    if (c.path.find(TestDoor::kLogName) != std::string::npos) {
      furthest = std::max(furthest, c.offset + c.done);
    }
  }
  return furthest;
}

void user_scan(TestDoor& t) {
  t.door->state.hit_count = 0;
  t.door->state.scan_mode = ScanMode::user;
  scan_transfer_log(*t.door);
}

TEST(Scan, HeadLinesPassedOver) {
  struct Case {
    std::int32_t skip;
    int hits;
  };
  // Five lines by the caller: skip_lines + 1 of them are passed over.
  const Case cases[] = {{0, 4}, {2, 2}, {4, 0}, {10, 0}, {2000000000, 0}};
  for (const Case& c : cases) {
    TestDoor t;
    t.log(lines(5, kJohnLine));
    t.door->config.skip_lines = c.skip;
    user_scan(t);
    EXPECT_EQ(t.door->state.hit_count, c.hits) << c.skip;
    EXPECT_TRUE(t.door->state.results_written) << c.skip;
    EXPECT_EQ(t.host.read_file(kLastHitName).size(), 144u) << c.skip;
  }
}

TEST(Scan, AHeadLineLongerThanAPieceCountsOnce) {
  TestDoor t;
  // A head line of 10,000 characters and one ended by CR alone, then the caller's lines.
  t.log(std::string(10000, 'x') + "\r\ny\r" + lines(3, kJohnLine));
  t.door->config.skip_lines = 1;
  user_scan(t);
  EXPECT_EQ(t.door->state.hit_count, 3);
}

// A keyboard whose key comes once the transfer log has been read past a point.
class KeyOnceTheLogIsReadPast : public rig::Keys {
 public:
  explicit KeyOnceTheLogIsReadPast(std::uint64_t at) : at_(at) {}
  rig::FaultyFiles* files = nullptr;

  bool read_key(std::uint16_t& key_word) override {
    if (!typed_ && files != nullptr && furthest_read(*files) > at_) {
      typed_ = true;
      type("x");
    }
    return FakeConsole::read_key(key_word);  // at once: it is typed during the scan
  }

 private:
  std::uint64_t at_;
  bool typed_ = false;
};

TEST(Scan, AKeyIsSeenWhileAHeadWithoutLineEndsIsPassedOver) {
  constexpr std::uint64_t kHead = 8u << 20;  // eight megabytes of NUL bytes, no line end
  KeyOnceTheLogIsReadPast keys(1u << 20);
  TestDoor t(&keys, false, true);
  keys.files = t.faulty.get();
  t.log(std::string(kHead, '\0') + "\r\n" + lines(3, kJohnLine));
  user_scan(t);
  EXPECT_EQ(t.door->state.hit_count, 0);
  EXPECT_LT(furthest_read(*t.faulty), 2u << 20);  // the rest of the head was left unread
  EXPECT_EQ(console::get_key(*t), 'x');           // the key stays for the next input
}

TEST(Scan, ThreeLinesWithoutMatchShowTwoDots) {
  TestDoor t;
  t.log(lines(3, kMaryLine));
  user_scan(t);
  const std::string shown = t.take_local();
  EXPECT_EQ(count_of(shown, "."), 2);
  EXPECT_EQ(t.door->state.hit_count, 0);
  const std::string last = t.host.read_file(kLastHitName);
  ASSERT_EQ(last.size(), 144u);
  // The blanked record with a download count of 0.
  EXPECT_EQ(last.substr(72, 70), std::string(70, ' '));
  EXPECT_EQ(last.substr(142), std::string(2, '\0'));
  EXPECT_EQ(t.host.read_file(kHitListName), "");
}

TEST(Scan, HeadCountGoesToTheLocalScreenOnly) {
  TestDoor t;
  t.log(lines(3, kMaryLine));  // all passed over: no dots
  t.door->config.skip_lines = 2;
  user_scan(t);
  // The count of the last head line passed over stands at the top-left corner, bright white on
  // black, and never reaches the caller.
  EXPECT_EQ(t->machine.screen.char_at(1, 1), '2');
  EXPECT_EQ(t->machine.screen.attr_at(1, 1), 15);
  EXPECT_EQ(t.take_local().find('2'), std::string::npos);
}

TEST(Scan, DotsBounceBetweenTenAndNothing) {
  struct Case {
    int lines_read;
    int visible;
  };
  // Ten steps forward (the tenth turns back at once), nine back, then forward again.
  const Case cases[] = {{1, 1}, {9, 9}, {10, 9}, {18, 1}, {19, 0}, {20, 1}, {29, 9}, {30, 8}};
  for (const Case& c : cases) {
    TestDoor t;
    t.log(lines(c.lines_read + 1, kMaryLine));
    user_scan(t);
    int most = 0;
    EXPECT_EQ(visible_dots(t.take_local(), &most), c.visible) << c.lines_read;
    EXPECT_LE(most, 10);
  }
}

TEST(Scan, MatchesAddDotsWithoutTurning) {
  TestDoor t;
  t.log(lines(4, kJohnLine));
  user_scan(t);
  EXPECT_EQ(t.door->state.hit_count, 3);
  EXPECT_EQ(visible_dots(t.take_local()), 6);
}

// The caller's row as the bytes leave it: dots, a backspace taking the last one back, a clear to
// the end of the line dropping what stands right of the cursor.
std::string row_of(std::string_view shown) {
  std::string row;
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '.') {
      row.resize(std::max(row.size(), cursor + 1), ' ');
      row[cursor++] = '.';
    } else if (shown[i] == '\b') {
      if (cursor > 0) --cursor;
    } else if (shown.substr(i, 3) == "\x1b[K") {
      row.resize(cursor);
      i += 2;
    }
  }
  return row;
}

// The progress bytes a scan sends for these lines (true: a match), one step at a time.
std::string progress_bytes(const std::vector<bool>& matches) {
  std::string out;
  int dots = 0;
  bool forward = true;
  for (const bool match : matches) {
    if (forward) {
      out += '.';
      if (++dots >= 10) forward = false;
    }
    if (!forward) {
      out += "\b\x1b[K";
      if (--dots <= 0) forward = true;
    }
    if (match) {
      out += '.';
      ++dots;
    }
  }
  return out;
}

// The caller's line takes the dots as fast as they come, never, or every other time it is
// pumped: the row it is left with is the same, and a line that keeps up gets every step.
TEST(Scan, ProgressFollowsWhatTheCallersLineTakes) {
  enum class Line { keeps_up, backed_up, now_and_then };
  std::string log = lines(1, kMaryLine);  // the head line, passed over
  std::vector<bool> matches;
  for (int i = 0; i < 47; ++i) {
    const bool match = i % 7 == 3;
    log += std::string(match ? kJohnLine : kMaryLine) + "\r\n";
    matches.push_back(match);
  }
  const std::string expected_row = row_of(progress_bytes(matches));
  std::size_t fast_size = 0;
  for (const Line how : {Line::keeps_up, Line::backed_up, Line::now_and_then}) {
    TestDoor t(nullptr, true);
    t.log(log);
    t.take_sent();
    t.line.output_queued = how == Line::backed_up;
    if (how == Line::now_and_then) {
      t.line.respond = [&t](std::string_view) {
        t.line.output_queued = !t.line.output_queued;
        return std::string();
      };
    }
    user_scan(t);
    const std::string sent = t.take_sent();
    const std::size_t from = sent.find_first_of(".");
    const std::string progress = from == std::string::npos ? "" : sent.substr(from);
    EXPECT_EQ(row_of(progress), expected_row) << static_cast<int>(how);
    if (how == Line::keeps_up) {
      EXPECT_EQ(progress, progress_bytes(matches));
      fast_size = progress.size();
    } else if (how == Line::backed_up) {
      EXPECT_LT(progress.size(), fast_size);
    }
  }
}

TEST(Scan, LongLineIsMatchedInPieces) {
  // 85 characters: the first 80 are one piece, the 81st is lost, the last 4 are another piece.
  std::string line = "ZD ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400,";
  line += std::string(80 - line.size(), '-');
  line += "Q";  // character 81
  line += "WXYZ";
  ASSERT_EQ(line.size(), 85u);
  struct Case {
    std::string_view text;
    int hits;
  };
  // Text scans need a date in each piece, so the cut-off is left unset.
  const Case cases[] = {{"WXYZ", 1}, {"Q", 0}, {"-", 1}, {"SMITH", 1}, {"-W", 0}, {"X", 1}};
  for (const Case& c : cases) {
    TestDoor t;
    t.log("HEAD\n" + line + "\n");
    t.door->state.scan_mode = ScanMode::text;
    t.door->state.zippy_text = c.text;
    scan_transfer_log(*t.door);
    EXPECT_EQ(t.door->state.hit_count, c.hits) << c.text;
  }
  TestDoor t;  // the caller's own scan: both pieces are looked at, only the first names him
  t.log("HEAD\n" + line + "\n" + line + "\n");
  user_scan(t);
  EXPECT_EQ(t.door->state.hit_count, 2);
}

TEST(Scan, FileScanCapturesStatisticsAndWritesTheHitList) {
  TestDoor t;
  t.log(std::string("HEAD LINE\r\n") +
        "ZU ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400\r\n"
        "DD ,MARY JONES,02-01-1992,08:00,foo.zip,Z,1,96\r\n"
        "DD ,MARY JONES,02-01-1992,08:00,BAR.ZIP,Z,1,96\n"
        "DD ,BOB BROWN,03-01-1992,09:15,FOO.ZIP,Z,1,14400\n");
  t.door->state.target_name = "FOO.ZIP";
  t.door->state.scan_mode = ScanMode::file;
  scan_transfer_log(*t.door);
  EXPECT_EQ(t.door->state.hit_count, 3);
  EXPECT_EQ(t.door->state.uploader.view(), "JOHN SMITH");
  EXPECT_EQ(t.door->state.upload_date.view(), "01-15-1992");
  EXPECT_EQ(t.door->state.last_download_date.view(), "03-01-1992");
  EXPECT_EQ(t.door->hit.download_count(), 2);
  close_hit_list(*t.door);
  EXPECT_EQ(t.host.read_file(kHitListName),
            "ZU  JOHN SMITH                01-15-1992 12:30 FOO.ZIP       2400\r\n"
            "DD  MARY JONES                02-01-1992 08:00 foo.zip         96\r\n"
            "DD  BOB BROWN                 03-01-1992 09:15 FOO.ZIP       1440\r\n");
  const std::string last = t.host.read_file(kLastHitName);
  ASSERT_EQ(last.size(), 144u);
  EXPECT_EQ(last.substr(72), std::string(t.door->hit.bytes.begin(), t.door->hit.bytes.end()));
  EXPECT_EQ(last[72], 3);  // fun's length byte
  EXPECT_EQ(last.substr(73, 3), "DD ");
  EXPECT_EQ(last[142], 2);  // two downloads
}

TEST(Scan, StatisticsBelongToThisScan) {
  TestDoor t;
  t.log(
      "HEAD\nZU ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400\n"
      "ZU ,ANN LEE,01-16-1992,12:30,FOO.ZIP,Z,1,2400\n"
      "DD ,ANN LEE,01-16-1992,12:30,BAR.ZIP,Z,1,2400\n");
  t.door->state.target_name = "FOO.ZIP";
  scan_transfer_log(*t.door);
  EXPECT_EQ(t.door->state.uploader.view(), "ANN LEE");  // the last upload line
  EXPECT_EQ(t.door->state.upload_date.view(), "01-16-1992");
  close_hit_list(*t.door);

  t.door->state.hit_count = 0;
  t.door->state.target_name = "BAR.ZIP";
  scan_transfer_log(*t.door);
  EXPECT_EQ(t.door->state.hit_count, 1);
  EXPECT_EQ(t.door->state.uploader.view(), "");
  EXPECT_EQ(t.door->state.upload_date.view(), "");
  EXPECT_EQ(t.door->state.last_download_date.view(), "01-16-1992");
  EXPECT_EQ(t.door->hit.download_count(), 1);
  close_hit_list(*t.door);
}

TEST(Scan, WaitingKeyEndsTheScanNormallyAndStaysForTheNextInput) {
  TestDoor t;
  t.log(lines(5, kJohnLine));
  t.screen.clock = nullptr;  // typed ahead of the scan
  t.screen.type("x");
  user_scan(t);
  EXPECT_EQ(t.door->state.hit_count, 0);
  EXPECT_TRUE(t.door->state.results_written);
  EXPECT_EQ(t.host.read_file(kLastHitName).size(), 144u);
  EXPECT_EQ(console::get_key(*t), 'x');
}

// A keyboard whose ESC comes only once the scan has shown three dots.
class EscAfterDots : public rig::Keys {
 public:
  bool read_key(std::uint16_t& key_word) override {
    if (!released_ && count_of(output(), ".") >= 3) {
      released_ = true;
      type("\x1b");
    }
    return FakeConsole::read_key(key_word);  // at once: it is typed during the scan
  }

 private:
  bool released_ = false;
};

TEST(Scan, EscapeDuringTheScanStopsItWithoutTheLastHitFile) {
  EscAfterDots keys;
  TestDoor t(&keys);
  t.log(lines(20, kMaryLine));
  user_scan(t);
  EXPECT_FALSE(t.host.exists(kLastHitName));
  EXPECT_FALSE(t.door->state.results_written);
  EXPECT_EQ(keys.keys_left(), 0u);  // the ESC was read
  EXPECT_LT(count_of(keys.output(), "."), 19);
  close_hit_list(*t.door);
}

TEST(Scan, UnopenableLogEndsTheDoorAndTellsTheSysop) {
  TestDoor t;  // no log written
  support::savestr(*t, t->config.caller_log_path, "C:\\CALLER");
  t.door->state.scan_mode = ScanMode::user;
  EXPECT_THROW(scan_transfer_log(*t.door), session::ProgramEnd);
  EXPECT_NE(t.take_local().find("Unable to open XFER.LOG"), std::string::npos);
  const auto log = t.lines("CALLER");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), support::pad_right("      Unable to open XFER.LOG", 62).str());
  // The first line; this bare session has no board to end on.
  EXPECT_EQ(t.host.standard_error.text.substr(0, t.host.standard_error.text.find('\n') + 1),
            "tallyscope: Unable to open XFER.LOG (opening the transfer log XFER.LOG, which is " +
                t.host.path("XFER.LOG") + ": no such file)\n");
}

TEST(Scan, HitListThatCannotBeCreatedEndsThroughTheRunTimeErrorReporter) {
  TestDoor t;
  t.log(lines(3, kJohnLine));
  t.host.make_directory(kHitListName);
  t.door->state.scan_mode = ScanMode::user;
  try {
    scan_transfer_log(*t.door);
    ADD_FAILURE() << "the scan went on";
  } catch (const session::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 99);
  }
  // The run-time error is the DOS error: a directory is access denied.
  EXPECT_NE(t.take_local().find("Runtime error: 5 PC="), std::string::npos);
  const std::string& told = t.host.standard_error.text;
  EXPECT_NE(told.find("tallyscope: Runtime error: 5 PC="), std::string::npos) << told;
  EXPECT_NE(told.find(" (creating $$TEMP$$.010, which is " + t.host.path("$$TEMP$$.010") +
                      ": is a directory)\n"),
            std::string::npos)
      << told;
}

// The file scan takes the target as a name or, when it holds '?' or '*', as a pattern.
TEST(Scan, FileScanTakesTheTargetAsANameOrAPattern) {
  struct Case {
    std::string_view target;
    int hits;
  };
  const Case cases[] = {
      {"FOO.ZIP", 3}, {"F*.ZIP", 3}, {"?AR.ZIP", 1}, {"*.ZIP", 4}, {"*.ARJ", 0}, {"FOO", 0},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.log("HEAD\r\n" + lines(3, kJohnLine) + lines(1, kMaryLine));
    t.door->state.scan_mode = ScanMode::file;
    t.door->state.target_name = c.target;
    scan_transfer_log(*t.door);
    EXPECT_EQ(t.door->state.hit_count, c.hits) << c.target;
    close_hit_list(*t.door);
  }
}

TEST(Scan, HostileLogsAreScannedToTheEnd) {
  std::mt19937 rng(1234);
  std::string random_bytes(200000, '\0');
  for (char& c : random_bytes) c = static_cast<char>(rng() & 0xFF);
  std::string nul_lines;
  for (int i = 0; i < 200; ++i) nul_lines += std::string("DD\0,JOHN\0SMITH,\0\0,", 18) + "\n";
  const std::string long_line = "HEAD\n" + std::string(1 << 20, 'A') + "JOHN SMITH\n";
  const std::string no_line_ends = std::string(300000, 'x') + ",JOHN SMITH,";
  const std::string only_commas = "\n" + std::string(100000, ',');
  const std::string cases[] = {random_bytes, nul_lines,   long_line,
                               no_line_ends, only_commas, std::string("\x1a\x1a\x1a"),
                               std::string()};
  for (const std::string& log : cases) {
    for (ScanMode mode : {ScanMode::file, ScanMode::user, ScanMode::text}) {
      TestDoor t;
      t.log(log);
      t.door->state.scan_mode = mode;
      t.door->state.target_name = "*.*";
      t.door->state.zippy_text = "A";
      scan_transfer_log(*t.door);
      EXPECT_TRUE(t.door->state.results_written);
      EXPECT_EQ(t.host.read_file(kLastHitName).size(), 144u);
      close_hit_list(*t.door);
    }
  }
}

}  // namespace
}  // namespace door

namespace door {
namespace {

using rig::TestDoor;

TEST(Scan, FailedWritesToTheTemporaryFilesEndThroughTheRunTimeErrorReporter) {
  // The disk fills up under one of the two files: a hit list that silently lost lines would
  // show fewer lines than the hits counted.
  for (const std::string_view name : {kHitListName, kLastHitName}) {
    TestDoor t(nullptr, false, true);
    t.log(lines(3, kJohnLine));
    t.door->state.scan_mode = ScanMode::user;
    t.faulty->disk_full(name);
    try {
      scan_transfer_log(*t.door);
      ADD_FAILURE() << name << ": the scan went on";
    } catch (const session::ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 99) << name;
    }
    EXPECT_NE(t.take_local().find("Runtime error: 101 "), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace door
