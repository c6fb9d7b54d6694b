// What a fault must never do to the board's shared files, checked on the bytes left behind: the
// caller log's fixed lines, the USERS records and PCBOARD.SYS as PCBoard reads them back.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

inline constexpr std::size_t kUserSize = 400;
inline constexpr std::size_t kSysRecordSize = 144;
inline constexpr std::string_view kAsterisks =
    "**************************************************************";  // 62

// USERS record fields the logoff work writes.
inline constexpr std::size_t kLastDateOn = 87;     // YYMMDD
inline constexpr std::size_t kLastTimeOn = 93;     // HH:MM
inline constexpr std::size_t kMinutesToday = 183;  // 16-bit
// PCBOARD.SYS fields.
inline constexpr std::size_t kSysLoginTime = 56;  // HH:MM

inline std::string two_digits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

inline std::string hh_mm(int minute) {
  return two_digits(minute / 60 % 24) + ":" + two_digits(minute % 60);
}

// Minutes after midnight of the local clock now.
inline int minute_now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 60 + local.tm_min;
}

// The caller log cut into its lines, each without its CR LF; every line must be exactly 62
// characters followed by CR LF, which the test reports otherwise.
inline std::vector<std::string> caller_log_lines(const std::string& log) {
  std::vector<std::string> lines;
  EXPECT_EQ(log.size() % 64, 0u) << "caller log of " << log.size() << " bytes";
  for (std::size_t at = 0; at + 64 <= log.size(); at += 64) {
    const std::string line = log.substr(at, 64);
    EXPECT_EQ(line.substr(62), "\r\n") << "caller log line " << at / 64 << ": " << line;
    EXPECT_EQ(line.substr(0, 62).find_first_of("\r\n"), std::string::npos)
        << "caller log line " << at / 64 << ": " << line;
    lines.push_back(line.substr(0, 62));
  }
  return lines;
}

// Text with trailing blanks removed.
inline std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

inline int u16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

// The logoff lines of a caller who was dropped: "Minutes Used" indented by six spaces and the
// date-time-name line "Off Abnormally" (a line of asterisks follows them).
struct Logoff {
  bool found = false;
  int minutes_used = -1;
  std::string date;  // MM-DD-YY
  int minute = -1;   // the time of the logoff line, minutes after midnight
};

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the logoff lines from lines[at] and lines[at + 1]; name is the caller's name as logged.
inline Logoff logoff_at(const std::vector<std::string>& lines, std::size_t at,
                        std::string_view name) {
  Logoff out;
  if (at + 2 > lines.size()) {
    ADD_FAILURE() << "no logoff lines at line " << at << " of " << lines.size();
    return out;
  }
  const std::string used = trimmed(lines[at]);
  constexpr std::string_view kUsed = "      Minutes Used: ";
  EXPECT_EQ(used.substr(0, kUsed.size()), kUsed) << used;
  if (used.size() <= kUsed.size()) return out;
  out.minutes_used = std::stoi(used.substr(kUsed.size()));

  // "MM-DD-YY (HH:MM)  NAME Off Abnormally"
  const std::string off = trimmed(lines[at + 1]);
  const std::string tail = "  " + std::string(name) + " Off Abnormally";
  EXPECT_EQ(off.size(), 16 + tail.size()) << off;
  if (off.size() != 16 + tail.size()) return out;
  EXPECT_EQ(off.substr(16), tail) << off;
  const bool shape = is_digit(off[0]) && is_digit(off[1]) && off[2] == '-' && is_digit(off[3]) &&
                     is_digit(off[4]) && off[5] == '-' && is_digit(off[6]) && is_digit(off[7]) &&
                     off.substr(8, 2) == " (" && is_digit(off[10]) && is_digit(off[11]) &&
                     off[12] == ':' && is_digit(off[13]) && is_digit(off[14]) && off[15] == ')';
  EXPECT_TRUE(shape) << off;
  if (!shape) return out;
  out.date = off.substr(0, 8);
  out.minute = std::stoi(off.substr(10, 2)) * 60 + std::stoi(off.substr(13, 2));
  out.found = true;
  return out;
}

// The caller's USERS record after the logoff work: last date on today, last time on the log-on
// time, today's minutes grown by today's part of the call (from 0 on a new day); every other byte
// as before.
inline void expect_logged_off_record(const std::string& before, const std::string& after,
                                     const Logoff& logoff, int login_minute) {
  ASSERT_EQ(after.size(), kUserSize);
  ASSERT_EQ(before.size(), kUserSize);
  const std::string today =
      logoff.date.substr(6, 2) + logoff.date.substr(0, 2) + logoff.date.substr(3, 2);
  EXPECT_EQ(after.substr(kLastDateOn, 6), today);
  EXPECT_EQ(after.substr(kLastTimeOn, 5), hh_mm(login_minute));
  // The minutes are counted at one moment; the call's end is that minute, or the one before when
  // the clock turned before the log line was written.
  const int call = logoff.minutes_used;
  const int end = (login_minute + call - 1) % 1440;
  EXPECT_TRUE(end == logoff.minute || (end + 1) % 1440 == logoff.minute)
      << "used " << call << " from " << hh_mm(login_minute) << ", logged at "
      << hh_mm(logoff.minute);
  const bool new_day_during_call = login_minute + call - 1 >= 1440;
  const int part = new_day_during_call ? end + 1 : call;
  const bool same_day = before.substr(kLastDateOn, 6) == today;
  const int expected = (same_day ? u16_at(before, kMinutesToday) : 0) + part;
  EXPECT_EQ(u16_at(after, kMinutesToday), expected);
  for (std::size_t i = 0; i < kUserSize; ++i) {
    const bool written = (i >= kLastDateOn && i < kLastDateOn + 6) ||
                         (i >= kLastTimeOn && i < kLastTimeOn + 5) ||
                         (i >= kMinutesToday && i < kMinutesToday + 2);
    if (!written) {
      EXPECT_EQ(after[i], before[i]) << "USERS record byte " << i;
    }
  }
}

// PCBOARD.SYS handed back for a caller who is gone: offsets 9 to 127 blank, every other byte as
// PCBoard wrote it.
inline void expect_blanked_sys(const std::string& before, const std::string& after) {
  ASSERT_EQ(after.size(), before.size());
  ASSERT_GE(after.size(), kSysRecordSize);
  EXPECT_EQ(after.substr(9, 119), std::string(119, ' '));
  EXPECT_EQ(after.substr(0, 9), before.substr(0, 9));
  EXPECT_EQ(after.substr(128), before.substr(128));
}

}  // namespace e2e
