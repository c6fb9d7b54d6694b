/*
 * Checks the search for the caller's socket at three levels: the choice on made-up lists, the
 * description of real descriptors, and open_line on real TCP pairs. The first level compares whole
 * reason texts, so a change of wording in choose_inherited or listed has to be made here too. The
 * last level searches the test process itself, so a connected TCP socket left open without
 * close-on-exec by one test would be found by the next; each test therefore closes what it made.
 */
#include "platform/host/line_inherited.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/line.h"
#include "platform/host/line_test_ends.h"

namespace host {
namespace {

using namespace line_test;

DescriptorFound connected(int fd, std::uint16_t port, std::string peer) {
  return {fd, "TCP local port " + std::to_string(port) + " peer " + peer, true, port, peer};
}

// connected_tcp is false here, so choose_inherited can list such an entry but never pick it.
DescriptorFound other(int fd, std::string what) {
  return {fd, std::move(what), false, 0, ""};
}

// Has to stand above kChoices: with() copies it while that table is being built, and objects in
// one source file are initialised in the order they are written.
const std::vector<DescriptorFound> kTtys = {other(0, "tty"), other(1, "tty"), other(2, "tty")};

std::vector<DescriptorFound> with(std::vector<DescriptorFound> more) {
  std::vector<DescriptorFound> all = kTtys;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// For a successful choice the reason is empty, because the test starts with an empty string and
// choose_inherited leaves it alone.
struct ChoiceCase {
  const char* name;
  std::vector<DescriptorFound> found;
  std::uint16_t port;
  int chosen;          // -1: none, and then
  const char* reason;  // the whole reason given
};

// The port column is 0 where no port was asked for. Two sockets on one port can be real:
// connections accepted by the same listener share its local port and differ only in their peer.
const ChoiceCase kChoices[] = {
    {"OneAmongOthers",
     with({other(3, "TCP listener on port 2323"), connected(5, 2323, "10.0.0.5:5123"),
           other(6, "unix socket")}),
     0, 5, ""},
    {"NoneOpen",
     {},
     0,
     -1,
     "no connected TCP socket among descriptors 0-1023 (found: nothing open)"},
    {"NoneAmongTerminalsAndPipes", with({other(5, "pipe")}), 0, -1,
     "no connected TCP socket among descriptors 0-1023 (found: 0 tty, 1 tty, 2 tty, 5 pipe)"},
    {"SeveralNeedAPort",
     with({connected(4, 2323, "10.0.0.5:5123"), connected(7, 2324, "[::1]:40000"),
           connected(9, 80, "10.0.0.9:80")}),
     0, -1,
     "3 connected TCP sockets (fd 4 local port 2323 peer 10.0.0.5:5123, fd 7 local port 2324 "
     "peer [::1]:40000, fd 9 local port 80 peer 10.0.0.9:80): name one with inherited:PORT"},
    {"ThePortPicksOne", with({connected(4, 2323, "10.0.0.5:5123"), connected(7, 2324, "[::1]:1")}),
     2324, 7, ""},
    {"NoneOnThatPort", with({connected(4, 2323, "10.0.0.5:5123")}), 23, -1,
     "no connected TCP socket on local port 23 among descriptors 0-1023 (found: 0 tty, 1 tty, "
     "2 tty, 4 TCP local port 2323 peer 10.0.0.5:5123)"},
    {"TwoOnOnePortNeedADescriptor",
     {connected(4, 2323, "10.0.0.5:5123"), connected(8, 2323, "10.0.0.6:6000")},
     2323,
     -1,
     "2 connected TCP sockets on local port 2323 (fd 4 local port 2323 peer 10.0.0.5:5123, fd 8 "
     "local port 2323 peer 10.0.0.6:6000): name one with fd:N"},
};

// GoogleTest finds this by argument type and shows the case's name instead of the raw bytes of the
// struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class ChooseInherited : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseInherited, TakesTheOnlyOneOrSaysWhatWasFound) {
  const ChoiceCase& c = GetParam();
  std::string reason;
  // The 1024 is the search's end, one past the last number looked at, which is why the reasons say
  // 0-1023.
  EXPECT_EQ(choose_inherited({1024, c.found}, c.port, reason), c.chosen);
  EXPECT_EQ(reason, c.reason);
}

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ChooseInherited, ::testing::ValuesIn(kChoices),
                         [](const auto& c) { return std::string(c.param.name); });

// 20 entries against a list limit of 16: descriptors 0 to 15 are written out and 4 are only
// counted. The end of 256 also shows that the range in the reason follows the search and is not
// fixed.
TEST(ChooseInherited, ALongListIsCut) {
  std::vector<DescriptorFound> found;
  for (int fd = 0; fd < 20; ++fd) found.push_back(other(fd, "file"));
  std::string reason;
  EXPECT_EQ(choose_inherited({256, found}, 0, reason), -1);
  EXPECT_NE(reason.find("descriptors 0-255 (found: 0 file, "), std::string::npos) << reason;
  EXPECT_NE(reason.find(", 15 file and 4 more)"), std::string::npos) << reason;
}

// What describe_descriptor makes of real descriptors, each made by the case and closed after.
struct KindCase {
  const char* name;
  std::function<int()> make;
  std::string what;  // the start of what it is said to be
};

// The write end can go at once: the end that is left is still a pipe to fstat.
int first_of_pipe() {
  int p[2];
  EXPECT_EQ(::pipe(p), 0);
  ::close(p[1]);
  return p[0];
}

// Closing the far end does not change the socket's domain, which is what the description goes by.
int first_of_socketpair() {
  int sv[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ::close(sv[1]);
  return sv[0];
}

const std::vector<KindCase>& kinds() {
  static const std::vector<KindCase> cases = {
      {"Pipe", first_of_pipe, "pipe"},
      {"UnixSocket", first_of_socketpair, "unix socket"},
      {"Device", [] { return ::open("/dev/null", O_RDWR); }, "device"},
      {"Terminal", [] { return ::posix_openpt(O_RDWR | O_NOCTTY); }, "tty"},
      {"Directory", [] { return ::open("/", O_RDONLY); }, "directory"},
      {"UdpSocket", [] { return ::socket(AF_INET, SOCK_DGRAM, 0); }, "UDP socket"},
      {"TcpNotConnected", [] { return ::socket(AF_INET6, SOCK_STREAM, 0); },
       "TCP socket, not connected"},
      {"TcpListener",
       [] {
         // The port is not known when the table is written, so it is dropped and the expected text
         // stops just before the number.
         std::uint16_t port = 0;
         return listening_socket(port);
       },
       "TCP listener on port "},
      {"Closed", [] { return 999; }, "not open"},
  };
  return cases;
}

// None of these kinds is a connected TCP socket, so the flag has to stay false for all of them,
// the listener and the unconnected socket included.
TEST(DescribeDescriptor, TellsWhatEachKindIs) {
  for (const KindCase& c : kinds()) {
    SCOPED_TRACE(c.name);
    const int fd = c.make();
    ASSERT_GE(fd, 0);
    const DescriptorFound d = describe_descriptor(fd);
    EXPECT_EQ(d.fd, fd);
    EXPECT_TRUE(d.what.starts_with(c.what)) << d.what;
    EXPECT_FALSE(d.connected_tcp);
    // 999 stands for a number that is not open, so there is nothing to close.
    if (fd != 999) ::close(fd);
  }
}

// The caller's port is picked by the system, so only the address part of the peer is compared with
// a fixed text.
TEST(DescribeDescriptor, ConnectedTcpHasItsPortAndPeer) {
  const TcpPair pair = tcp_pair();
  const DescriptorFound d = describe_descriptor(pair.door);
  EXPECT_TRUE(d.connected_tcp);
  EXPECT_EQ(d.local_port, pair.port);
  EXPECT_TRUE(d.peer.starts_with("127.0.0.1:")) << d.peer;
  EXPECT_EQ(descriptor_text(d), std::to_string(pair.door) + " TCP local port " +
                                    std::to_string(pair.port) + " peer " + d.peer);
  ::close(pair.caller);
  ::close(pair.door);
}

// The test's own listener and caller end are marked close-on-exec, as the door's own
// descriptors are: the search passes over them and finds the one door end.
TEST(OpenInherited, TakesTheOneSocketTheDoorWasStartedWith) {
  const TcpPair pair = tcp_pair();
  std::string error;
  auto line = open_line("inherited", error);
  ASSERT_NE(line, nullptr) << error;
  line->write(as_bytes("hello"));
  line->pump();
  EXPECT_EQ(drain(pair.caller, 5), "hello");
  // The other direction: what the caller types has to arrive through the same descriptor.
  ASSERT_EQ(::write(pair.caller, "key", 3), 3);
  EXPECT_EQ(take_all(*line, 3), "key");
  line.reset();
  EXPECT_EQ(::fcntl(pair.door, F_GETFD), -1);  // the door's descriptor went with the line
  ::close(pair.caller);
}

// The refused first attempt must leave both sockets open, or the second attempt with a port would
// have nothing to find.
TEST(OpenInherited, TwoNeedThePortThatPicksOne) {
  const TcpPair first = tcp_pair();
  const TcpPair second = tcp_pair();
  std::string error;
  EXPECT_EQ(open_line("inherited", error), nullptr);
  for (const TcpPair& p : {first, second}) {
    // Both candidates have to be named with number and port, since that is what a user needs to
    // pick one.
    EXPECT_NE(error.find("fd " + std::to_string(p.door) + " local port " + std::to_string(p.port) +
                         " peer 127.0.0.1:"),
              std::string::npos)
        << error;
  }
  EXPECT_TRUE(error.ends_with(": name one with inherited:PORT")) << error;
  auto line = open_line("inherited:" + std::to_string(second.port), error);
  ASSERT_NE(line, nullptr) << error;
  line->write(as_bytes("second"));
  line->flush(1000);
  EXPECT_EQ(drain(second.caller, 6), "second");
  // Bytes on the first pair would mean that the port had not decided the choice.
  EXPECT_TRUE(nothing_waiting(first.caller));
  line.reset();
  // second.door is left out because it was closed along with the line.
  for (const int fd : {first.caller, first.door, second.caller}) ::close(fd);
}

}  // namespace
}  // namespace host
