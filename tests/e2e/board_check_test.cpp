// tallyscope --check on the sample board and on boards with one thing wrong: the line that
// names the problem, the exit code, and not one byte or directory entry changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "door_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Every entry below root, with the bytes of each file.
std::map<std::string, std::string> snapshot(const std::string& root) {
  // Sorted by path, so two snapshots compare equal whatever order the directory is walked in.
  // Times and permissions are not part of it.
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Whatever is not a regular file gets this text, pipes included. Opening a pipe that has no
    // writer would block the test.
    std::string bytes = "(directory)";
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      bytes = all.str();
    }
    // The key is the full path with root in it, so only snapshots of the same board can be
    // compared.
    entries[e.path().string()] = bytes;
  }
  return entries;
}

// Lines count from 1, and a number past the last line changes nothing. Each line is written back
// with CR LF, even a last one that had no line end.
std::string replace_line(const std::string& text, int number, const std::string& with) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // getline stops at the line feed and leaves the CR, which would otherwise be doubled below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += (n == number ? with : line) + "\r\n";
  }
  return out;
}

struct Checked {
  int exit_code;
  std::string report;
};

// Takes the options by value, so what is added here does not reach the caller's copy.
Checked run_check(const Board& board, DoorOptions o) {
  o.local = true;  // the report on standard output
  o.default_args = false;
  o.args = {"--check", "C:\\PCB\\TALLY.CNF", "C:\\PCB"};
  // A problem that wires COM1 itself keeps its own value; otherwise the line is stdio.
  // ComPortUnwired only unsets the variable, so it gets the stdio entry too and relies on the
  // unset winning over it.
  const bool wired = std::any_of(o.env.begin(), o.env.end(),
                                 [](const auto& v) { return v.first == "TALLYSCOPE_COM1"; });
  if (!wired) o.env.emplace_back("TALLYSCOPE_COM1", "stdio");
  Door door(board, o);
  // Waits for the program to end before the output is taken, so that the report is complete.
  const int code = door.wait_exit();
  return {code, door.raw()};
}

TEST(BoardCheck, TheSampleBoardIsAllOk) {
  Board board;
  ASSERT_TRUE(board.ok());
  const auto before = snapshot(board.root());
  const Checked c = run_check(board, {});
  EXPECT_EQ(c.exit_code, 0) << c.report;
  // The newline ties the search to the start of a line, so the closing "0 error(s), 0 warning(s)"
  // does not match.
  EXPECT_EQ(c.report.find("\nwarning "), std::string::npos) << c.report;
  EXPECT_EQ(c.report.find("\nerror "), std::string::npos) << c.report;
  // Several items stop at the opening parenthesis, because the host path that follows differs from
  // one board to the next.
  for (std::string_view item :
       {"ok      drive C: ", "ok      configuration file: C:\\PCB\\TALLY.CNF (",
        "ok      PCBOARD.SYS: C:\\PCB\\PCBOARD.SYS (",
        "ok      PCBOARD.DAT: C:\\PCB\\PCBOARD.DAT (",
        "ok      USERS (PCBOARD.DAT line 29): C:\\PCB\\USERS (",
        "ok      transfer log (PCBOARD.DAT line 46): C:\\PCB\\DOWNLOAD.TXT (",
        "ok      serial port (PCBOARD.DAT line 52): COM1 is wired to stdio",
        "ok      fast file index (configuration line 8): C:\\PCB\\FILES.IDX (",
        "0 error(s), 0 warning(s): a caller can be served"}) {
    EXPECT_NE(c.report.find(item), std::string::npos) << item << "\n" << c.report;
  }
  // The report must also show where the DOS name leads on the host, as a path below this board's
  // root.
  EXPECT_NE(c.report.find("(" + board.root() + "/PCB/PCBOARD.SYS)"), std::string::npos);
  EXPECT_EQ(snapshot(board.root()), before);
}

struct Problem {
  std::string name;
  // Damages the board, changes the options the program is started with, or does both.
  std::function<void(const Board&, DoorOptions&)> make;
  std::string line;  // the start of the line that names it
  std::string says;  // what that line says further on
  // In the table below it is 1 where the line starts with "error" and 0 where it starts with
  // "warning" or "ok".
  int exit_code;
};

// The helpers return lambdas that capture by value, since they run long after the helper's own
// parameters are gone.
std::vector<Problem> problems() {
  auto config_line = [](int number, std::string value) {
    return [number, value](const Board& b, DoorOptions&) {
      b.write("TALLY.CNF", replace_line(b.read("TALLY.CNF"), number, value));
    };
  };
  auto com1 = [](std::string value) {
    return [value](const Board&, DoorOptions& o) { o.env.emplace_back("TALLYSCOPE_COM1", value); };
  };
  // A file of the node directory replaced by a pipe that nothing ever writes to.
  auto pipe_for = [](std::string name) {
    return [name](const Board& b, DoorOptions&) {
      // The file has to go first: mkfifo fails on a name that exists. A check that simply opened
      // the pipe to read it would wait forever for a writer, so these cases also show that it
      // looks at the kind of file first.
      fs::remove(b.node() + "/" + name);
      ::mkfifo((b.node() + "/" + name).c_str(), 0644);
    };
  };
  return {
      {"UnsetDrive",
       [](const Board&, DoorOptions& o) { o.unset.emplace_back("TALLYSCOPE_DRIVE_C"); },
       "error   PCBOARD.SYS: C:\\PCB\\PCBOARD.SYS", "set TALLYSCOPE_DRIVE_C", 1},
      {"DriveFolderMissing",
       [](const Board& b, DoorOptions& o) {
         o.env.emplace_back("TALLYSCOPE_DRIVE_C", b.root() + "/gone");
       },
       "error   drive C: ", "which does not exist: set TALLYSCOPE_DRIVE_C", 1},
      {"PcboardSysMissing",
       [](const Board& b, DoorOptions&) { fs::remove(b.node() + "/PCBOARD.SYS"); },
       "error   PCBOARD.SYS: C:\\PCB\\PCBOARD.SYS (", "no such file", 1},
      {"UsersIsADirectory",
       [](const Board& b, DoorOptions&) {
         // create_directory does not replace a file, so the file is removed first.
         fs::remove(b.node() + "/USERS");
         fs::create_directory(b.node() + "/USERS");
       },
       "error   USERS (PCBOARD.DAT line 29): C:\\PCB\\USERS (", "is a directory", 1},
      {"TransferLogMissing",
       [](const Board& b, DoorOptions&) { fs::remove(b.node() + "/DOWNLOAD.TXT"); },
       "error   transfer log (PCBOARD.DAT line 46): C:\\PCB\\DOWNLOAD.TXT (", "no such file", 1},
      {"ConfigurationIsAPipe", pipe_for("TALLY.CNF"),
       "error   configuration file: C:\\PCB\\TALLY.CNF (", "is a device or pipe, not a file", 1},
      {"TransferLogIsAPipe", pipe_for("DOWNLOAD.TXT"),
       "error   transfer log (PCBOARD.DAT line 46): C:\\PCB\\DOWNLOAD.TXT (",
       "is a device or pipe, not a file", 1},
      {"LogoffScreenIsAPipe", pipe_for("LOGOFF"),
       "warning logoff screen (PCBOARD.DAT line 47): C:\\PCB\\LOGOFF (",
       "is a device or pipe, not a file: the caller sees no logoff screen", 0},
      {"ComPortUnwired",
       [](const Board&, DoorOptions& o) { o.unset.emplace_back("TALLYSCOPE_COM1"); },
       "error   serial port (PCBOARD.DAT line 52): ", "COM1 has no line: set TALLYSCOPE_COM1", 1},
      {"LineUnknown", com1("modem"), "error   serial port (PCBOARD.DAT line 52): ",
       "COM1 is wired to modem: unknown line \"modem\"", 1},
      {"LineDeviceNotATerminal", com1("/dev/null"), "error   serial port (PCBOARD.DAT line 52): ",
       "COM1 is wired to /dev/null: the terminal device /dev/null: that is not a terminal", 1},
      {"LineUnixPathNotASocket",
       [](const Board& b, DoorOptions& o) {
         // Something is there, but it is a regular file, which is an error. A path with nothing
         // there, as in the next case, is only a warning, because the host may still make the
         // socket.
         o.env.emplace_back("TALLYSCOPE_COM1", "unix:" + b.node() + "/PCBOARD.DAT");
       },
       "error   serial port (PCBOARD.DAT line 52): ", "/PCBOARD.DAT: that is not a socket", 1},
      {"LineUnixSocketNotMadeYet",
       [](const Board& b, DoorOptions& o) {
         o.env.emplace_back("TALLYSCOPE_COM1", "unix:" + b.root() + "/node1.sock");
       },
       "warning serial port (PCBOARD.DAT line 52): ",
       "/node1.sock: nothing is there now; the host makes it before it starts the door", 0},
      {"LineInheritedNotHere", com1("inherited,telnet"),
       "warning serial port (PCBOARD.DAT line 52): ",
       "COM1 is wired to inherited,telnet: the connected TCP socket the door is started with: no "
       "connected TCP socket among descriptors 0-",
       0},
      {"LineDescriptorNotOpen", com1("fd:200"), "warning serial port (PCBOARD.DAT line 52): ",
       "descriptor 200 (now: 200 not open): the host must pass it open", 0},
      {"LineTcpNotTried", com1("tcp:127.0.0.1:2323"), "ok      serial port (PCBOARD.DAT line 52): ",
       "a connection to 127.0.0.1:2323 (127.0.0.1:2323); not tried", 0},
      {"UnreadableCutOff", config_line(6, "someday"),
       "warning cut-off date (line 6): ", "\"someday\" is not a date", 0},
      {"SecurityLevelNotANumber", config_line(5, "twenty"),
       "warning Zippy security level (line 5): ", "\"twenty\" is not a number", 0},
      {"NoDefaultExtension", config_line(3, ""), "warning default extension (line 3): ", "empty",
       0},
      {"ShortPcboardDat",
       [](const Board& b, DoorOptions&) {
         const std::string dat = b.read("PCBOARD.DAT");
         std::size_t at = 0;
         // Each round moves at to just after the next line feed, so after 60 rounds the text
         // before it is exactly 60 whole lines. The file must have that many: a failed find gives
         // npos, and npos + 1 is 0, which would start again at the top.
         for (int n = 0; n < 60; ++n) at = dat.find('\n', at) + 1;
         b.write("PCBOARD.DAT", dat.substr(0, at));
       },
       "warning PCBOARD.DAT: C:\\PCB\\PCBOARD.DAT (", "it ends after line 60 of 119", 0},
      {"IndexHeaderTooLarge",
       [](const Board& b, DoorOptions&) {
         // The first two bytes are the count, low byte first: 0x60 + 0xEA * 256 = 96 + 59,904 =
         // 60,000. The rest of the index stays as it was, so only the count no longer fits.
         std::string index = b.read("FILES.IDX");
         index[0] = '\x60';
         index[1] = '\xEA';  // 60,000 names
         b.write("FILES.IDX", index);
       },
       "warning fast file index (configuration line 8): C:\\PCB\\FILES.IDX (",
       "the header counts 60000 names", 0},
      {"UserPastTheEndOfUsers",
       [](const Board& b, DoorOptions&) {
         std::string sys = b.read("PCBOARD.SYS");
         // The user number lies in bytes 23 and 24, low byte first, so 99 and 0 make user 99, more
         // than the sample USERS file holds.
         sys[23] = 99;
         sys[24] = 0;
         b.write("PCBOARD.SYS", sys);
       },
       "warning USERS (PCBOARD.DAT line 29): C:\\PCB\\USERS (",
       "PCBOARD.SYS names user 99, past its end", 0},
  };
}

TEST(BoardCheck, EachProblemGetsItsLineAndNothingChanges) {
  for (const Problem& p : problems()) {
    SCOPED_TRACE(p.name);
    // A new board for each problem, so that the damage of one does not show up in the next.
    Board board;
    ASSERT_TRUE(board.ok());
    DoorOptions o;
    // Must run before the snapshot: the damage is then part of the starting state, and a
    // difference afterwards can only come from the program's run.
    p.make(board, o);
    const auto before = snapshot(board.root());
    const Checked c = run_check(board, o);
    EXPECT_EQ(c.exit_code, p.exit_code) << c.report;
    const std::size_t at = c.report.find(p.line);
    // Stops the whole test, since the text cannot be cut out without a position; the remaining
    // problems are then not run. The EXPECT checks let the loop go on.
    ASSERT_NE(at, std::string::npos) << c.report;
    // Cut at the line end, so that says has to be on the same line as the prefix and not just
    // somewhere in the report. If no newline follows, the count is huge and substr stops at the
    // end of the text.
    const std::string line = c.report.substr(at, c.report.find('\n', at) - at);
    EXPECT_NE(line.find(p.says), std::string::npos) << line;
    EXPECT_EQ(snapshot(board.root()), before);
  }
}

// A log past the 4 GiB a DOS position can name, sparse so that it takes no disk.
TEST(BoardCheck, TransferLogPastFourGibShowsItsFullSize) {
  Board board;
  ASSERT_TRUE(board.ok());
  // 0x140000000 is 5 GiB, or 5,368,709,120 bytes. This test takes no snapshot, which would read
  // all of it into memory.
  fs::resize_file(board.node() + "/DOWNLOAD.TXT", 0x140000000ull);
  const Checked c = run_check(board, {});
  EXPECT_EQ(c.exit_code, 0) << c.report;
  const std::size_t at = c.report.find("ok      transfer log (PCBOARD.DAT line 46): ");
  ASSERT_NE(at, std::string::npos) << c.report;
  const std::string line = c.report.substr(at, c.report.find('\n', at) - at);
  // A size cut to 32 bits would show as 1,073,741,824, the part above 4 GiB.
  EXPECT_NE(line.find(": 5,368,709,120 bytes"), std::string::npos) << line;
}

}  // namespace
}  // namespace e2e
