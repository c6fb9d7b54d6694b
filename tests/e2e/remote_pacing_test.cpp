// A scan on a caller's line slower than the scan, and a caller's Ctrl-S in the middle of a scan.
// The slow caller is left with the row of dots a line that keeps up shows, from far fewer bytes,
// and is heard while the steps are only counted; what still arrives after a Ctrl-S is what the
// door's line had queued, no more than 4 KiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

constexpr char kCtrlS = '\x13';
constexpr std::string_view kHitCount = "Number of hits: ";
constexpr std::string_view kClearToEnd = "\x1b[K";
// The sample board's scan passes over the log's first lines: skip_lines (2, TALLY.CNF line 7)
// and one more.
constexpr int kHeadLines = 3;
// The bound on what a held line still sends: the host line's least queue.
constexpr std::size_t kHeldBound = 4096;

// The caller's progress row as a terminal leaves it: a dot is drawn at the cursor, a backspace
// moves it back one, a clear to the end of the line drops what stands from the cursor on. Any
// other byte goes in the row as '?', so that a stray one cannot leave a right row.
std::string row_of(std::string_view bytes) {
  std::string row;
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.substr(i, kClearToEnd.size()) == kClearToEnd) {
      row.resize(std::min(row.size(), cursor));
      i += kClearToEnd.size() - 1;
      continue;
    }
    if (bytes[i] == '\b') {
      if (cursor > 0) --cursor;
      continue;
    }
    row.resize(std::max(row.size(), cursor + 1), ' ');
    row[cursor++] = bytes[i] == '.' ? '.' : '?';
  }
  return row;
}

// What a file scan of these log lines sends a caller whose line takes every step, and its hits:
// a step grows the row to ten dots and shrinks it to none by backspace and clear, again and
// again; a line naming the file adds a dot that stays.
struct KeptUp {
  std::string progress;
  int hits = 0;
};
KeptUp kept_up(std::string_view log, std::string_view file, int head_lines) {
  KeptUp out;
  int dots = 0;
  bool forward = true;
  for (const std::string& line : rig::crlf_lines(log)) {
    if (head_lines > 0) {
      --head_lines;
      continue;
    }
    if (forward) {
      out.progress += '.';
      if (++dots >= 10) forward = false;
    }
    if (!forward) {
      out.progress += "\b";
      out.progress += kClearToEnd;
      if (--dots <= 0) forward = true;
    }
    std::string_view field = line;
    for (int commas = 0; commas < 4 && field.find(',') != std::string_view::npos; ++commas) {
      field.remove_prefix(field.find(',') + 1);
    }
    if (field.substr(0, field.find(',')) == file) {
      out.progress += '.';
      ++dots;
      ++out.hits;
    }
  }
  return out;
}

// A file as the caller types it and as the door shows it (and the log names it).
struct Target {
  std::string_view typed;
  std::string_view shown;
};

// The caller's side of one file scan: the bytes between the name searched for and the end of
// that line, and the hit count shown after it.
struct ScanSeen {
  std::string progress;
  int hits = -1;
};

// Starts the file scan from the command prompt; false when the door did not get there.
bool start_file_scan(Door& door, const Target& file, std::size_t& asked_at) {
  if (!at_prompt(door)) return false;
  door.send("P");
  if (!door.expect("to quit (")) return false;
  door.settle();
  asked_at = door.raw().size();
  door.send(std::string(file.typed) + "\r");
  return door.expect("Searching for " + std::string(file.shown));
}

// The number after the last "Number of hits: " the caller saw.
int last_hit_count(const Door& door) {
  const std::string plain = door.plain();
  return std::stoi(plain.substr(plain.rfind(kHitCount) + kHitCount.size()));
}

// The scan started at asked_at, read to its hit count.
bool finish_file_scan(Door& door, const Target& file, std::size_t asked_at, ScanSeen& seen) {
  if (!door.expect(kHitCount) || !door.expect("\r\n")) return false;
  const std::string_view shown = file.shown;
  const std::string& raw = door.raw();
  const std::size_t at = raw.find(shown, asked_at);
  const std::size_t line_end = raw.find("\r\n", at);
  if (at == std::string::npos || line_end == std::string::npos) return false;
  seen.progress = raw.substr(at + shown.size(), line_end - at - shown.size());
  seen.hits = last_hit_count(door);
  return true;
}

// From the hit menu back to the command prompt, the file not flagged.
bool leave_hit_menu(Door& door) {
  if (!at_prompt(door)) return false;
  door.send("Q");
  if (!door.expect("for download JOHN? [Y/N]: ")) return false;
  door.settle();
  door.send("N\r");
  return true;
}

// Makes the board's log the sample's lines, a hole of 100 MiB (a stretch without line ends that
// the scan takes 80 characters at a time, in no disk space) and the lines again: seconds of
// scanning however fast. The hits of a scan for the file over all of it and over the first lines.
struct LongLog {
  int hits = 0;
  int first_hits = 0;
};
LongLog make_long_log(const Board& board, std::string_view file) {
  const std::string lines = board.read("DOWNLOAD.TXT");
  std::filesystem::resize_file(board.node() + "/DOWNLOAD.TXT", lines.size() + (100u << 20));
  board.append("DOWNLOAD.TXT", lines);
  LongLog log;
  log.first_hits = kept_up(lines, file, kHeadLines).hits;
  log.hits = log.first_hits + kept_up(lines, file, 0).hits;
  return log;
}

class RemotePacing : public testing::TestWithParam<SerialBackEnd> {};

TEST_P(RemotePacing, ASlowCallerIsLeftWithTheRowOfALineThatKeepsUp) {
  // Files of the sample log whose scans end on rows of different lengths.
  const std::vector<Target> files{{"tally17.exe", "TALLY17.EXE"}, {"lha213.lzh", "LHA213.LZH"}};
  struct Caller {
    const char* name;
    // The door's end of the line: on a socketpair the bytes the caller has not read are
    // charged to the sender's buffer (the caller's receive buffer is not used), so this bounds
    // what the kernel holds. 0: the kernel's own.
    int send_buffer;
    std::size_t piece;  // read_slowly
    int pause_ms;
  };
  const Caller callers[] = {{"keeps up", 0, 0, 0}, {"slow", 4096, 1024, 20}};
  std::vector<std::vector<ScanSeen>> seen;
  std::string log;  // the same for every board (the sample's seed)
  for (const Caller& caller : callers) {
    SCOPED_TRACE(caller.name);
    RemoteBoard rb(GetParam(), {"--no-index", "--size", "4M"});
    ASSERT_TRUE(rb.board.ok());
    log = rb.board.read("DOWNLOAD.TXT");
    DoorOptions o;
    o.line_send_buffer = caller.send_buffer;
    Door door(rb.board, o);
    std::vector<ScanSeen>& scans = seen.emplace_back();
    for (const Target& file : files) {
      std::size_t asked_at = 0;
      ASSERT_TRUE(start_file_scan(door, file, asked_at)) << door.plain() << door.errors();
      door.read_slowly(caller.piece, caller.pause_ms);
      ASSERT_TRUE(finish_file_scan(door, file, asked_at, scans.emplace_back())) << door.errors();
      door.read_slowly(0, 0);
      ASSERT_TRUE(leave_hit_menu(door));
    }
    ASSERT_TRUE(at_prompt(door));
    door.send("E");
    EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].shown);
    const KeptUp want = kept_up(log, files[i].shown, kHeadLines);
    const ScanSeen& fast = seen[0][i];
    const ScanSeen& slow = seen[1][i];
    EXPECT_EQ(fast.hits, want.hits);
    EXPECT_EQ(slow.hits, want.hits);
    EXPECT_EQ(row_of(slow.progress), row_of(fast.progress));
    EXPECT_EQ(row_of(fast.progress), row_of(want.progress));
    // The steps the slow line could not take were merged.
    EXPECT_LT(slow.progress.size() * 4, fast.progress.size());
  }
}

TEST_P(RemotePacing, EscapeStopsTheScanWhileTheCallersLineBacksUp) {
  // While the steps are only counted the door still hears the caller: his ESC, sent a while
  // into the hole, stops the scan there, before the second half's hits.
  constexpr Target kFile{"tally17.exe", "TALLY17.EXE"};
  RemoteBoard rb(GetParam(), {"--no-index", "--size", "1M"});
  ASSERT_TRUE(rb.board.ok());
  const LongLog log = make_long_log(rb.board, kFile.shown);
  DoorOptions o;
  o.line_send_buffer = 4096;
  Door door(rb.board, o);
  std::size_t asked_at = 0;
  ASSERT_TRUE(start_file_scan(door, kFile, asked_at)) << door.plain() << door.errors();
  door.read_slowly(1024, 20);
  door.settle();
  door.send("\x1b");
  // Read inside the loop it stops the scan without results; waiting at a line's start it ends
  // the scan with the hits so far.
  const int end = door.expect_any({"No Records found.", kHitCount});
  ASSERT_GE(end, 0) << door.errors();
  door.read_slowly(0, 0);
  if (end == 1) {
    ASSERT_TRUE(door.expect("\r\n"));
    EXPECT_EQ(last_hit_count(door), log.first_hits);
    ASSERT_TRUE(leave_hit_menu(door));
  }
  ASSERT_TRUE(at_prompt(door));
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RemotePacing, testing::ValuesIn(kBackEnds), back_end_name);

// Ctrl-S in the middle of a long scan, with the interrupt driver (the BIOS driver takes it as an
// ordinary key), from a caller who read what came and from one who read it slowly.
TEST(RemotePacingHeld, CtrlSStopsTheScanWithinWhatTheLineQueued) {
  constexpr Target kFile{"tally17.exe", "TALLY17.EXE"};
  struct Reader {
    const char* name;
    std::size_t piece;  // read_slowly
    int pause_ms;
  };
  for (const Reader& reader : {Reader{"keeps up", 0, 0}, Reader{"slow", 1024, 20}}) {
    SCOPED_TRACE(reader.name);
    RemoteBoard rb(kInterruptDriver, {"--no-index", "--size", "1M"});
    ASSERT_TRUE(rb.board.ok());
    const LongLog log = make_long_log(rb.board, kFile.shown);
    DoorOptions o;
    // The kernel's least send buffer (it still holds about 4.4 KiB): what the door queues
    // itself is what stays to be sent.
    o.line_send_buffer = 1;
    Door door(rb.board, o);
    std::size_t asked_at = 0;
    ASSERT_TRUE(start_file_scan(door, kFile, asked_at)) << door.plain() << door.errors();
    door.read_slowly(reader.piece, reader.pause_ms);
    door.settle();
    door.read_slowly(0, 0);
    // Stopped with the caller's socket empty: what arrives from now on, less what was there
    // when the Ctrl-S went, the door sent after it.
    door.take_in_arrived();
    const std::size_t waiting = door.unread();
    const std::size_t sent_at = door.raw().size();
    door.send(std::string(1, kCtrlS));
    ASSERT_TRUE(door.quiet_for(1500, 20000));
    ASSERT_EQ(door.plain().find(kHitCount), std::string::npos) << "the scan had ended";
    const std::size_t after = door.raw().size() - sent_at;
    ASSERT_GE(after, waiting);
    EXPECT_LE(after - waiting, kHeldBound);
    // The next byte lets the output go on and is swallowed: the scan runs to its end.
    door.send("x");
    ScanSeen seen;
    ASSERT_TRUE(finish_file_scan(door, kFile, asked_at, seen)) << door.errors();
    EXPECT_EQ(seen.hits, log.hits);
    ASSERT_TRUE(leave_hit_menu(door));
    ASSERT_TRUE(at_prompt(door));
    door.send("E");
    EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  }
}

}  // namespace
}  // namespace e2e
