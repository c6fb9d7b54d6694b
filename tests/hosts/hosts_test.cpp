// One test per way a host starts the door and ends it, each with the README's launcher as it
// stands: the caller's bytes, the exit code, and the board's files afterwards.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "host_stand_in.h"

namespace hosts {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kCaller = 2;  // the sample board's caller: USERS record 2
constexpr std::string_view kMenuPrompt = "Your Command";

// The sample board with a folder for the launchers beside its node.
struct HostBoard {
  HostBoard() {
    fs::create_directories(bin());
    before = files_of(board);
  }
  std::string bin() const { return board.root() + "/bin"; }
  e2e::Board board;
  BoardFiles before;
};

// At the command prompt, read to its end.
bool at_menu(Caller& caller) {
  return caller.expect(kMenuPrompt) && caller.expect("? ");
}

// PCBOARD.SYS after a lost caller: bytes 9 to 127 blank, so the board counts the caller gone.
bool caller_counted_gone(const std::string& sys) {
  return sys.size() >= 128 && sys.substr(9, 119) == std::string(119, ' ');
}

void expect_whole(const HostBoard& b) {
  const std::vector<std::string> torn = torn_files(b.before, files_of(b.board), kCaller);
  EXPECT_TRUE(torn.empty()) << torn.front();
}

// The caller at the menu goes, by hanging up or with E; the host's child (the door or what runs
// it) ends with 0 within `within` and the board's files are whole, the caller counted gone only
// when he hung up.
void end_call(const HostBoard& b, Caller& caller, pid_t child, std::chrono::milliseconds within,
              bool hang_up) {
  if (hang_up) {
    caller.hang_up();
  } else {
    caller.send("E");
    EXPECT_TRUE(caller.wait_end(10s));
  }
  EXPECT_EQ(wait_child(child, within), 0);
  expect_whole(b);
  EXPECT_EQ(caller_counted_gone(b.board.read("PCBOARD.SYS")), hang_up);
}

// A listening TCP socket on the loopback; its port.
int listen_tcp(int& port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    return -1;
  }
  port = ntohs(a.sin_port);
  return s;
}

int connect_tcp(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// An accepted connection within the host's 20 seconds, or -1.
int accept_within(int listener, std::chrono::milliseconds within) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(within.count())) <= 0) return -1;
  return ::accept(listener, nullptr, nullptr);
}

// In a forked host: the environment its launchers run in.
void use_environment(const std::vector<std::string>& env) {
  ::clearenv();
  for (const std::string& v : env) ::putenv(::strdup(v.c_str()));
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int keep_fd = -1, int as_fd = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (keep_fd >= 0) ::dup2(keep_fd, as_fd);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != as_fd) ::close(fd);
    }
    exec_or_exit(argv, env);
  }
  return pid;
}

// PCBoard under DOSBox-X: the emulator accepts the caller on its serial port's socket, START
// runs the launcher through system() with every descriptor inherited, and after the door the
// board goes on with the caller on the same socket.
TEST(Hosts, DosboxXLeavesTheCallersSocketToTheBoard) {
  HostBoard b;
  ASSERT_TRUE(b.board.ok());
  const std::string sh = launcher("dosbox", b.bin());
  ASSERT_FALSE(sh.empty());
  int port = 0;
  const int listener = listen_tcp(port);
  ASSERT_GE(listener, 0);
  const int caller_fd = connect_tcp(port);
  ASSERT_GE(caller_fd, 0);
  const std::vector<std::string> env = launcher_environment(b.board);
  const pid_t emulator = ::fork();
  if (emulator == 0) {
    ::close(caller_fd);  // the caller's own end is not the emulator's
    const int line = ::accept(listener, nullptr, nullptr);  // the listener stays open too
    use_environment(env);
    const int rc = std::system(sh.c_str());
    constexpr std::string_view kBoard = "\r\nBACK AT THE BOARD\r\n";
    const bool told =
        ::write(line, kBoard.data(), kBoard.size()) == static_cast<ssize_t>(kBoard.size());
    ::_exit(!told ? 120 : WIFEXITED(rc) ? WEXITSTATUS(rc) : 121);
  }
  ::close(listener);
  Caller caller(caller_fd);
  ASSERT_TRUE(at_menu(caller)) << caller.seen();
  caller.send("E");
  EXPECT_TRUE(caller.expect("BACK AT THE BOARD", 10s)) << caller.seen();
  EXPECT_EQ(wait_child(emulator, 10s), 0);
  expect_whole(b);
  EXPECT_FALSE(caller_counted_gone(b.board.read("PCBOARD.SYS")));
}

// PCBoard under dosemu2: dosemu runs the launcher (its unix command) from its own terminal,
// which is the caller's; the caller's terminal hanging up ends the door.
TEST(Hosts, DosemuTakesTheCallerOnItsTerminalAndEndsOnItsHangUp) {
  for (const bool hang_up : {false, true}) {
    SCOPED_TRACE(hang_up ? "hang-up" : "exit");
    HostBoard b;
    ASSERT_TRUE(b.board.ok());
    const std::string sh = launcher("dosemu", b.bin());
    ASSERT_FALSE(sh.empty());
    int master = -1;
    const std::vector<std::string> env = launcher_environment(b.board);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t dosemu = ::forkpty(&master, nullptr, nullptr, &size);
    if (dosemu == 0) {
      // dosemu keeps its terminal through the hang-up and waits for the program it runs.
      ::signal(SIGHUP, SIG_IGN);
      use_environment(env);
      const int rc = std::system(sh.c_str());
      ::_exit(WIFEXITED(rc) ? WEXITSTATUS(rc) : 121);
    }
    ASSERT_GT(dosemu, 0);
    Caller caller(master);
    ASSERT_TRUE(at_menu(caller)) << caller.seen();
    end_call(b, caller, dosemu, 10s, hang_up);
  }
}

// A native host with a stdio door: the caller on a pty; when the caller goes the host sends
// SIGHUP, then SIGTERM 5 s later and SIGKILL 5 s after that. The door ends on the SIGHUP.
TEST(Hosts, NativeStdioEndsOnTheHostsHangUp) {
  HostBoard b;
  ASSERT_TRUE(b.board.ok());
  const std::string sh = launcher("stdio", b.bin());
  ASSERT_FALSE(sh.empty());
  int master = -1;
  const pid_t door = spawn_on_pty({sh}, launcher_environment(b.board), master);
  ASSERT_GT(door, 0);
  Caller caller(master);
  ASSERT_TRUE(at_menu(caller)) << caller.seen();
  ::kill(door, SIGHUP);
  int code = wait_child(door, 5s);
  EXPECT_EQ(code, 0) << "the door outlived the SIGHUP";
  if (code < 0) {
    ::kill(door, SIGTERM);
    code = wait_child(door, 5s);
    if (code < 0) ::kill(door, SIGKILL);
    wait_child(door, 5s);
  }
  expect_whole(b);
  EXPECT_TRUE(caller_counted_gone(b.board.read("PCBOARD.SYS")));
}

TEST(Hosts, NativeStdioServesTheCallerToTheEnd) {
  HostBoard b;
  ASSERT_TRUE(b.board.ok());
  int master = -1;
  const pid_t door =
      spawn_on_pty({launcher("stdio", b.bin())}, launcher_environment(b.board), master);
  ASSERT_GT(door, 0);
  Caller caller(master);
  ASSERT_TRUE(at_menu(caller)) << caller.seen();
  caller.send("P");
  ASSERT_TRUE(caller.expect("to quit (")) << caller.seen();
  caller.send("dsz0131\r");
  ASSERT_TRUE(caller.expect("Number of hits: 19")) << caller.seen();
  ASSERT_TRUE(at_menu(caller)) << caller.seen();
  caller.send("Q");
  ASSERT_TRUE(caller.expect("[Y/N]: ")) << caller.seen();
  caller.send("N\r");
  ASSERT_TRUE(at_menu(caller)) << caller.seen();
  caller.send("E");
  EXPECT_TRUE(caller.wait_end(20s));
  EXPECT_EQ(wait_child(door, 10s), 0);
  expect_whole(b);
  EXPECT_FALSE(caller_counted_gone(b.board.read("PCBOARD.SYS")));
}

// A strict native host: SIGTERM, then SIGKILL 250 ms later; the logoff work is done by then.
TEST(Hosts, StrictHostsQuarterSecondIsEnoughForTheLogoffWork) {
  HostBoard b;
  ASSERT_TRUE(b.board.ok());
  int master = -1;
  const pid_t door =
      spawn_on_pty({launcher("stdio", b.bin())}, launcher_environment(b.board), master);
  ASSERT_GT(door, 0);
  Caller caller(master);
  ASSERT_TRUE(at_menu(caller)) << caller.seen();
  ::kill(door, SIGTERM);
  std::this_thread::sleep_for(250ms);
  ::kill(door, SIGKILL);
  EXPECT_EQ(wait_child(door, 5s), 0) << "the door did not finish within 250 ms";
  expect_whole(b);
  EXPECT_TRUE(caller_counted_gone(b.board.read("PCBOARD.SYS")));
}

// A native socket door: the socket by descriptor number; the host ends it only by closing it.
TEST(Hosts, NativeSocketDoorEndsAtTheEndOfTheSocket) {
  for (const bool hang_up : {false, true}) {
    SCOPED_TRACE(hang_up ? "EOF" : "exit");
    HostBoard b;
    ASSERT_TRUE(b.board.ok());
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const pid_t door =
        spawn({launcher("socket", b.bin()), "5"}, launcher_environment(b.board), pair[1], 5);
    ASSERT_GT(door, 0);
    ::close(pair[1]);
    Caller caller(pair[0]);
    ASSERT_TRUE(at_menu(caller)) << caller.seen();
    end_call(b, caller, door, 20s, hang_up);
  }
}

// A listening native host: it listens, starts the launcher with its address and waits 20 s for
// the door to connect; when the caller is gone it kills the door at once. Killed at any moment,
// the door leaves the board's files whole.
TEST(Hosts, ListeningHostKillsAtOnceAndTheFilesStayWhole) {
  std::mt19937 random(20261226);
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    HostBoard b;
    ASSERT_TRUE(b.board.ok());
    int port = 0;
    const int listener = listen_tcp(port);
    ASSERT_GE(listener, 0);
    const pid_t door = spawn({launcher("connect", b.bin()), "127.0.0.1:" + std::to_string(port)},
                             launcher_environment(b.board));
    ASSERT_GT(door, 0);
    const int line = accept_within(listener, 20s);
    ::close(listener);
    ASSERT_GE(line, 0) << "the door did not connect";
    Caller caller(line);
    ASSERT_TRUE(at_menu(caller)) << caller.seen();
    if (run == 0) {
      caller.send("E");
      EXPECT_TRUE(caller.wait_end(10s));
      EXPECT_EQ(wait_child(door, 10s), 0);
    } else {
      caller.hang_up();
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
      ::kill(door, SIGKILL);
      wait_child(door, 5s);
    }
    expect_whole(b);
  }
}

}  // namespace
}  // namespace hosts
