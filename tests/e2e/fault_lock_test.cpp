// The caller's USERS record held by another node when the door writes it back: each try that
// finds it held is reported to the sysop and followed by a pause; when it stays held through every
// try the door ends with the write failure, and when the other node lets go in time the record is
// written and the session ends as it would have.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "door_process.h"
#include "fault_checks.h"

namespace e2e {
namespace {

constexpr std::size_t kCallerRecord = 1;  // JOHN SMITH
constexpr std::string_view kCallerName = "JOHN SMITH";
constexpr int kMinutesOnBefore = 12;
constexpr std::string_view kHeldLine =
    " DOS error [ACCESS DENIED] on file [C:\\PCB\\USERS] during [WRITE]";

// Another node's lock on bytes of a file, as such a node takes it (a lock of the open file
// description, which the door's own locks see).
class OtherNodeLock {
 public:
  OtherNodeLock(const std::string& path, off_t offset, off_t length) {
    fd_ = open(path.c_str(), O_RDWR);
    if (fd_ < 0) return;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = offset;
    l.l_len = length;
    held_ = fcntl(fd_, F_OFD_SETLK, &l) == 0;
  }
  ~OtherNodeLock() { release(); }
  OtherNodeLock(const OtherNodeLock&) = delete;
  OtherNodeLock& operator=(const OtherNodeLock&) = delete;

  bool held() const { return held_; }
  void release() {
    if (fd_ >= 0) close(fd_);  // the last descriptor of the description: its locks go
    fd_ = -1;
    held_ = false;
  }

 private:
  int fd_ = -1;
  bool held_ = false;
};

bool at_prompt(Door& door) {
  if (!door.expect("Your Command") || !door.expect("? ")) return false;
  door.settle();
  return true;
}

DoorOptions retrying(int count) {
  DoorOptions o;
  o.local_screen = true;  // the DOS-error lines go to the sysop's screen
  o.env.emplace_back("RETRY_COUNT", std::to_string(count));
  return o;
}

TEST(HeldUsersRecord, StaysHeldThroughEveryTryAndEndsInTheWriteFailure) {
  Board board;
  ASSERT_TRUE(board.ok());
  const std::string users_before = board.read("USERS");
  const std::string sys_before = board.read("PCBOARD.SYS");
  Door door(board, retrying(2));
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  OtherNodeLock lock(board.node() + "/USERS", kCallerRecord * kUserSize, kUserSize);
  ASSERT_TRUE(lock.held());

  door.send("E");
  ASSERT_TRUE(door.expect_local("(15 second delay) Press (Enter): "))
      << without_sequences(door.local_screen());
  door.end_local_keyboard();
  EXPECT_EQ(door.wait_exit_within(std::chrono::seconds(30)), 99) << door.errors();

  const std::string screen = without_sequences(door.local_screen());
  EXPECT_EQ(count_of(screen, kHeldLine), 2) << screen;
  const std::string fatal = "Error: WRITE FAILURE, FN=C:\\PCB\\USERS AX=65,535 CX=400";
  EXPECT_GT(screen.find(fatal), screen.rfind(kHeldLine)) << screen;
  EXPECT_NE(door.plain().find(fatal), std::string::npos) << door.plain();
  EXPECT_NE(door.plain().find("Fatal Error!  Returning to system..."), std::string::npos);
  const std::vector<std::string> log = caller_log_lines(board.read("CALLER"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(trimmed(log[0]), "      " + fatal);
  EXPECT_NE(board.read("$DOOR.ERR").find("\r\n " + fatal + "\r\n"), std::string::npos);

  lock.release();
  EXPECT_EQ(board.read("USERS"), users_before);
  // PCBoard still gets its exchange file back, whole.
  const std::string sys = board.read("PCBOARD.SYS");
  ASSERT_EQ(sys.size(), sys_before.size());
  EXPECT_EQ(sys.substr(0, 52), sys_before.substr(0, 52));
  EXPECT_FALSE(board.exists("PCBOARD.$$$"));
}

TEST(HeldUsersRecord, LetGoDuringTheTriesIsWrittenAndTheSessionEndsNormally) {
  const int login = (minute_now() + 1440 - kMinutesOnBefore) % 1440;
  Board board({"--login", hh_mm(login)});
  ASSERT_TRUE(board.ok());
  const std::string users_before = board.read("USERS");
  const std::string sys_before = board.read("PCBOARD.SYS");
  Door door(board, retrying(5));
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  OtherNodeLock lock(board.node() + "/USERS", kCallerRecord * kUserSize, kUserSize);
  ASSERT_TRUE(lock.held());

  door.close_line();  // the caller is gone: the record the logoff work brought up to date goes back
  ASSERT_TRUE(door.expect_local(kHeldLine)) << without_sequences(door.local_screen());
  lock.release();
  EXPECT_EQ(door.wait_exit_within(std::chrono::seconds(30)), 0) << door.errors();

  const std::string screen = without_sequences(door.local_screen());
  EXPECT_GE(count_of(screen, kHeldLine), 1) << screen;
  EXPECT_LT(count_of(screen, kHeldLine), 5) << screen;
  EXPECT_EQ(screen.find("WRITE FAILURE"), std::string::npos) << screen;
  EXPECT_FALSE(board.exists("$DOOR.ERR"));

  const std::vector<std::string> log = caller_log_lines(board.read("CALLER"));
  ASSERT_EQ(log.size(), 4u);
  const Logoff logoff = logoff_at(log, 1, kCallerName);
  ASSERT_TRUE(logoff.found);
  const std::string users = board.read("USERS");
  ASSERT_EQ(users.size(), users_before.size());
  expect_logged_off_record(users_before.substr(kCallerRecord * kUserSize, kUserSize),
                           users.substr(kCallerRecord * kUserSize, kUserSize), logoff, login);
  EXPECT_EQ(users.substr(0, kCallerRecord * kUserSize),
            users_before.substr(0, kCallerRecord * kUserSize));
  EXPECT_EQ(users.substr((kCallerRecord + 1) * kUserSize),
            users_before.substr((kCallerRecord + 1) * kUserSize));
  expect_blanked_sys(sys_before, board.read("PCBOARD.SYS"));
}

}  // namespace
}  // namespace e2e
