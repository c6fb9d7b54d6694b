#include "platform/host/line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host/line_fd.h"
#include "platform/host/line_spec.h"
#include "platform/host/telnet.h"

namespace host {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Reads what the far end has been sent, waiting a little for it.
std::string drain(int fd, std::size_t want) {
  std::string got;
  for (int tries = 0; tries < 200 && got.size() < want; ++tries) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string take_all(LineDevice& line, std::size_t want) {
  std::string got;
  for (int tries = 0; tries < 200 && got.size() < want; ++tries) {
    line.pump();
    std::uint8_t buf[256];
    const std::size_t n = line.read(buf);
    got.append(reinterpret_cast<char*>(buf), n);
    if (n == 0) {
      pollfd p{line.wait_fd(), POLLIN, 0};
      ::poll(&p, 1, 10);
    }
  }
  return got;
}

class SocketLineTest : public ::testing::Test {
 protected:
  SocketLineTest() {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    far_ = sv[1];
    line_ = std::make_unique<FdLine>(sv[0], sv[0], FdLine::Kind::socket, true);
  }
  ~SocketLineTest() override {
    line_.reset();
    ::close(far_);
  }
  int far_;
  std::unique_ptr<FdLine> line_;
};

TEST_F(SocketLineTest, BytesPassBothWays) {
  EXPECT_EQ(line_->write(as_bytes("to caller")), 9u);
  line_->pump();
  EXPECT_EQ(drain(far_, 9), "to caller");
  ASSERT_EQ(::write(far_, "from caller", 11), 11);
  EXPECT_EQ(take_all(*line_, 11), "from caller");
  EXPECT_TRUE(line_->carrier());
  EXPECT_TRUE(line_->cts());
  EXPECT_TRUE(line_->dsr());
  EXPECT_GE(line_->wait_fd(), 0);
}

TEST_F(SocketLineTest, TheCallerClosingIsALostCarrier) {
  ::shutdown(far_, SHUT_WR);
  take_all(*line_, 1);
  EXPECT_FALSE(line_->carrier());
  EXPECT_FALSE(line_->dsr());
  EXPECT_EQ(line_->wait_fd(), -1);                // nothing left to wait for
  EXPECT_EQ(line_->write(as_bytes("lost")), 4u);  // taken and dropped
}

TEST_F(SocketLineTest, AWriteToAClosedConnectionIsALostCarrier) {
  ::close(far_);
  far_ = ::open("/dev/null", O_RDONLY);
  line_->write(as_bytes("x"));
  for (int i = 0; i < 3 && line_->carrier(); ++i) {
    line_->write(as_bytes("more"));
    line_->pump();
  }
  EXPECT_FALSE(line_->carrier());
}

TEST_F(SocketLineTest, LoweringDtrSendsWhatWaitsThenHangsUp) {
  line_->write(as_bytes("bye"));
  line_->set_dtr(false);
  EXPECT_FALSE(line_->carrier());
  EXPECT_EQ(drain(far_, 100), "bye");  // then end of file
  line_->set_dtr(true);
  EXPECT_FALSE(line_->carrier());
}

TEST_F(SocketLineTest, AFullHostTakesFewerBytes) {
  int small = 4096;
  ::setsockopt(line_->wait_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::string block(1024, 'x');
  std::size_t taken = 0;
  for (int i = 0; i < 4096; ++i) {
    const std::size_t n = line_->write(as_bytes(block));
    taken += n;
    if (n < block.size()) break;
    line_->pump();
  }
  EXPECT_LT(taken, 4096u * 1024u);
  EXPECT_TRUE(line_->carrier());
  EXPECT_EQ(line_->write(as_bytes(block)), 0u);
}

TEST(TelnetLineTest, GreetsEscapesAndFilters) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  TelnetLine line(std::make_unique<FdLine>(sv[0], sv[0], FdLine::Kind::socket, true));
  line.write(as_bytes("a\xFF"));
  line.pump();
  const std::vector<std::uint8_t> hello = TelnetFilter::greeting();
  const std::string greeting(hello.begin(), hello.end());
  EXPECT_EQ(drain(sv[1], greeting.size() + 3), greeting + "a\xFF\xFF");
  const std::string caller = "\xFF\xFD\x18hi\r\n";  // DO TERMINAL-TYPE, then a line
  ASSERT_EQ(::write(sv[1], caller.data(), caller.size()), static_cast<ssize_t>(caller.size()));
  EXPECT_EQ(take_all(line, 3), "hi\r");
  line.pump();
  EXPECT_EQ(drain(sv[1], 3), "\xFF\xFC\x18");  // WONT TERMINAL-TYPE
  ::close(sv[1]);
}

struct BadSpec {
  const char* value;
  const char* error_part;
};

class OpenLineErrors : public ::testing::TestWithParam<BadSpec> {};

TEST_P(OpenLineErrors, SayWhatIsWrong) {
  std::string error;
  EXPECT_EQ(open_line(GetParam().value, error), nullptr);
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenLineErrors,
    ::testing::Values(BadSpec{"modem", "unknown line"}, BadSpec{"fd:x", "descriptor number"},
                      BadSpec{"fd:987", "not open"}, BadSpec{"stdio,fast", "unknown line option"},
                      BadSpec{"stdio,irq=9", "unknown line option"},
                      BadSpec{"tcp:nohost", "HOST:PORT"}, BadSpec{"/dev/null", "not a terminal"},
                      BadSpec{"/no/such/tty", "/no/such/tty"}));

TEST(ParseLineSpec, EveryKindAndOption) {
  struct Case {
    const char* value;
    LineKind kind;
    int fd;
    const char* node;
    const char* service;
    const char* path;
    bool telnet;
    std::uint16_t base;
    std::uint8_t irq;
  };
  const Case cases[] = {
      {"stdio", LineKind::stdio, -1, "", "", "", false, 0, 0},
      {"fd:0x10,telnet", LineKind::fd, 16, "", "", "", true, 0, 0},
      {"tcp:[::1]:2323,irq=7", LineKind::tcp, -1, "::1", "2323", "", false, 0, 7},
      {"listen::23,base=760", LineKind::listen, -1, "", "23", "", false, 760, 0},
      {"tcp:bbs.example:telnet", LineKind::tcp, -1, "bbs.example", "telnet", "", false, 0, 0},
      {"/dev/ttyS1,base=0x2F8,irq=3,telnet", LineKind::device, -1, "", "", "/dev/ttyS1", true,
       0x2F8, 3},
  };
  for (const Case& c : cases) {
    LineSpec spec;
    std::string error;
    ASSERT_TRUE(parse_line_spec(c.value, spec, error)) << c.value << ": " << error;
    EXPECT_EQ(spec.kind, c.kind) << c.value;
    EXPECT_EQ(spec.fd, c.fd) << c.value;
    EXPECT_EQ(spec.node, c.node) << c.value;
    EXPECT_EQ(spec.service, c.service) << c.value;
    EXPECT_EQ(spec.path, c.path) << c.value;
    EXPECT_EQ(spec.telnet, c.telnet) << c.value;
    EXPECT_EQ(spec.wiring.base, c.base) << c.value;
    EXPECT_EQ(spec.wiring.irq, c.irq) << c.value;
  }
  // A wrong option is named even when the line is wrong too.
  LineSpec spec;
  std::string error;
  EXPECT_FALSE(parse_line_spec("modem,irq=0", spec, error));
  EXPECT_NE(error.find("unknown line option \"irq=0\""), std::string::npos) << error;
}

TEST(OpenLine, InheritedSocketWithOptions) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::string error;
  auto line = open_line("fd:" + std::to_string(sv[0]) + ",base=0x2A0,irq=3,telnet", error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_EQ(line->wiring.base, 0x2A0);
  EXPECT_EQ(line->wiring.irq, 3);
  EXPECT_NE(dynamic_cast<TelnetLine*>(line.get()), nullptr);
  line->pump();
  EXPECT_EQ(drain(sv[1], TelnetFilter::greeting().size()).size(), TelnetFilter::greeting().size());
  ::close(sv[1]);
}

int listening_socket(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  EXPECT_EQ(::listen(fd, 1), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

TEST(OpenLine, TcpConnects) {
  std::uint16_t port = 0;
  const int listener = listening_socket(port);
  std::string error;
  auto line = open_line("tcp:127.0.0.1:" + std::to_string(port), error);
  ASSERT_NE(line, nullptr) << error;
  const int peer = ::accept(listener, nullptr, nullptr);
  line->write(as_bytes("ok"));
  line->pump();
  EXPECT_EQ(drain(peer, 2), "ok");
  ::close(peer);
  ::close(listener);
}

TEST(OpenLine, ListenServesOneCaller) {
  // Find a free port, then let a caller dial it while open_line waits.
  std::uint16_t port = 0;
  ::close(listening_socket(port));
  std::thread caller([port] {
    for (int tries = 0; tries < 500; ++tries) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(port);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        (void)!::write(fd, "ring", 4);
        ::close(fd);
        return;
      }
      ::close(fd);
      ::usleep(10000);
    }
  });
  std::string error;
  auto line = open_line("listen:127.0.0.1:" + std::to_string(port), error);
  caller.join();
  ASSERT_NE(line, nullptr) << error;
  EXPECT_EQ(take_all(*line, 4), "ring");
}

TEST(OpenLine, TtyIsRawWithHupclClearedAndPutBack) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string path = ::ptsname(master);
  termios before{};
  {
    const int keep = ::open(path.c_str(), O_RDWR | O_NOCTTY);  // holds the settings to compare
    ::tcgetattr(keep, &before);
    before.c_cflag |= HUPCL;
    ::tcsetattr(keep, TCSANOW, &before);
    std::string error;
    auto line = open_line(path, error);
    ASSERT_NE(line, nullptr) << error;
    termios now{};
    ::tcgetattr(keep, &now);
    EXPECT_EQ(now.c_lflag & ICANON, 0u);
    EXPECT_EQ(now.c_lflag & ECHO, 0u);
    EXPECT_EQ(now.c_cflag & HUPCL, 0u);
    EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&before));
    EXPECT_TRUE(line->carrier());  // a pseudo-terminal has no modem lines to say otherwise
    line->write(as_bytes("\r\n"));
    line->pump();
    EXPECT_EQ(drain(master, 2), "\r\n");  // no output processing
    ASSERT_EQ(::write(master, "\x03q", 2), 2);
    EXPECT_EQ(take_all(*line, 2), "\x03q");  // Ctrl-C is a byte, not a signal
    line.reset();
    ::tcgetattr(keep, &now);
    EXPECT_NE(now.c_lflag & ICANON, 0u);
    EXPECT_NE(now.c_cflag & HUPCL, 0u);
    ::close(keep);
  }
  ::close(master);
}

TEST(LineSignals, HangupSignalDropsEveryCarrier) {
  EXPECT_EXIT(
      {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::_Exit(2);
        FdLine line(sv[0], sv[0], FdLine::Kind::socket, true);
        install_line_signals();
        if (!line.carrier() || hangup_signalled()) std::_Exit(3);
        std::raise(SIGPIPE);  // ignored
        std::raise(SIGHUP);
        std::_Exit(!line.carrier() && hangup_signalled() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        install_line_signals();
        std::raise(SIGTERM);
        if (!hangup_signalled()) std::_Exit(4);
        // A door still waiting for its caller is ended too.
        std::string error;
        auto line = open_line("listen:127.0.0.1:0", error);
        std::_Exit(line == nullptr && error.find("ended by the host") != std::string::npos ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace host
