#include "session/session_end.h"

#include <gtest/gtest.h>

#include "console/output.h"
#include "session/capture.h"
#include "session/failure.h"
#include "session/startup.h"
#include "session/test_board.h"

namespace session {
namespace {

using rig::BoardSession;
using rig::set_clock;

// A remote caller on the sample board, past door_init.
void online(BoardSession& t, boardgen::SampleBoardOptions o = BoardSession::options(),
            std::string mode = "") {
  t.board(o);
  std::vector<std::string> args{"C:\\PCB\\TALLY.CNF", "C:\\PCB"};
  if (!mode.empty()) args.push_back(mode);
  t.start(args);
  ASSERT_FALSE(t.run([&] { door_init(*t); }).ended);
  t.take_local();
  t.line.take_sent();
}

std::string user_record(BoardSession& t, int n) {
  return t.file("PCB/USERS")
      .substr(static_cast<std::size_t>(n - 1) * UserRecord::kSize, UserRecord::kSize);
}

// The bytes of a field in a record image read from a file.
std::string field(const std::string& image, RecordField f) {
  return image.substr(f.offset, f.width);
}

// The part of PCBOARD.SYS that is blank once the caller is gone.
std::string blanked_part(const std::string& sys) {
  return field(sys, kSysBlankedWhenLost);
}
std::string blanks() {
  return std::string(kSysBlankedWhenLost.width, ' ');
}

std::string stars() {
  return std::string(62, '*');
}

TEST(DoorExit, NormalEndWritesBothRecordsBackAndLogsNothing) {
  BoardSession t;
  online(t);
  std::string sys_before = t.file("PCB/PCBOARD.SYS");
  std::string users_before = t.file("PCB/USERS");
  set_clock(t, 12 * 60 + 10);
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.file("PCB/USERS"), users_before);
  std::string sys = t.file("PCB/PCBOARD.SYS");
  ASSERT_EQ(sys.size(), sys_before.size());
  // Only the minutes left (computed at start-up) may differ.
  for (std::size_t i = 0; i < sys.size(); ++i) {
    if (i == 109 || i == 110) continue;
    EXPECT_EQ(sys[i], sys_before[i]) << i;
  }
  EXPECT_EQ(t.file("PCB/CALLER"), "");
  EXPECT_EQ(t.line.dtr_drops, 0);
}

TEST(DoorExit, CarrierLostDoesTheLogoffWork) {
  BoardSession t;
  online(t);
  t.line.carrier_on = false;
  t->state.session_over = true;
  set_clock(t, 12 * 60 + 10);
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);

  std::string user = user_record(t, 2);
  EXPECT_EQ(field(user, kUserLastDateOn), rig::kToday);
  EXPECT_EQ(field(user, kUserLastTimeOn), "11:55");
  // The sample record was last on in 1992, so today's minutes start from 0: 12:10 - 11:55 + 1.
  EXPECT_EQ(static_cast<unsigned char>(user[kUserMinutesToday.offset]), 16);
  EXPECT_EQ(user[kUserMinutesToday.offset + 1], 0);

  auto log = t.lines("PCB/CALLER");
  ASSERT_EQ(log.size(), 3u);
  for (const auto& l : log) EXPECT_EQ(l.size(), 62u);
  EXPECT_EQ(log[0], "      Minutes Used: 16" + std::string(40, ' '));
  EXPECT_EQ(log[1], "03-15-94 (12:10)  JOHN SMITH Off Abnormally" + std::string(19, ' '));
  EXPECT_EQ(log[2], stars());

  std::string sys = t.file("PCB/PCBOARD.SYS");
  EXPECT_EQ(blanked_part(sys), blanks());
  EXPECT_EQ(sys.substr(0, kSysBlankedWhenLost.offset), "-1 0 0-1 ");
  EXPECT_GE(t.line.dtr_drops, 1);
  EXPECT_TRUE(t->state.logoff_processed);
}

TEST(DoorExit, TheRecordsAreBackBeforeTheLineIsHungUp) {
  BoardSession t;
  online(t);
  std::string users_while_hanging_up;
  std::string sys_while_hanging_up;
  t.host.clock.on_idle = [&](int) {
    if (!t.line.dtr && users_while_hanging_up.empty()) {
      users_while_hanging_up = t.file("PCB/USERS");
      sys_while_hanging_up = t.file("PCB/PCBOARD.SYS");
    }
  };
  t.line.carrier_on = false;
  t->state.session_over = true;
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  t.host.clock.on_idle = nullptr;
  ASSERT_FALSE(users_while_hanging_up.empty());
  EXPECT_EQ(field(users_while_hanging_up.substr(UserRecord::kSize), kUserLastDateOn), rig::kToday);
  EXPECT_EQ(blanked_part(sys_while_hanging_up), blanks());
}

TEST(DoorExit, CallerStillOnAtAnotherSpeedIsHeldFiveSecondsBeforeTheHangUp) {
  BoardSession t;
  online(t);                     // connected at 14400 through a port at 38400
  t->state.session_over = true;  // the caller is still there (time limit, keyboard time-out)
  std::int64_t dropped_at = -1;
  t.host.clock.on_idle = [&](int) {
    if (!t.line.dtr && dropped_at < 0) dropped_at = t.host.clock.monotonic_ms();
  };
  const std::int64_t start = t.host.clock.monotonic_ms();
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  t.host.clock.on_idle = nullptr;
  ASSERT_GE(dropped_at, 0);
  EXPECT_GE(dropped_at - start, 5000);
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
}

TEST(DoorExit, TimeLimitEndShowsTheLogoffFileToTheCaller) {
  BoardSession t;
  online(t);
  t->state.session_over = true;  // the caller is still there
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);
  std::string sent = t.line.sent();
  EXPECT_NE(sent.find("Thank you for calling"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Tallyscope Sample Board"), std::string::npos);
  EXPECT_NE(sent.find("Minutes Used: 6"), std::string::npos);
  EXPECT_NE(t.take_local().find("Thank you for calling"), std::string::npos);
}

TEST(DoorExit, TheLogoffFileGoesOutWithoutItsPauses) {
  BoardSession t;
  auto o = BoardSession::options();
  o.idle_timeout_minutes = 0;  // nothing would end a pause
  online(t, o);
  t.host.write_file("PCB/LOGOFF", "First\r\n@MORE@\r\nSecond\r\n@WAIT@Third\r\n");
  t->state.session_over = true;  // the time limit ended it with the caller still there
  // A pause would wait for good; the caller hanging up after an hour ends it.
  t.host.clock.on_idle = [&](int) {
    if (t.host.clock.monotonic_ms() > 3'600'000) t.line.carrier_on = false;
  };
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  t.host.clock.on_idle = nullptr;
  const std::string sent = t.line.sent();
  const std::size_t first = sent.find("First");
  ASSERT_NE(first, std::string::npos) << sent;
  EXPECT_NE(sent.find("Second", first), std::string::npos) << sent;
  EXPECT_NE(sent.find("Third", first), std::string::npos) << sent;
  EXPECT_EQ(sent.find("More:"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("Press (Enter)"), std::string::npos) << sent;
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
  // The pauses are back for whatever shows a file after it.
  EXPECT_FALSE(t->state.showing_logoff_file);
}

TEST(DoorExit, OutputHeldByTheCallerEndsAfterOneKeyboardTimeOut) {
  BoardSession t;
  auto o = BoardSession::options();
  o.idle_timeout_minutes = 1;
  online(t, o);
  t.line.feed("\x13");  // Ctrl-S, then the caller says nothing more
  t.settle();
  const std::int64_t start = t.host.clock.monotonic_ms();
  for (int i = 0; i < 100 && !t->state.session_over; ++i) {
    console::displn(*t, std::string(100, 'x'));
  }
  ASSERT_TRUE(t->state.session_over);
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  auto log = t.lines("PCB/CALLER");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "      Keyboard Time Expired!" + std::string(34, ' '));
  EXPECT_EQ(log[1].substr(0, 19), "      Minutes Used:");
  EXPECT_EQ(log[3], stars());
  // The logoff texts did not wait for the held output once more.
  EXPECT_LT(t.host.clock.monotonic_ms() - start, 2 * 60'000);
}

TEST(DoorExit, QuietLogoffSkipsTheFileButLogs) {
  BoardSession t;
  online(t);
  t->state.session_over = true;
  t->state.pending_input = "Q";
  t.run([&] { door_exit(*t); });
  EXPECT_EQ(t.line.sent().find("Thank you for calling"), std::string::npos);
  EXPECT_EQ(t.lines("PCB/CALLER").size(), 3u);
}

TEST(DoorExit, ModeGLogsAutomaticallyAndNetworkedNodesShowTheirNumber) {
  BoardSession t;
  auto o = BoardSession::options();
  o.networked = true;
  o.node_number = "3";
  online(t, o, "G");
  t->state.session_over = true;
  t.run([&] { door_exit(*t); });
  auto log = t.lines("PCB/CALLER3");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1],
            "03-15-94 (12:00) (3) JOHN SMITH Off Automatically" + std::string(62 - 49, ' '));
}

TEST(DoorExit, ACallFromBeforeMidnightCountsTodaysPartOnly) {
  BoardSession t;
  auto o = BoardSession::options();
  o.login_minute = 23 * 60 + 58;
  online(t, o);
  set_clock(t, 3, 16);
  t.line.carrier_on = false;
  t->state.session_over = true;
  t.run([&] { door_exit(*t); });
  std::string user = user_record(t, 2);
  EXPECT_EQ(field(user, kUserLastDateOn), "940316");
  // 00:03 + 1 of the new day.
  EXPECT_EQ(static_cast<unsigned char>(user[kUserMinutesToday.offset]), 4);
  EXPECT_EQ(t.lines("PCB/CALLER")[0].substr(0, 21), "      Minutes Used: 6");
}

TEST(DoorExit, TheSameDayAddsToTodaysMinutesLessTheCredit) {
  BoardSession t;
  online(t);
  t->user.set_last_date_on(rig::kToday);
  t->user.set_minutes_today(30);
  t->sys.set_credit_minutes(4);
  set_clock(t, 12 * 60 + 10);
  t->state.session_over = true;
  t.run([&] { door_exit(*t); });
  EXPECT_EQ(static_cast<unsigned char>(user_record(t, 2)[kUserMinutesToday.offset]), 30 + 16 - 4);
}

TEST(DoorExit, ADueEventMovesEventSysOverAnExistingEventBat) {
  BoardSession t;
  auto o = BoardSession::options();
  o.event_active = true;
  o.event_time = "12:15";
  o.event_margin = 5;
  online(t, o);
  t.host.write_file("PCB/EVENT.SYS", "echo nightly\r\n");
  t.host.write_file("PCB/EVENT.BAT", "old event\r\n");
  t.line.respond = [](std::string_view sent) {
    return sent.find("ATH1M0") != std::string_view::npos ? std::string("OK\r\n") : std::string();
  };
  set_clock(t, 12 * 60 + 15);  // the event time itself
  t->state.session_over = true;
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.file("PCB/EVENT.BAT"), "echo nightly\r\n");
  EXPECT_FALSE(t.host.exists("PCB/EVENT.SYS"));
  EXPECT_TRUE(t->state.event_due);
  auto log = t.lines("PCB/CALLER");
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "      Scheduled Event ran at 12:15" + std::string(28, ' '));
  EXPECT_EQ(log[4], stars());
  EXPECT_NE(t.line.sent().find("ATH1M0"), std::string::npos);  // off-hook after the hang-up
}

TEST(DoorExit, EventSysStaysWhenEventBatCannotBeCompleted) {
  BoardSession t(true);
  auto o = BoardSession::options();
  o.event_active = true;
  o.event_time = "12:15";
  online(t, o);
  t.host.write_file("PCB/EVENT.SYS", std::string(5000, 'e'));
  t.host.write_file("PCB/EVENT.BAT", "old event\r\n");
  set_clock(t, 12 * 60 + 15);
  t.faulty->disk_full("EVENT.BAT");
  t->state.session_over = true;
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.file("PCB/EVENT.SYS"), std::string(5000, 'e'));
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
}

TEST(DoorExit, EndAfterThisCaller) {
  struct Case {
    char sysop_next;
    bool end_after_abnormal;
    bool endpcb;
    char written;
  };
  const Case cases[] = {{'X', false, true, 'X'}, {' ', true, false, 'X'}, {' ', false, false, ' '}};
  for (const Case& c : cases) {
    BoardSession t;
    online(t);
    t->sys.set_sysop_next(c.sysop_next);
    t->config.end_after_abnormal = c.end_after_abnormal;
    t->state.session_over = true;
    t.run([&] { door_exit(*t); });
    EXPECT_EQ(t.host.exists("PCB/ENDPCB"), c.endpcb) << c.sysop_next;
    EXPECT_EQ(t.file("PCB/PCBOARD.SYS")[8], c.written);
  }
}

TEST(DoorExit, LocalLoginWritesUserOneAndNeverPcboardSys) {
  BoardSession t;
  t.board();
  t.host.write_file("PCB/PCBOARD.SYS", "left alone");
  t.start_local();
  ASSERT_FALSE(t.run([&] { door_init(*t); }).ended);
  t->user.set_times_on(1000);
  t->state.session_over = true;  // even so: no logoff work in a local login
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.file("PCB/PCBOARD.SYS"), "left alone");
  std::string user = user_record(t, 1);
  EXPECT_EQ(static_cast<unsigned char>(user[kUserTimesOn.offset]), 1000 & 0xFF);
  EXPECT_EQ(field(user, kUserLastDateOn), "920314");  // the logoff work did not run
  EXPECT_EQ(t.file("PCB/CALLER").size(), 64u);        // only the local login's line
}

TEST(DoorExit, RunsOnceEvenWhenCalledAgain) {
  BoardSession t;
  online(t);
  t->state.session_over = true;
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  std::string log = t.file("PCB/CALLER");
  t->user.set_times_on(4242);
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  EXPECT_EQ(t.file("PCB/CALLER"), log);
  EXPECT_NE(static_cast<unsigned char>(user_record(t, 2)[kUserTimesOn.offset]), 4242 & 0xFF);
}

TEST(DoorExit, CarrierDroppingDuringTheLogoffTextsKeepsTheWriteBacks) {
  BoardSession t;
  online(t);
  t.line.respond = [&t](std::string_view sent) {
    if (sent.find("Thank you") != std::string_view::npos) t.line.carrier_on = false;
    return std::string();
  };
  t->state.session_over = true;
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.lines("PCB/CALLER").size(), 3u);  // no second "Carrier Lost" notice
  EXPECT_EQ(field(user_record(t, 2), kUserLastDateOn), rig::kToday);
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
}

TEST(DoorExit, AnUnwritableCallerLogOrCaptureDoesNotStopTheEnd) {
  BoardSession t(true);
  online(t);
  t->state.capture_path = "CAP.OUT";
  open_capture(*t);
  ASSERT_TRUE(t->state.capture_active);
  t.faulty->fail({rig::FileOp::kOpen, "CALLER", 5, std::nullopt, 0, -1});
  t.faulty->fail({rig::FileOp::kCreate, "CALLER", 5, std::nullopt, 0, -1});
  t.faulty->disk_full("CAP.OUT");
  t->state.session_over = true;
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(t->state.capture_active);
  EXPECT_EQ(field(user_record(t, 2), kUserLastDateOn), rig::kToday);
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
}

TEST(DoorExit, AFatalUsersWriteStillGivesPcboardItsRecord) {
  BoardSession t(true);
  online(t);
  std::string users = t.file("PCB/USERS");
  t.faulty->fail({rig::FileOp::kWrite, "USERS", 0, 10u, 0, -1});
  t->state.session_over = true;
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(t.take_local().find("WRITE FAILURE, FN=C:\\PCB\\USERS"), std::string::npos);
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
  EXPECT_NE(t.file("$DOOR.ERR").find("WRITE FAILURE"), std::string::npos);
}

// After the host's hang-up signal the door has no time to wait out another node: the caller's
// record, still held when the time for waiting is over, stays as it was, PCBOARD.SYS still goes
// back, and the caller log says what was left undone.
TEST(DoorExit, AUsersRecordHeldPastTheHostsHangupSignalIsSkippedAndLogged) {
  BoardSession t(true);
  online(t);
  const std::string users = t.file("PCB/USERS");
  t.faulty->fail({rig::FileOp::kLock, "USERS", pc::dos_error::kLockViolation, std::nullopt, 0, -1});
  t.host.clock.signal_hangup();
  t.line.carrier_on = false;
  t->state.session_over = true;
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.file("PCB/USERS"), users);
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
  const auto log = t.lines("PCB/CALLER");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3], "      USERS record not written: held by another node" + std::string(10, ' '));
}

// A strict host SIGKILLs the door 250 ms after its SIGTERM: the whole end, logoff work, hang-up
// and all, fits in that.
TEST(DoorExit, AfterTheHostsHangupSignalTheWholeEndFitsTheHostsWindow) {
  BoardSession t;
  online(t);
  t.host.clock.signal_hangup();
  t.line.carrier_on = false;
  t->state.session_over = true;
  const std::int64_t start = t.host.clock.monotonic_ms();
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  EXPECT_LT(t.host.clock.monotonic_ms() - start, 250);
  EXPECT_EQ(t.lines("PCB/CALLER").size(), 3u);
  EXPECT_EQ(field(user_record(t, 2), kUserLastDateOn), rig::kToday);
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
  EXPECT_GE(t.line.dtr_drops, 1);
}

// The records go back before the caller log is touched at all: a log that is slow to open, or
// cannot be opened, never keeps them from a host that ends the door soon.
TEST(DoorExit, TheCallerLogGetsTheEndsLinesOnlyOnceTheRecordsAreBack) {
  BoardSession t(true);
  online(t);
  t.line.carrier_on = false;
  t->state.session_over = true;
  t.faulty->clear_calls();
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  const std::vector<rig::FileCall>& calls = t.faulty->calls();
  std::size_t users_written = calls.size();
  std::size_t sys_replaced = calls.size();
  std::size_t first_log_call = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const rig::FileCall& c = calls[i];
    if (c.op == rig::FileOp::kWrite && c.path.find("USERS") != std::string::npos) users_written = i;
    if (c.op == rig::FileOp::kReplace) sys_replaced = i;
    if (c.path.find("CALLER") != std::string::npos && first_log_call == calls.size()) {
      first_log_call = i;
    }
  }
  ASSERT_LT(users_written, calls.size());
  ASSERT_LT(sys_replaced, calls.size());
  EXPECT_GT(first_log_call, users_written);
  EXPECT_GT(first_log_call, sys_replaced);
  const auto log = t.lines("PCB/CALLER");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].substr(0, 20), "      Minutes Used: ");
  EXPECT_EQ(log[2], stars());
}

// A caller log that cannot be opened costs the end one round of tries, not one for every line;
// once it has failed, what the end still logs passes it by.
TEST(DoorExit, ACallerLogThatCannotBeOpenedIsTriedOnceInTheEnd) {
  BoardSession t(true);
  online(t);
  t.faulty->fail({rig::FileOp::kOpen, "CALLER", 5, std::nullopt, 0, -1});
  t.faulty->fail({rig::FileOp::kCreate, "CALLER", 5, std::nullopt, 0, -1});
  t.line.carrier_on = false;
  t->state.session_over = true;
  const std::int64_t start = t.host.clock.monotonic_ms();
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 0);
  // One round is five tries with a pause of 3 s after each (the sysop's screen is there to read).
  EXPECT_LT(t.host.clock.monotonic_ms() - start, 5 * 3000 + 2000);
  EXPECT_EQ(field(user_record(t, 2), kUserLastDateOn), rig::kToday);
  EXPECT_EQ(blanked_part(t.file("PCB/PCBOARD.SYS")), blanks());
  const std::int64_t after = t.host.clock.monotonic_ms();
  log_line(*t, "      A later line");
  EXPECT_EQ(t.host.clock.monotonic_ms(), after);
}

// A failure that ends the door while it writes its records back still leaves the caller log the
// lines the end held, the fatal message after them, and so does a second failure inside that.
TEST(DoorExit, AFatalErrorInTheEndStillWritesTheHeldLogLines) {
  for (const bool nested : {false, true}) {
    BoardSession t(true);
    online(t);
    t.faulty->fail({rig::FileOp::kWrite, "USERS", 0, 10u, 0, -1});
    if (nested) t.faulty->fail({rig::FileOp::kCreate, "PCBOARD.$$$", 5, std::nullopt, 0, -1});
    t.line.carrier_on = false;
    t->state.session_over = true;
    EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 99);
    const auto log = t.lines("PCB/CALLER");
    ASSERT_EQ(log.size(), 4u) << nested;
    EXPECT_EQ(log[0].substr(0, 20), "      Minutes Used: ") << nested;
    EXPECT_EQ(log[2], stars()) << nested;
    EXPECT_EQ(log[3].substr(0, 35), "      Error: WRITE FAILURE, FN=C:\\P") << nested;
  }
}

TEST(DoorExit, ANestedFatalErrorEndsAtOnce) {
  BoardSession t(true);
  online(t);
  std::string sys = t.file("PCB/PCBOARD.SYS");
  t.faulty->fail({rig::FileOp::kWrite, "USERS", 0, 10u, 0, -1});
  t.faulty->fail({rig::FileOp::kCreate, "PCBOARD.$$$", 5, std::nullopt, 0, -1});
  t->state.session_over = true;
  auto r = t.run([&] { door_exit(*t); });
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_EQ(t.file("PCB/PCBOARD.SYS"), sys);
  EXPECT_EQ(t.lines("$DOOR.ERR").size(), 2u);  // the first failure only
}

}  // namespace
}  // namespace session
