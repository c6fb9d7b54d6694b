// How hosts end a door, and what the door still gets done before it is gone: a strict host sends
// SIGTERM and SIGKILLs the door 250 ms later, a native-door host sends SIGHUP and SIGKILLs after
// 10 s. Whatever else the board has in store (a caller log another node holds, the caller's USERS
// record held by another node, a link planted in the node folder), the write-backs are done
// before the host's SIGKILL and nothing the door writes lands outside the board.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door_process.h"
#include "fault_checks.h"
#include "fault_places.h"
#include "platform/host/files.h"

namespace e2e {
namespace {

constexpr std::size_t kCallerRecord = 1;  // JOHN SMITH
constexpr std::string_view kCallerName = "JOHN SMITH";
constexpr int kMinutesOnBefore = 12;
constexpr auto kStrictHostGrace = std::chrono::milliseconds(250);

// The caller's record and every other one after a caller who was logged off.
void expect_users_logged_off(const std::string& before, const std::string& after,
                             const Logoff& logoff, int login) {
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t r = 0; r < after.size() / kUserSize; ++r) {
    const std::string old_record = before.substr(r * kUserSize, kUserSize);
    const std::string record = after.substr(r * kUserSize, kUserSize);
    if (r == kCallerRecord) {
      expect_logged_off_record(old_record, record, logoff, login);
    } else {
      EXPECT_EQ(record, old_record) << "USERS record " << r + 1;
    }
  }
}

struct StrictCase {
  Place place;
  const char* name;
};

class StrictHost : public testing::TestWithParam<StrictCase> {};

// SIGTERM, then SIGKILL 250 ms later: the logoff work is complete by then.
TEST_P(StrictHost, TheLogoffWorkIsDoneBeforeTheKill) {
  const int login = (minute_now() + 1440 - kMinutesOnBefore) % 1440;
  Board board({"--login", hh_mm(login), "--sys-tail", "3000"});
  ASSERT_TRUE(board.ok());
  const std::string users_before = board.read("USERS");
  const std::string sys_before = board.read("PCBOARD.SYS");
  Door door(board);
  ASSERT_TRUE(go_to(door, GetParam().place, kCallerName)) << door.plain() << door.errors();
  door.signal(SIGTERM);
  door.wait_exit_within(kStrictHostGrace);

  const std::vector<std::string> log = caller_log_lines(board.read("CALLER"));
  ASSERT_EQ(log.size(), 4u) << board.read("CALLER") << door.errors();
  EXPECT_EQ(trimmed(log[0]), "      Carrier Lost ...");
  const Logoff logoff = logoff_at(log, 1, kCallerName);
  ASSERT_TRUE(logoff.found);
  EXPECT_EQ(log[3], kAsterisks);
  expect_users_logged_off(users_before, board.read("USERS"), logoff, login);
  expect_blanked_sys(sys_before, board.read("PCBOARD.SYS"));
  EXPECT_FALSE(board.exists("PCBOARD.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Places, StrictHost,
                         testing::Values(StrictCase{Place::menu, "Menu"},
                                         StrictCase{Place::file_prompt, "FilePrompt"},
                                         StrictCase{Place::more_prompt, "MorePrompt"},
                                         StrictCase{Place::flag_question, "FlagQuestion"}),
                         [](const testing::TestParamInfo<StrictCase>& param) {
                           return std::string(param.param.name);
                         });

// Another node has the caller log open and lets nobody else in: the door's tries to open it are
// over soon after the host's SIGHUP, and the records go back well before the host's SIGKILL. The
// log stays as the other node has it.
TEST(HeldCallerLog, TheRecordsGoBackLongBeforeTheHostsKill) {
  const int login = (minute_now() + 1440 - kMinutesOnBefore) % 1440;
  Board board({"--login", hh_mm(login)});
  ASSERT_TRUE(board.ok());
  const std::string earlier(62, '=');
  board.write("CALLER", earlier + "\r\n");
  const std::string users_before = board.read("USERS");
  const std::string sys_before = board.read("PCBOARD.SYS");

  host::DriveMap drives;
  drives.drive[2] = board.root();
  host::PosixFileSystem other_node(drives, board.root());
  const auto held =
      other_node.open("C:\\PCB\\CALLER", host::Access::kReadWrite, host::Sharing::kDenyAll);
  ASSERT_TRUE(held.ok());

  Door door(board);
  ASSERT_TRUE(at_prompt(door)) << door.plain() << door.errors();
  door.signal(SIGHUP);
  EXPECT_EQ(door.wait_exit_as_host(), 0) << door.errors();
  other_node.close(held.value);

  EXPECT_EQ(board.read("CALLER"), earlier + "\r\n");
  const std::string users = board.read("USERS");
  ASSERT_EQ(users.size(), users_before.size());
  const std::string record = users.substr(kCallerRecord * kUserSize, kUserSize);
  EXPECT_EQ(record.substr(kLastTimeOn, 5), hh_mm(login));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[7];
  std::strftime(today, sizeof today, "%y%m%d", &local);
  EXPECT_EQ(record.substr(kLastDateOn, 6), today);
  EXPECT_EQ(users.substr(0, kCallerRecord * kUserSize),
            users_before.substr(0, kCallerRecord * kUserSize));
  expect_blanked_sys(sys_before, board.read("PCBOARD.SYS"));
}

// Another node holds the caller's USERS record past the strict host's SIGTERM: the door gives it
// up, hands PCBoard its PCBOARD.SYS and says in the caller log what it left undone, all before the
// SIGKILL.
TEST(HeldUsersRecordAtTheHostsEnd, IsLeftAsItWasAndTheRestIsDone) {
  Board board;
  ASSERT_TRUE(board.ok());
  const std::string users_before = board.read("USERS");
  const std::string sys_before = board.read("PCBOARD.SYS");
  Door door(board);
  ASSERT_TRUE(at_prompt(door)) << door.plain() << door.errors();
  const int fd = open((board.node() + "/USERS").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_start = static_cast<off_t>(kCallerRecord * kUserSize);
  l.l_len = static_cast<off_t>(kUserSize);
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &l), 0);

  door.signal(SIGTERM);
  door.wait_exit_within(kStrictHostGrace);
  close(fd);

  EXPECT_EQ(board.read("USERS"), users_before);
  expect_blanked_sys(sys_before, board.read("PCBOARD.SYS"));
  const std::vector<std::string> log = caller_log_lines(board.read("CALLER"));
  ASSERT_EQ(log.size(), 5u) << board.read("CALLER") << door.errors();
  EXPECT_EQ(trimmed(log[4]), "      USERS record not written: held by another node");
}

// Links planted under the name of the copy PCBOARD.SYS is written to: the one to a file outside
// the board is taken away and never written through; one that cannot be taken away stops the
// write-back (the door ends with its fatal error), and the link's target is never made.
TEST(PlantedLink, NeverCarriesThePcboardSysImageOutOfTheBoard) {
  for (const bool dangling : {false, true}) {
    Board board;
    ASSERT_TRUE(board.ok());
    const std::string sys_before = board.read("PCBOARD.SYS");
    const std::filesystem::path outside = board.root() + "/outside";
    std::filesystem::create_directory(outside);
    { std::ofstream(outside / "target") << "not the door's"; }
    DoorOptions o;
    o.local_screen = true;
    Door door(board, o);
    ASSERT_TRUE(at_prompt(door)) << door.plain() << door.errors();
    // Planted after the start-up, which takes away what it finds of the copy.
    std::filesystem::create_symlink(outside / (dangling ? "none" : "target"),
                                    board.node() + "/PCBOARD.$$$");
    door.close_line();
    if (dangling) {
      EXPECT_TRUE(door.expect_local("(15 second delay) Press (Enter): "));
      door.end_local_keyboard();
    }
    EXPECT_EQ(door.wait_exit_within(std::chrono::seconds(30)), dangling ? 99 : 0) << door.errors();

    std::ifstream in(outside / "target");
    std::string target((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(target, "not the door's");
    EXPECT_FALSE(std::filesystem::exists(outside / "none"));
    if (dangling) {
      EXPECT_EQ(board.read("PCBOARD.SYS"), sys_before);
    } else {
      expect_blanked_sys(sys_before, board.read("PCBOARD.SYS"));
    }
  }
}

}  // namespace
}  // namespace e2e
