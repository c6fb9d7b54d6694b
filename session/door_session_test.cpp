// Whole sessions in process: door_init and door_exit on a sample board, and what PCBoard finds
// afterwards.

#include <gtest/gtest.h>

#include <set>

#include "session/session_end.h"
#include "session/startup.h"
#include "session/test_board.h"

namespace session {
namespace {

using rig::BoardSession;

// Byte offsets that may differ between two images.
using Allowed = std::set<std::size_t>;

// Both ends belong to the set: range(5, 7) holds 5, 6 and 7.
Allowed range(std::size_t from, std::size_t to_inclusive) {
  Allowed a;
  for (std::size_t i = from; i <= to_inclusive; ++i) a.insert(i);
  return a;
}

// The bytes of a field of a record that starts at byte base.
Allowed field(RecordField f, std::size_t base = 0) {
  // end() is taken as one past the field's last byte while range includes its upper end, hence the
  // 1 taken off.
  return range(base + f.offset, base + f.end() - 1);
}

Allowed operator+(Allowed a, const Allowed& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The sizes are compared first because the loop indexes after by the length of before. A byte in
// allowed may differ but need not, so a pass does not show that such a field was written;
// RemoteCarrierLost therefore checks the new values as well.
void expect_same_except(const std::string& before, const std::string& after, const Allowed& allowed,
                        const char* what) {
  ASSERT_EQ(after.size(), before.size()) << what;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (allowed.count(i) == 0) {
      EXPECT_EQ(after[i], before[i]) << what << " byte " << i;
    }
  }
}

struct Outcome {
  std::string users_before, users_after, sys_before, sys_after;
  int exit_code = -1;
};

// The "before" images are read once the board exists but before the door starts, so changes made
// by door_init count as well as those made by door_exit.
Outcome run_session(BoardSession& t, const std::vector<std::string>& args, bool drop_carrier,
                    boardgen::SampleBoardOptions o = BoardSession::options()) {
  // The images are compared over their full length, so these bytes show whether the write-back
  // keeps what lies outside the changed fields.
  o.sys_tail_bytes = 3000;  // conference data of a large board
  t.board(o);
  Outcome run;
  run.users_before = t.file("PCB/USERS");
  run.sys_before = t.file("PCB/PCBOARD.SYS");
  t.start(args);
  auto init = t.run([&] { door_init(*t); });
  EXPECT_FALSE(init.ended) << t.take_local();
  host::WallTime w;
  w.year = 1994;
  w.month = 3;
  w.day = 15;
  w.hour = 12;
  w.minute = 20;
  t.host.clock.set_now(w);
  // Nothing runs between door_init and door_exit that could notice the lost line, so the session
  // flag is set by hand along with the carrier.
  if (drop_carrier) {
    t.line.carrier_on = false;
    t->state.session_over = true;
  }
  run.exit_code = t.run([&] { door_exit(*t); }).exit_code;
  run.users_after = t.file("PCB/USERS");
  run.sys_after = t.file("PCB/PCBOARD.SYS");
  return run;
}

constexpr std::size_t kCaller2 = UserRecord::kSize;  // the sample caller's record starts here

TEST(WholeSession, RemoteNormalEnd) {
  BoardSession t;
  Outcome r = run_session(t, {"C:\\PCB\\TALLY.CNF", "C:\\PCB"}, false);
  EXPECT_EQ(r.exit_code, 0);
  // With an empty allowed set, USERS must come back byte for byte.
  expect_same_except(r.users_before, r.users_after, {}, "USERS");
  expect_same_except(r.sys_before, r.sys_after, field(kSysMinutesLeft) + field(kSysExitConference),
                     "PCBOARD.SYS");
}

TEST(WholeSession, RemoteCarrierLost) {
  BoardSession t;
  Outcome r = run_session(t, {"C:\\PCB\\TALLY.CNF", "C:\\PCB"}, true);
  EXPECT_EQ(r.exit_code, 0);
  Allowed user = field(kUserLastDateOn, kCaller2) + field(kUserLastTimeOn, kCaller2) +
                 field(kUserMinutesToday, kCaller2);
  expect_same_except(r.users_before, r.users_after, user, "USERS");
  expect_same_except(r.sys_before, r.sys_after,
                     field(kSysBlankedWhenLost) + field(kSysExitConference), "PCBOARD.SYS");
  // The allowed set above merely permits a change here; this check demands the spaces.
  EXPECT_EQ(r.sys_after.substr(kSysBlankedWhenLost.offset, kSysBlankedWhenLost.width),
            std::string(kSysBlankedWhenLost.width, ' '));
  EXPECT_EQ(r.users_after.substr(kCaller2 + kUserLastDateOn.offset, kUserLastDateOn.width),
            "940315");
  // The time written is 11:55, not the 12:20 at which door_exit runs; the minutes below count from
  // the one to the other.
  EXPECT_EQ(r.users_after.substr(kCaller2 + kUserLastTimeOn.offset, kUserLastTimeOn.width),
            "11:55");
  // 12:20 - 11:55 + 1.
  EXPECT_EQ(static_cast<unsigned char>(r.users_after[kCaller2 + kUserMinutesToday.offset]), 26);
}

TEST(WholeSession, LocalSession) {
  BoardSession t;
  Outcome r = run_session(t, {"C:\\PCB\\TALLY.CNF", "C:\\PCB", "LOCAL"}, false);
  EXPECT_EQ(r.exit_code, 0);
  expect_same_except(r.users_before, r.users_after, {}, "USERS");
  EXPECT_EQ(r.sys_after, r.sys_before);  // never written
  EXPECT_EQ(t.line.sent(), "");          // no port in a local session
}

// Without the LOCAL argument, the board's own data puts the door in local mode. Unlike
// LocalSession, local_login stays false and PCBOARD.SYS may change in the two fields of a normal
// end.
TEST(WholeSession, LocalConnectSpeedUsesNoPort) {
  BoardSession t;
  auto o = BoardSession::options();
  o.local_connect = true;
  o.graphics = false;
  Outcome r = run_session(t, {"C:\\PCB\\TALLY.CNF", "C:\\PCB"}, false, o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(t->state.local_mode);
  EXPECT_FALSE(t->state.local_login);
  EXPECT_FALSE(t->state.graphics_mode);
  EXPECT_EQ(t.line.sent(), "");
  expect_same_except(r.sys_before, r.sys_after, field(kSysMinutesLeft) + field(kSysExitConference),
                     "PCBOARD.SYS");
}

}  // namespace
}  // namespace session
