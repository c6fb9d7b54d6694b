// SIGKILL at any moment of the door's end, as a host that gives up on a door does: the board's
// shared files must be, at every moment, either as they were or as the door finished them.
// PCBOARD.SYS equals PCBoard's file or the door's image byte for byte, the caller's USERS record
// is the old one or the whole new one, and the caller log holds only whole 62-character lines.
// A large conference tail after the PCBOARD.SYS record (15 MB) widens the moments in which the
// image is on its way.
//
// The normal run kills a few ends; TALLYSCOPE_KILL_RUNS=N runs a campaign of N, e.g.
//   TALLYSCOPE_KILL_RUNS=200 tests/e2e/e2e_tests --gtest_filter='KillDuringTheEnd.*'
// and prints what the kills found.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>

#include "door_process.h"
#include "fault_checks.h"
#include "fault_places.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kCallerRecord = 1;  // JOHN SMITH
constexpr int kMinutesOnBefore = 12;
constexpr std::size_t kTailBytes = 15u << 20;
constexpr int kNormalRuns = 5;

int runs_asked() {
  const char* value = std::getenv("TALLYSCOPE_KILL_RUNS");
  if (value == nullptr || *value == '\0') return kNormalRuns;
  return std::max(1, std::atoi(value));
}

enum class Trigger { sighup, sigterm, line_closed };
constexpr Trigger kTriggers[] = {Trigger::sighup, Trigger::sigterm, Trigger::line_closed};
constexpr const char* kTriggerNames[] = {"SIGHUP", "SIGTERM", "line closed"};

void start_end(Door& door, Trigger trigger) {
  switch (trigger) {
    case Trigger::sighup:
      door.signal(SIGHUP);
      break;
    case Trigger::sigterm:
      door.signal(SIGTERM);
      break;
    case Trigger::line_closed:
      door.close_line();
      break;
  }
}

std::string today_digits() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[7];
  std::strftime(text, sizeof text, "%y%m%d", &local);
  return text;
}

// The caller's record as the logoff work leaves it when the call ends at minute (minutes after
// midnight), with today as given.
std::string logged_off_record(std::string record, int login, int minute, const std::string& today) {
  const bool same_day = record.substr(kLastDateOn, 6) == today;
  const int call = (minute - login + 1440) % 1440 + 1;
  const int part = login + call - 1 >= 1440 ? minute + 1 : call;
  const int minutes = (same_day ? u16_at(record, kMinutesToday) : 0) + part;
  record.replace(kLastDateOn, 6, today);
  record.replace(kLastTimeOn, 5, hh_mm(login));
  record[kMinutesToday] = static_cast<char>(minutes & 0xFF);
  record[kMinutesToday + 1] = static_cast<char>((minutes >> 8) & 0xFF);
  return record;
}

// Every line 62 characters and CR LF, and the earlier lines as they were.
bool whole_log(const std::string& log, const std::string& before) {
  if (log.size() % 64 != 0 || log.compare(0, before.size(), before) != 0) return false;
  for (std::size_t at = 0; at < log.size(); at += 64) {
    if (log.compare(at + 62, 2, "\r\n") != 0) return false;
    if (log.substr(at, 62).find_first_of("\r\n") != std::string::npos) return false;
  }
  return true;
}

// When, after the end began, the copy of PCBOARD.SYS appeared and when the image was in place
// (the copy gone again), and when the door was gone: found by watching a run that is not killed.
struct Moments {
  double copy_ms = 0;
  double replaced_ms = 0;
  double exit_ms = 0;
};

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  int runs = 0;
  int torn = 0;
  int sys_old = 0;
  int sys_new = 0;
  int users_old = 0;
  int users_new = 0;
  int copies_left = 0;
  int copies_kept_by_start = 0;
};

TEST(KillDuringTheEnd, LeavesEverySharedFileAsItWasOrAsTheDoorFinishedIt) {
  const int login = (minute_now() + 1440 - kMinutesOnBefore) % 1440;
  Board board({"--login", hh_mm(login), "--sys-tail", std::to_string(kTailBytes)});
  ASSERT_TRUE(board.ok());
  const std::string sys_before = board.read("PCBOARD.SYS");
  ASSERT_EQ(sys_before.size(), kSysRecordSize + kTailBytes);
  std::string sys_finished = sys_before;
  sys_finished.replace(9, 119, std::string(119, ' '));
  const std::string users_before = board.read("USERS");
  const std::string record_before = users_before.substr(kCallerRecord * kUserSize, kUserSize);
  std::string log_before;
  for (int n = 0; n < 3; ++n) {
    std::string line = "      Line " + std::to_string(n) + " of an earlier caller";
    line.resize(62, ' ');
    log_before += line + "\r\n";
  }
  const std::string sys_path = board.node() + "/PCBOARD.SYS";
  const std::string copy_path = board.node() + "/PCBOARD.$$$";
  auto restore = [&] {
    board.write("PCBOARD.SYS", sys_before);
    board.write("USERS", users_before);
    board.write("CALLER", log_before);
  };

  // Each kind of end once to its own exit, watched: when the copy appears, when it has taken
  // PCBOARD.SYS's place, when the door is gone. The kills aim at those moments.
  Moments moments[3];
  for (Trigger trigger : kTriggers) {
    restore();
    Door door(board);
    ASSERT_TRUE(at_prompt(door)) << door.errors();
    const ino_t old_inode = inode_of(sys_path);
    Moments& m = moments[static_cast<int>(trigger)];
    const Clock::time_point start = Clock::now();
    start_end(door, trigger);
    bool copy_seen = false;
    while (ms_since(start) < 20'000) {
      const bool copy_there = inode_of(copy_path) != 0;
      if (!copy_seen && copy_there) {
        copy_seen = true;
        m.copy_ms = ms_since(start);
      }
      // The copy gone again, or a new PCBOARD.SYS: the image is in place.
      if ((copy_seen && !copy_there) || inode_of(sys_path) != old_inode) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    m.replaced_ms = ms_since(start);
    if (!copy_seen) m.copy_ms = m.replaced_ms;
    EXPECT_EQ(door.wait_exit(), 0) << kTriggerNames[static_cast<int>(trigger)] << door.errors();
    m.exit_ms = ms_since(start);
    EXPECT_EQ(board.read("PCBOARD.SYS"), sys_finished);
  }

  std::random_device entropy;
  const unsigned seed = entropy();
  std::mt19937 random(seed);
  const std::string today = today_digits();
  Figures f;
  const int runs = runs_asked();
  for (int run = 0; run < runs; ++run) {
    const Trigger trigger = kTriggers[run % 3];
    const Moments& m = moments[run % 3];
    // Mostly while the image is on its way, else anywhere in the end.
    const bool aimed = std::uniform_int_distribution<int>(0, 3)(random) != 0;
    const double from = aimed ? std::max(0.0, m.copy_ms - 5) : 0.0;
    const double to = aimed ? m.replaced_ms + 5 : m.exit_ms + 5;
    const double delay_ms = std::uniform_real_distribution<double>(from, to)(random);

    const bool copy_before = inode_of(copy_path) != 0;
    restore();
    Door door(board);
    ASSERT_TRUE(at_prompt(door)) << door.errors();
    if (copy_before && inode_of(copy_path) != 0) {
      ++f.copies_kept_by_start;
      ADD_FAILURE() << "the copy a kill left is still there after the next start-up";
    }
    const int minute_from = minute_now();
    const Clock::time_point start = Clock::now();
    start_end(door, trigger);
    std::this_thread::sleep_until(start + std::chrono::duration<double, std::milli>(delay_ms));
    door.signal(SIGKILL);
    door.wait_exit();
    const int minute_to = minute_now();

    ++f.runs;
    const std::string what = std::string(kTriggerNames[run % 3]) + ", killed after " +
                             std::to_string(delay_ms) + " ms (run " + std::to_string(run) +
                             ", seed " + std::to_string(seed) + ")";
    bool torn = false;
    const std::string sys = board.read("PCBOARD.SYS");
    if (sys == sys_before) {
      ++f.sys_old;
    } else if (sys == sys_finished) {
      ++f.sys_new;
    } else {
      torn = true;
      ADD_FAILURE() << "PCBOARD.SYS torn (" << sys.size() << " bytes): " << what;
    }
    const std::string users = board.read("USERS");
    const std::string record = users.substr(kCallerRecord * kUserSize, kUserSize);
    bool record_new = false;
    for (int minute = minute_from; minute <= minute_to + (minute_to < minute_from ? 1440 : 0);
         ++minute) {
      record_new =
          record_new || record == logged_off_record(record_before, login, minute % 1440, today);
    }
    const bool others_kept =
        users.size() == users_before.size() &&
        users.compare(0, kCallerRecord * kUserSize, users_before, 0, kCallerRecord * kUserSize) ==
            0 &&
        users.compare((kCallerRecord + 1) * kUserSize, std::string::npos, users_before,
                      (kCallerRecord + 1) * kUserSize, std::string::npos) == 0;
    if (others_kept && record == record_before) {
      ++f.users_old;
    } else if (others_kept && record_new) {
      ++f.users_new;
    } else {
      torn = true;
      ADD_FAILURE() << "USERS torn: " << what;
    }
    if (!whole_log(board.read("CALLER"), log_before)) {
      torn = true;
      ADD_FAILURE() << "caller log torn: " << what << "\n" << board.read("CALLER");
    }
    if (inode_of(copy_path) != 0) ++f.copies_left;
    if (torn) ++f.torn;
  }

  std::printf(
      "kills during the end: %d runs (seed %u), %d with a torn file; PCBOARD.SYS %d old, %d "
      "new; USERS record %d old, %d new; PCBOARD.$$$ left by %d kills, %d of them still there "
      "after the next start-up\n",
      f.runs, seed, f.torn, f.sys_old, f.sys_new, f.users_old, f.users_new, f.copies_left,
      f.copies_kept_by_start);
  for (Trigger trigger : kTriggers) {
    const Moments& m = moments[static_cast<int>(trigger)];
    std::printf("  %s: copy from %.1f ms, in place at %.1f ms, door gone at %.1f ms\n",
                kTriggerNames[static_cast<int>(trigger)], m.copy_ms, m.replaced_ms, m.exit_ms);
  }
  EXPECT_EQ(f.torn, 0);
}

}  // namespace
}  // namespace e2e
