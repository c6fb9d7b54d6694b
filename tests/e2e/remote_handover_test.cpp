// Callers handed over as hosts hand them: the TCP socket of an emulator's serial port, inherited
// by descriptor without its number being named, and a Unix socket the host listens on. After a
// normal end the board goes on with the caller on the same connection.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

// Where the door finds the caller's socket: not 3, so that only the search can find it.
constexpr int kDoorsDescriptor = 7;

// A connection on loopback as an emulator holds it: the caller's end, and the board's end the
// door inherits (the board keeps its own copy).
struct Connection {
  int caller = -1;
  int board = -1;
  int port = 0;
};

Connection connect_on_loopback() {
  Connection c;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(listener);
    return c;
  }
  c.port = ntohs(a.sin_port);
  c.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(c.caller, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    c.board = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  close(listener);
  return c;
}

// What the board reads from its end of the caller's connection, waiting a little for it.
std::string board_reads(int fd, std::size_t want) {
  std::string got;
  for (int tries = 0; tries < 500 && got.size() < want; ++tries) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

struct InheritedCase {
  const char* name;
  const char* line;  // ":PORT" is put in for "{port}"
  bool board_nonblocking;
};

void PrintTo(const InheritedCase& c, std::ostream* os) {
  *os << c.name;
}

class InheritedLine : public testing::TestWithParam<InheritedCase> {};

TEST_P(InheritedLine, TheBoardGoesOnWithTheCallerAfterTheDoor) {
  Board board;
  ASSERT_TRUE(board.ok());
  const Connection c = connect_on_loopback();
  ASSERT_GE(c.board, 0);
  if (GetParam().board_nonblocking) fcntl(c.board, F_SETFL, fcntl(c.board, F_GETFL) | O_NONBLOCK);
  const int flags = fcntl(c.board, F_GETFL);
  std::string line = GetParam().line;
  if (const std::size_t at = line.find("{port}"); at != std::string::npos) {
    line.replace(at, 6, std::to_string(c.port));
  }
  DoorOptions o;
  o.line = line;
  o.inherit = {{c.board, kDoorsDescriptor}};
  Door door(board, o);
  door.take_caller(c.caller);
  ASSERT_TRUE(at_prompt(door)) << door.plain() << door.errors();
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  EXPECT_EQ(door.errors(), "");

  EXPECT_EQ(fcntl(c.board, F_GETFL), flags);  // the description the door shared
  const std::string next = "PCBoard goes on\r\n";
  ASSERT_EQ(send(c.board, next.data(), next.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(next.size()));
  EXPECT_TRUE(door.expect("PCBoard goes on")) << door.plain();
  door.send("x");
  EXPECT_EQ(board_reads(c.board, 1), "x");
  close(c.board);
}

const InheritedCase kInherited[] = {
    {"OnlySocket", "inherited", false},
    {"ByLocalPortWithTelnet", "inherited:{port},telnet", true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, InheritedLine, testing::ValuesIn(kInherited),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(InheritedLine, TheCheckFindsTheSocket) {
  Board board;
  ASSERT_TRUE(board.ok());
  const Connection c = connect_on_loopback();
  ASSERT_GE(c.board, 0);
  DoorOptions o;
  o.local = true;  // the report on standard output
  o.default_args = false;
  o.args = {"--check", "C:\\PCB\\TALLY.CNF", "C:\\PCB"};
  o.env.emplace_back("TALLYSCOPE_COM1", "inherited");
  o.inherit = {{c.board, kDoorsDescriptor}};
  Door door(board, o);
  EXPECT_EQ(door.wait_exit(), 0) << door.raw();
  EXPECT_NE(door.raw().find("ok      serial port (PCBOARD.DAT line 52): COM1 is wired to "
                            "inherited: the connected TCP socket the door is started with (now: " +
                            std::to_string(kDoorsDescriptor) + " TCP local port " +
                            std::to_string(c.port) + " peer 127.0.0.1:"),
            std::string::npos)
      << door.raw();
  close(c.caller);
  close(c.board);
}

// The host listens on a Unix socket and the door connects to it.
TEST(UnixLine, ASessionOnTheHostsSocket) {
  Board board;
  ASSERT_TRUE(board.ok());
  const std::string path = board.root() + "/node1.sock";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  DoorOptions o;
  o.line = "unix:" + path;
  Door door(board, o);
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, static_cast<int>(kSessionBound.count()) * 1000), 1) << door.errors();
  door.take_caller(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(at_prompt(door)) << door.plain() << door.errors();
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  close(listener);
}

}  // namespace
}  // namespace e2e
