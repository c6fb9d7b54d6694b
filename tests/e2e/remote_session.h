// What the remote sessions share: the two serial back ends the board can choose, a board made for
// one of them with a log-on time a few minutes back, and the checks of what the door leaves for
// the board after a session that ended with the caller gone.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "door_process.h"

namespace e2e {

// Configuration line 1: 'I' runs the interrupt UART driver, anything else the BIOS services.
struct SerialBackEnd {
  const char* name;    // for test names
  const char* letter;  // mkboard --driver
  bool interrupt;      // the driver that acts on Ctrl-S and Ctrl-K as they arrive
};
inline constexpr SerialBackEnd kInterruptDriver{"Interrupt", "I", true};
inline constexpr SerialBackEnd kBiosDriver{"Bios", "B", false};
inline const std::vector<SerialBackEnd> kBackEnds{kInterruptDriver, kBiosDriver};

inline std::string back_end_name(const testing::TestParamInfo<SerialBackEnd>& info) {
  return info.param.name;
}
// Test parameters print as their names (in test listings and failures).
inline void PrintTo(const SerialBackEnd& driver, std::ostream* os) {
  *os << driver.name;
}

inline constexpr std::string_view kCallerName = "JOHN SMITH";  // the sample board's caller
inline constexpr int kCallerRecord = 2;                        // his USERS record
inline constexpr int kMinutesOnBefore = 5;  // he logged on this many minutes before the door

// The wall clock as the door reads it.
struct ClockReading {
  int minute = 0;    // minutes after midnight
  std::string date;  // YYMMDD
  std::string mmddyy;
};
inline ClockReading clock_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char ymd[40];
  char mdy[40];
  std::snprintf(ymd, sizeof ymd, "%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  std::snprintf(mdy, sizeof mdy, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
  return {tm.tm_hour * 60 + tm.tm_min, ymd, mdy};
}

inline std::string hhmm(int minute) {
  char b[40];
  std::snprintf(b, sizeof b, "%02d:%02d", minute / 60 % 24, minute % 60);
  return b;
}

// A sample board for the back end, whose caller logged on kMinutesOnBefore minutes ago.
struct RemoteBoard {
  explicit RemoteBoard(const SerialBackEnd& driver, std::vector<std::string> more = {})
      : login_minute((clock_now().minute + 1440 - kMinutesOnBefore) % 1440),
        board(options(driver, login_minute, std::move(more))),
        sys_before(board.read("PCBOARD.SYS")),
        users_before(board.read("USERS")),
        started(clock_now()) {}

  static std::vector<std::string> options(const SerialBackEnd& driver, int login,
                                          std::vector<std::string> more) {
    std::vector<std::string> o{"--driver", driver.letter, "--login", hhmm(login)};
    o.insert(o.end(), more.begin(), more.end());
    return o;
  }

  int login_minute;
  Board board;
  std::string sys_before;
  std::string users_before;
  ClockReading started;
};

// The command prompt, read to its end.
inline bool at_prompt(Door& door) {
  if (!door.expect("Your Command") || !door.expect("? ")) return false;
  door.settle();
  return true;
}

// Through a listing: Enter at each More prompt until the Enter pause, which it answers too.
inline bool page_through(Door& door) {
  for (int pages = 0; pages < 100; ++pages) {
    const int seen = door.expect_any({"More:", "Press (Enter) to continue:"});
    if (seen < 0) return false;
    door.settle();
    door.send("\r");
    if (seen == 1) return true;
  }
  return false;
}

// The caller brought to one of the door's prompts; false when the door did not get there.
inline bool at_file_prompt(Door& door) {
  if (!at_prompt(door)) return false;
  door.send("P");
  return door.expect("to quit (");
}

// A big log without an index: any name is scanned, and the scan takes a while.
inline bool in_scan(Door& door) {
  if (!at_prompt(door)) return false;
  door.send("P");
  if (!door.expect("to quit (")) return false;
  door.send("nosuch\r");
  return door.expect("Searching for NOSUCH.ZIP");
}

inline bool at_more_prompt(Door& door) {
  if (!at_prompt(door)) return false;
  door.send("Y");
  if (!door.expect("[D]isplay User Profile.") || !at_prompt(door)) return false;
  door.send("S");
  if (!door.expect("More:") || !door.expect("non-stop? ")) return false;
  door.settle();
  return true;
}

inline bool at_zippy_prompt(Door& door) {
  if (!at_prompt(door)) return false;
  door.send("Z");
  return door.expect("Enter any text to scan for or [Enter] to quit (");
}

inline bool at_flag_question(Door& door) {
  if (!at_prompt(door)) return false;
  door.send("P");
  if (!door.expect("to quit (")) return false;
  door.send("dsz0131\r");
  if (!door.expect("Number of hits: 19") || !at_prompt(door)) return false;
  door.send("Q");
  if (!door.expect("for download JOHN? [Y/N]: ")) return false;
  door.settle();
  return true;
}

// The caller-log lines (each 62 characters and CR LF), with their padding removed.
inline std::vector<std::string> caller_log_lines(const Board& board, bool* well_formed) {
  const std::string log = board.read("CALLER");
  *well_formed = log.size() % 64 == 0;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at + 64 <= log.size(); at += 64) {
    std::string line = log.substr(at, 62);
    if (log.compare(at + 62, 2, "\r\n") != 0) *well_formed = false;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Minutes of the call and minutes added to the day's total, for a log-off at `now`.
struct CallMinutes {
  int call;
  int today;
};
inline CallMinutes call_minutes(int login, int now) {
  if (now < login) return {now - login + 1 + 1440, now + 1};
  return {now - login + 1, now - login + 1};
}

inline int u16_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// After a session whose caller was gone (or timed out): the log-off lines in the caller log,
// the caller's USERS record brought up to date and nothing else in USERS changed, and a
// PCBOARD.SYS whose bytes 9 to 127 are blank and whose other bytes are as they were.
// `first_log_line` is the notice that ended the session ("" for none expected).
inline void expect_logged_off(const RemoteBoard& rb, std::string_view first_log_line) {
  const ClockReading ended = clock_now();
  const Board& board = rb.board;

  bool well_formed = false;
  const std::vector<std::string> log = caller_log_lines(board, &well_formed);
  EXPECT_TRUE(well_formed) << board.read("CALLER");
  std::vector<std::string> want;
  if (!first_log_line.empty()) want.push_back("      " + std::string(first_log_line));
  ASSERT_EQ(log.size(), want.size() + 3) << board.read("CALLER");
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(log[i], want[i]);
  const std::string& used = log[want.size()];
  const std::string& off = log[want.size() + 1];
  EXPECT_EQ(log[want.size() + 2], std::string(62, '*'));
  // Every minute the log-off may have happened in, from the board's start to now.
  std::vector<int> minutes;
  for (int m = rb.started.minute;; m = (m + 1) % 1440) {
    minutes.push_back(m);
    if (m == ended.minute || minutes.size() > 10) break;
  }
  bool used_ok = false;
  for (int m : minutes) {
    used_ok = used_ok || used == "      Minutes Used: " +
                                     std::to_string(call_minutes(rb.login_minute, m).call);
  }
  EXPECT_TRUE(used_ok) << used;
  // "MM-DD-YY (HH:MM)  JOHN SMITH Off Abnormally", at the time of the log-off: the blank after
  // the time and the one before the name are both there.
  const std::string tail = "  " + std::string(kCallerName) + " Off Abnormally";
  ASSERT_EQ(off.size(), 16 + tail.size()) << off;
  EXPECT_TRUE(off.compare(0, 8, rb.started.mmddyy) == 0 || off.compare(0, 8, ended.mmddyy) == 0)
      << off;
  bool time_ok = false;
  for (int m : minutes) time_ok = time_ok || off.substr(8, 8) == " (" + hhmm(m) + ")";
  EXPECT_TRUE(time_ok) << off;
  EXPECT_EQ(off.substr(16), tail);

  const std::string users = board.read("USERS");
  ASSERT_EQ(users.size(), rb.users_before.size());
  const std::size_t rec = (kCallerRecord - 1) * 400;
  EXPECT_EQ(users.substr(0, rec), rb.users_before.substr(0, rec));
  EXPECT_EQ(users.substr(rec + 400), rb.users_before.substr(rec + 400));
  const std::string mine = users.substr(rec, 400);
  const std::string was = rb.users_before.substr(rec, 400);
  EXPECT_TRUE(mine.substr(87, 6) == rb.started.date || mine.substr(87, 6) == ended.date)
      << mine.substr(87, 6);
  EXPECT_EQ(mine.substr(93, 5), rb.sys_before.substr(56, 5));  // the log-on time
  // The sample record's last day on lies in the past, so the day's count starts again.
  ASSERT_NE(was.substr(87, 6), rb.started.date);
  const int today = u16_at(mine, 183);
  bool today_ok = false;
  for (int m : minutes) today_ok = today_ok || today == call_minutes(rb.login_minute, m).today;
  EXPECT_TRUE(today_ok) << today;
  EXPECT_EQ(mine.substr(0, 87), was.substr(0, 87));
  EXPECT_EQ(mine.substr(98, 183 - 98), was.substr(98, 183 - 98));
  EXPECT_EQ(mine.substr(185), was.substr(185));

  const std::string sys = board.read("PCBOARD.SYS");
  ASSERT_EQ(sys.size(), rb.sys_before.size());
  ASSERT_GE(sys.size(), 144u);
  EXPECT_EQ(sys.substr(0, 9), rb.sys_before.substr(0, 9));
  EXPECT_EQ(sys.substr(9, 119), std::string(119, ' '));
  EXPECT_EQ(sys.substr(128), rb.sys_before.substr(128));
}

// PCBSTUFF.KBD holds nothing, or "FL " and names that are file names (or patterns), each
// followed by ';', and no line end.
inline bool valid_flag_text(std::string_view text) {
  if (text.empty()) return true;
  if (text.substr(0, 3) != "FL " || text.back() != ';') return false;
  constexpr std::string_view punctuation = "!#$%&'()-@^_`{}~.?*";
  std::size_t name_length = 0;
  for (const char ch : text.substr(3)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ';') {
      if (name_length == 0) return false;
      name_length = 0;
      continue;
    }
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    (c >= 128 && c <= 254) || punctuation.find(ch) != std::string_view::npos;
    if (!ok) return false;
    ++name_length;
  }
  return true;
}

// Whatever way the session ended, the files the door hands back follow the rules: after a
// normal end PCBOARD.SYS comes back as read (but for the minutes left and the exit conference)
// and USERS unchanged with an empty caller log; after an abnormal end the log-off work is done
// as expect_logged_off checks.
inline void expect_files_intact(const RemoteBoard& rb) {
  const Board& board = rb.board;
  EXPECT_TRUE(valid_flag_text(board.read("PCBSTUFF.KBD"))) << board.read("PCBSTUFF.KBD");
  bool well_formed = false;
  const std::vector<std::string> log = caller_log_lines(board, &well_formed);
  EXPECT_TRUE(well_formed);
  if (log.empty()) {
    const std::string sys = board.read("PCBOARD.SYS");
    ASSERT_EQ(sys.size(), rb.sys_before.size());
    EXPECT_EQ(sys.substr(0, 109), rb.sys_before.substr(0, 109));
    EXPECT_EQ(sys.substr(111, 142 - 111), rb.sys_before.substr(111, 142 - 111));
    EXPECT_EQ(board.read("USERS"), rb.users_before);
    return;
  }
  ASSERT_EQ(log.size(), 4u) << board.read("CALLER");
  const std::string notice = log[0].substr(std::min<std::size_t>(6, log[0].size()));
  EXPECT_TRUE(notice == "Carrier Lost ..." || notice == "Excessive Input Errors!" ||
              notice == "Keyboard Time Expired!")
      << log[0];
  expect_logged_off(rb, notice);
}

}  // namespace e2e
