// A board with one thing wrong, and nobody at a local console: the door ends at once, and
// standard error tells the sysop what to fix, while the exit code, $DOOR.ERR and the caller log
// stay what the board expects.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "door_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct StartError {
  std::string name;
  std::function<void(const Board&, DoorOptions&)> break_board;
  int exit_code;
  std::string message;  // the door's own message, as the screen shows it
  // What standard error must hold after the message, each in turn.
  std::vector<std::string> told;
  bool in_door_err;    // the message is in $DOOR.ERR
  bool in_caller_log;  // the message is in the caller log (not before PCBOARD.DAT names it)
};

std::string host(const Board& board, std::string_view relative) {
  return board.root() + "/" + std::string(relative);
}

// A file of the node directory replaced by a pipe that nothing ever writes to.
void make_pipe(const Board& board, std::string_view name) {
  const std::string path = board.node() + "/" + std::string(name);
  fs::remove(path);
  ::mkfifo(path.c_str(), 0644);
}

std::vector<StartError> cases(const Board& b) {
  return {
      {"UnsetDriveVariable",
       [](const Board&, DoorOptions& o) { o.unset.emplace_back("TALLYSCOPE_DRIVE_C"); },
       99,
       "Can't open: C:\\PCB\\PCBOARD.SYS",
       {"drive C: is not mapped (set TALLYSCOPE_DRIVE_C)"},
       true,
       false},
      {"DriveFolderMissing",
       [](const Board& board, DoorOptions& o) {
         o.env.emplace_back("TALLYSCOPE_DRIVE_C", board.root() + "/gone");
       },
       99,
       "Can't open: C:\\PCB\\PCBOARD.SYS",
       {"(opening C:\\PCB\\PCBOARD.SYS: C: is " + host(b, "gone") + ", which does not exist)"},
       true,
       false},
      {"PcboardSysMissing",
       [](const Board& board, DoorOptions&) { fs::remove(board.node() + "/PCBOARD.SYS"); },
       99,
       "Can't open: C:\\PCB\\PCBOARD.SYS",
       {"(opening C:\\PCB\\PCBOARD.SYS, which is " + host(b, "PCB/PCBOARD.SYS") +
        ": no such file)"},
       true,
       false},
      {"UsersIsADirectory",
       [](const Board& board, DoorOptions&) {
         fs::remove(board.node() + "/USERS");
         fs::create_directory(board.node() + "/USERS");
       },
       99,
       "Can't open: C:\\PCB\\USERS",
       {"which is " + host(b, "PCB/USERS") + ": is a directory)"},
       true,
       true},
      {"TransferLogMissing",
       [](const Board& board, DoorOptions&) { fs::remove(board.node() + "/DOWNLOAD.TXT"); },
       0,
       "Unable to open C:\\PCB\\DOWNLOAD.TXT",
       {" (opening the transfer log C:\\PCB\\DOWNLOAD.TXT, which is " +
        host(b, "PCB/DOWNLOAD.TXT") + ": no such file)"},
       false,
       true},
      {"TransferLogIsAPipe",
       [](const Board& board, DoorOptions&) { make_pipe(board, "DOWNLOAD.TXT"); },
       0,
       "Unable to open C:\\PCB\\DOWNLOAD.TXT",
       {" (opening the transfer log C:\\PCB\\DOWNLOAD.TXT, which is " +
        host(b, "PCB/DOWNLOAD.TXT") + ": is a device or pipe, not a file)"},
       false,
       true},
      {"ConfigurationIsAPipe",
       [](const Board& board, DoorOptions&) { make_pipe(board, "TALLY.CNF"); },
       99,
       "Can't open: C:\\PCB\\TALLY.CNF",
       {"(opening C:\\PCB\\TALLY.CNF, which is " + host(b, "PCB/TALLY.CNF") +
        ": is a device or pipe, not a file)"},
       true,
       true},
      {"ComPortUnwired",
       [](const Board&, DoorOptions& o) { o.unset.emplace_back("TALLYSCOPE_COM1"); },
       99,
       "COM1 (I/O address 3F8h) has no line",
       {": set TALLYSCOPE_COM1"},
       true,
       true},
  };
}

TEST(StartErrors, StandardErrorSaysWhatToFixAndTheDoorEndsAtOnce) {
  const Board reference;
  ASSERT_TRUE(reference.ok());
  for (const StartError& c : cases(reference)) {
    SCOPED_TRACE(c.name);
    Board board;
    ASSERT_TRUE(board.ok());
    // The cases name the reference board's folders; each runs on a board of its own.
    std::vector<StartError> mine = cases(board);
    const StartError& k = *std::find_if(mine.begin(), mine.end(),
                                        [&](const StartError& m) { return m.name == c.name; });
    DoorOptions o;
    k.break_board(board, o);
    const std::string caller_log_before = board.read("CALLER");
    Door door(board, o);
    EXPECT_EQ(door.wait_exit_within(std::chrono::seconds(2)), k.exit_code);
    const std::string& told = door.errors();
    std::size_t at = told.find(k.message);
    EXPECT_NE(at, std::string::npos) << told;
    for (const std::string& part : k.told) {
      const std::size_t found = told.find(part, at);
      EXPECT_NE(found, std::string::npos) << "missing: " << part << "\nin: " << told;
      if (found != std::string::npos) at = found + part.size();
    }
    EXPECT_EQ(told.rfind("tallyscope: ", 0), 0u) << told;
    const std::string door_err = board.read("$DOOR.ERR");
    EXPECT_EQ(door_err.find(k.message) != std::string::npos, k.in_door_err) << door_err;
    const std::string caller_log = board.read("CALLER");
    const std::string added =
        caller_log.substr(std::min(caller_log_before.size(), caller_log.size()));
    EXPECT_EQ(added.find(k.message) != std::string::npos, k.in_caller_log) << added;
  }
}

}  // namespace
}  // namespace e2e
