// A line the door was handed goes back to the board as it came: after a normal end the board's
// own copy of the descriptor has its status flags and terminal modes as before, the caller has
// not been hung up on, and the board's next bytes reach the caller. Only a hang-up the door
// decides ends the connection.
#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/line.h"
#include "platform/host/line_test_ends.h"
#include "platform/host/telnet.h"

namespace host {
namespace {

using namespace line_test;

// The descriptors of one handed-over line. The door is given the originals (left open across
// exec); the board keeps copies of them marked close-on-exec, as a board's copies are not in the
// door's process.
struct Ends {
  std::string value;  // TALLYSCOPE_COMn
  int board_in = -1;
  int board_out = -1;
  int caller_in = -1;   // what the caller receives
  int caller_out = -1;  // what the caller types into
  bool tty = false;
  bool telnet = false;
  std::string board_gets_to_caller = "board goes on\n";  // what the board's write arrives as
  std::vector<int> held;                                 // closed by the test at the end
};

int board_copy(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

Ends on_socketpair() {
  int sv[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Ends e;
  e.value = "fd:" + std::to_string(sv[0]);
  e.board_in = e.board_out = board_copy(sv[0]);
  e.caller_in = e.caller_out = sv[1];
  e.held = {e.board_in, sv[1]};
  return e;
}

Ends on_tcp(bool inherited, bool telnet) {
  const TcpPair pair = tcp_pair();
  Ends e;
  e.value =
      inherited ? "inherited:" + std::to_string(pair.port) : "fd:" + std::to_string(pair.door);
  if (telnet) e.value += ",telnet";
  e.telnet = telnet;
  e.board_in = e.board_out = board_copy(pair.door);
  e.caller_in = e.caller_out = pair.caller;
  e.held = {e.board_in, pair.caller};
  return e;
}

Ends on_pty() {
  const Pty pty = open_pty();
  const int terminal = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  Ends e;
  e.value = "fd:" + std::to_string(terminal);
  e.tty = true;
  e.board_in = e.board_out = board_copy(terminal);
  e.caller_in = e.caller_out = pty.master;
  e.board_gets_to_caller = "board goes on\r\n";  // the board's own output processing is back
  e.held = {e.board_in, pty.master};
  return e;
}

Ends on_pipes() {
  int to_door[2];
  int from_door[2];
  EXPECT_EQ(::pipe(to_door), 0);
  EXPECT_EQ(::pipe(from_door), 0);
  Ends e;
  e.value = "fd:" + std::to_string(to_door[0]) + ":" + std::to_string(from_door[1]);
  e.board_in = board_copy(to_door[0]);
  e.board_out = board_copy(from_door[1]);
  e.caller_in = from_door[0];
  e.caller_out = to_door[1];
  e.held = {e.board_in, e.board_out, from_door[0], to_door[1]};
  return e;
}

struct HandoverCase {
  const char* name;
  std::function<Ends()> make;
  bool nonblocking;  // the board's descriptors are non-blocking before the door starts
};

const std::vector<HandoverCase>& handovers() {
  static const std::vector<HandoverCase> cases = {
      {"SocketpairByNumber", on_socketpair, false},
      {"TcpByNumber", [] { return on_tcp(false, false); }, true},
      {"TcpInheritedWithTelnet", [] { return on_tcp(true, true); }, false},
      {"TcpInheritedNonBlocking", [] { return on_tcp(true, false); }, true},
      {"PseudoTerminalByNumber", on_pty, false},
      {"PseudoTerminalNonBlocking", on_pty, true},
      {"PipePair", on_pipes, true},
  };
  return cases;
}

void expect_same_modes(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(a.c_cc[i], b.c_cc[i]) << "c_cc " << i;
  EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
}

// A session on the line: the door's greeting and a line out, a key in.
void run_session(LineDevice& line, const Ends& e) {
  const std::size_t greeting = e.telnet ? TelnetFilter::greeting().size() : 0;
  line.write(as_bytes("door\r\n"));
  line.pump();
  EXPECT_EQ(drain(e.caller_in, greeting + 6).substr(greeting), "door\r\n");
  ASSERT_EQ(::write(e.caller_out, "key", 3), 3);
  EXPECT_EQ(take_all(line, 3), "key");
}

void PrintTo(const HandoverCase& c, std::ostream* os) {
  *os << c.name;
}

class Handover : public ::testing::TestWithParam<HandoverCase> {
 protected:
  // A write to a line a fault has closed fails the test instead of ending it.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_P(Handover, ANormalEndLeavesTheLineToTheBoard) {
  const Ends e = GetParam().make();
  if (GetParam().nonblocking) {
    for (const int fd : {e.board_in, e.board_out}) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }
  const int in_flags = ::fcntl(e.board_in, F_GETFL);
  const int out_flags = ::fcntl(e.board_out, F_GETFL);
  termios before{};
  if (e.tty) {
    ASSERT_EQ(::tcgetattr(e.board_in, &before), 0);
  }
  {
    std::string error;
    auto line = open_line(e.value, error);
    ASSERT_NE(line, nullptr) << error;
    if (e.tty) {
      termios during{};
      ::tcgetattr(e.board_in, &during);
      EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);  // raw for the door's session
    }
    run_session(*line, e);
  }  // the door ends normally

  EXPECT_EQ(::fcntl(e.board_in, F_GETFL), in_flags);
  EXPECT_EQ(::fcntl(e.board_out, F_GETFL), out_flags);
  if (e.tty) {
    termios after{};
    ASSERT_EQ(::tcgetattr(e.board_in, &after), 0);
    expect_same_modes(after, before);
  }
  EXPECT_TRUE(nothing_waiting(e.caller_in));  // no hang-up, and nothing left to answer
  const std::string line = "board goes on\n";
  ASSERT_EQ(::write(e.board_out, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  EXPECT_EQ(drain(e.caller_in, e.board_gets_to_caller.size()), e.board_gets_to_caller);
  ASSERT_EQ(::write(e.caller_out, "next\n", 5), 5);
  EXPECT_EQ(drain(e.board_in, 5), "next\n");
  for (const int fd : e.held) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Handover, ::testing::ValuesIn(handovers()),
                         [](const auto& c) { return std::string(c.param.name); });

// Lowering DTR (the door's own hang-up: time limit, keyboard time-out, the sysop's key) ends
// the connection even though the board still holds its copy of the socket.
TEST(Handover, TheDoorsHangUpEndsTheConnection) {
  for (const auto& [name, make] :
       {std::pair{"socketpair", std::function<Ends()>(on_socketpair)},
        std::pair{"tcp", std::function<Ends()>([] { return on_tcp(true, true); })}}) {
    SCOPED_TRACE(name);
    const Ends e = make();
    std::string error;
    auto line = open_line(e.value, error);
    ASSERT_NE(line, nullptr) << error;
    run_session(*line, e);
    line->write(as_bytes("bye"));
    line->set_dtr(false);
    EXPECT_FALSE(line->carrier());
    EXPECT_EQ(drain(e.caller_in, 100), "bye");  // and then the end of the connection
    char c = 0;
    EXPECT_EQ(::read(e.caller_in, &c, 1), 0);
    line.reset();
    for (const int fd : e.held) ::close(fd);
  }
}

}  // namespace
}  // namespace host
