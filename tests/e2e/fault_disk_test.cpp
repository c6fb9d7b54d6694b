// A disk that fills while the door writes: a limit on the size of the door's files (as a full disk
// shows itself to one program) placed so that it is met by one chosen write. Whatever fails,
// PCBOARD.SYS and the USERS records are left either as they were or complete and new, never half
// written; a write the session cannot do without ends it with the fatal messages and exit code 99.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_process.h"
#include "fault_checks.h"

namespace e2e {
namespace {

constexpr std::size_t kCallerRecord = 1;  // JOHN SMITH
constexpr std::string_view kCallerName = "JOHN SMITH";
constexpr int kMinutesOnBefore = 12;
constexpr std::string_view kVersionTail = " in Tallyscope 1.7 3.44 of 03-12-92";

enum class Ending {
  exit_command,  // the caller leaves with E: only the write-backs
  line_closed,   // the caller is gone: logoff work, then the write-backs
  file_scan,     // a file profile whose hits fill the hit list
};

// What became of a file the door had to write.
enum class Left { as_before, new_and_whole };

struct DiskCase {
  const char* name;
  std::vector<std::string> board_options;
  std::size_t log_lines_before;  // caller-log lines already there
  long long limit;               // bytes a file of the door may reach
  Ending ending;
  int exit_code;
  std::string fatal;  // the fatal message ("" when the session ends normally)
  Left users;
  Left sys;
};

// USERS record 2 takes bytes 400 to 799 and its last-date-on field starts at 487: a limit of 489
// lets the write of the record put two new bytes of the date on the disk and no more. PCBOARD.SYS
// with 1000 bytes after its record is the only file that grows past 900.
// clang-format off
const std::vector<DiskCase> kCases = {
    {"PcboardSysAtExit", {"--sys-tail", "1000"}, 0, 900, Ending::exit_command, 99,
     "Error: WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS AX=756 CX=1,000",
     Left::as_before, Left::as_before},
    {"PcboardSysAfterHangUp", {"--sys-tail", "1000"}, 0, 900, Ending::line_closed, 99,
     "Error: WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS AX=756 CX=1,000",
     Left::new_and_whole, Left::as_before},
    {"UsersRecordMidField", {}, 0, 489, Ending::line_closed, 99,
     "Error: WRITE FAILURE, FN=C:\\PCB\\USERS AX=89 CX=400", Left::as_before, Left::new_and_whole},
    {"UsersRecordAtItsStart", {}, 0, 400, Ending::line_closed, 99,
     "Error: WRITE FAILURE, FN=C:\\PCB\\USERS AX=0 CX=400", Left::as_before, Left::new_and_whole},
    // The caller log is the board's record of what happened, not something the session needs:
    // a log that cannot take a line is passed over and the door ends as it would have. After 20
    // earlier lines, the line of asterisks that ends the logoff lines crosses the limit.
    {"CallerLogMidLine", {}, 20, 20 * 64 + 3 * 64 + 30, Ending::line_closed, 0,
     "", Left::new_and_whole, Left::new_and_whole},
    {"HitList", {}, 0, 700, Ending::file_scan, 99,
     "Runtime error: 101 PC=", Left::as_before, Left::as_before},
};
// clang-format on

bool at_prompt(Door& door) {
  if (!door.expect("Your Command") || !door.expect("? ")) return false;
  door.settle();
  return true;
}

std::string old_log_line(std::size_t n) {
  std::string line = "      Line " + std::to_string(n) + " of an earlier caller";
  line.resize(62, ' ');
  return line + "\r\n";
}

class FullDisk : public testing::TestWithParam<DiskCase> {};

TEST_P(FullDisk, SharedFilesStayWholeAndTheEndIsReported) {
  const DiskCase& c = GetParam();
  const int login = (minute_now() + 1440 - kMinutesOnBefore) % 1440;
  std::vector<std::string> options = c.board_options;
  options.insert(options.end(), {"--login", hh_mm(login)});
  Board board(options);
  ASSERT_TRUE(board.ok());
  std::string log_before;
  for (std::size_t n = 0; n < c.log_lines_before; ++n) log_before += old_log_line(n);
  board.write("CALLER", log_before);
  const std::string users_before = board.read("USERS");
  const std::string sys_before = board.read("PCBOARD.SYS");

  DoorOptions o;
  o.file_size_limit = c.limit;
  o.local_screen = true;  // the sysop's view of a fatal error, and the key that ends its pause
  Door door(board, o);
  ASSERT_TRUE(at_prompt(door)) << door.plain() << door.errors();
  switch (c.ending) {
    case Ending::exit_command:
      door.send("E");
      break;
    case Ending::line_closed:
      door.close_line();
      break;
    case Ending::file_scan:
      door.send("P");
      ASSERT_TRUE(door.expect("to quit ("));
      door.send("dsz0131\r");
      break;
  }
  if (c.exit_code == 99) {
    EXPECT_TRUE(door.expect_local("(15 second delay) Press (Enter): "))
        << without_sequences(door.local_screen());
    door.end_local_keyboard();  // the sysop has read it
  }
  EXPECT_EQ(door.wait_exit_within(std::chrono::seconds(30)), c.exit_code) << door.errors();

  // The fatal messages: the sysop's screen, the caller (when still there), the error file and the
  // caller log.
  const std::vector<std::string> log = caller_log_lines(board.read("CALLER"));
  ASSERT_GE(log.size(), c.log_lines_before);
  for (std::size_t n = 0; n < c.log_lines_before; ++n) {
    EXPECT_EQ(log[n] + "\r\n", old_log_line(n)) << "caller log line " << n;
  }
  if (!c.fatal.empty()) {
    const std::string screen = without_sequences(door.local_screen());
    EXPECT_NE(screen.find(kVersionTail), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.fatal), std::string::npos) << screen;
    if (c.ending != Ending::line_closed) {
      EXPECT_NE(door.plain().find(c.fatal), std::string::npos) << door.plain();
      EXPECT_NE(door.plain().find("Fatal Error!  Returning to system..."), std::string::npos);
    }
    const std::string err = board.read("$DOOR.ERR");
    const std::size_t head_end = err.find("\r\n");
    ASSERT_NE(head_end, std::string::npos) << err;
    EXPECT_NE(err.substr(0, head_end).find(std::string(kCallerName) + std::string(kVersionTail)),
              std::string::npos)
        << err;
    EXPECT_EQ(err.substr(head_end + 2, 1 + c.fatal.size()), " " + c.fatal) << err;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().substr(0, 6 + c.fatal.size()).substr(0, 62),
              ("      " + c.fatal).substr(0, 62));
  } else {
    EXPECT_FALSE(board.exists("$DOOR.ERR"));
  }

  // USERS: every other record untouched; the caller's either as it was or whole and new.
  const std::string users = board.read("USERS");
  ASSERT_EQ(users.size(), users_before.size());
  for (std::size_t r = 0; r < users.size() / kUserSize; ++r) {
    if (r == kCallerRecord) continue;
    EXPECT_EQ(users.substr(r * kUserSize, kUserSize), users_before.substr(r * kUserSize, kUserSize))
        << "USERS record " << r + 1;
  }
  const std::string record = users.substr(kCallerRecord * kUserSize, kUserSize);
  const std::string record_before = users_before.substr(kCallerRecord * kUserSize, kUserSize);
  const bool logged_off = c.ending == Ending::line_closed;
  if (c.users == Left::as_before || !logged_off) {
    EXPECT_EQ(record, record_before) << "the caller's USERS record";
  } else {
    std::size_t at = c.log_lines_before;
    if (at < log.size() && trimmed(log[at]) == "      Carrier Lost ...") ++at;
    const Logoff logoff = logoff_at(log, at, kCallerName);
    ASSERT_TRUE(logoff.found);
    expect_logged_off_record(record_before, record, logoff, login);
  }

  // PCBOARD.SYS: as PCBoard wrote it, or the door's complete image of the caller's end.
  const std::string sys = board.read("PCBOARD.SYS");
  if (c.sys == Left::as_before) {
    EXPECT_EQ(sys, sys_before);
  } else if (logged_off) {
    expect_blanked_sys(sys_before, sys);
  }
  EXPECT_FALSE(board.exists("PCBOARD.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Writes, FullDisk, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DiskCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace e2e
