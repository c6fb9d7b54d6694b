#include "platform/host/line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host/line_fd.h"
#include "platform/host/line_test_ends.h"
#include "platform/host/telnet.h"

namespace host {
namespace {

using namespace line_test;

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
  // Writes block after block, pumping between, until the line takes less than a whole one (or
  // 4 MiB went); the bytes it took.
  std::size_t write_until_short(const std::string& block) {
    std::size_t taken = 0;
    for (int i = 0; i < 4096; ++i) {
      const std::size_t n = line_->write(as_bytes(block));
      taken += n;
      if (n < block.size()) break;
      line_->pump();
    }
    return taken;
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
  const std::size_t taken = write_until_short(block);
  EXPECT_LT(taken, 4096u * 1024u);
  EXPECT_TRUE(line_->carrier());
  EXPECT_EQ(line_->write(as_bytes(block)), 0u);
}

// A caller who takes nothing (Ctrl-S, or a line that has stopped): beyond what the kernel holds,
// the line queues no more than it saw the host take lately, with a small floor, and says that its
// output backs up until the caller has taken it all.
TEST_F(SocketLineTest, AStoppedCallerLeavesLittleQueued) {
  const std::string block(1024, 'x');
  const std::size_t taken = write_until_short(block);
  EXPECT_TRUE(line_->output_backed_up());
  std::size_t in_kernel = 0;
  char buf[4096];
  for (ssize_t n = 0; (n = ::recv(far_, buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
    in_kernel += static_cast<std::size_t>(n);
  }
  ASSERT_GT(in_kernel, 0u);
  EXPECT_LE(taken - in_kernel, std::max(FdLine::kOutputFloor, in_kernel));
  line_->flush(0);
  while (line_->output_waiting()) {
    while (::recv(far_, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
    line_->flush(0);
  }
  while (::recv(far_, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
  line_->pump();
  EXPECT_FALSE(line_->output_backed_up());
}

// A sender that waits while the output backs up (a scan's progress), to a caller on TCP who
// takes 64 bytes every 5 ms, about 115,200 bit/s, with a small receive buffer, as over a slow
// link: what stands queued on the door's side is about what the line carries in a window, not a
// fixed buffer's worth the caller would still have to wait out.
TEST(SlowTcpCaller, HasAboutAWindowQueuedOnTheDoorsSide) {
  using Clock = std::chrono::steady_clock;
  const TcpPair pair = tcp_pair();
  const int small = 4096;
  ASSERT_EQ(::setsockopt(pair.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  FdLine line(pair.door, pair.door, FdLine::Kind::socket, true);
  const std::string step = "\b\x1b[K";
  std::size_t written = 0, taken = 0, most_queued = 0;
  const auto start = Clock::now();
  auto next_take = start;
  while (Clock::now() - start < std::chrono::milliseconds(500)) {
    if (!line.output_backed_up()) written += line.write(as_bytes(step));
    line.pump();
    if (Clock::now() >= next_take) {
      char buf[64];
      const ssize_t n = ::recv(pair.caller, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) taken += static_cast<std::size_t>(n);
      next_take += std::chrono::milliseconds(5);
    }
    int at_caller = 0;  // arrived, not yet taken: the caller's buffer, not the door's queue
    ASSERT_EQ(::ioctl(pair.caller, FIONREAD, &at_caller), 0);
    if (Clock::now() - start > std::chrono::milliseconds(150)) {
      most_queued = std::max(most_queued, written - taken - static_cast<std::size_t>(at_caller));
    }
  }
  EXPECT_GT(taken, 2000u);  // the caller was kept busy
  EXPECT_LE(most_queued, 2048u) << "written " << written << " taken " << taken;
  ::close(pair.caller);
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

struct BadValue {
  std::string value;
  const char* error_part;
};

class OpenLineErrors : public ::testing::TestWithParam<BadValue> {};

TEST_P(OpenLineErrors, SayWhatIsWrong) {
  std::string error;
  EXPECT_EQ(open_line(GetParam().value, error), nullptr);
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenLineErrors,
    ::testing::Values(
        BadValue{"modem", "unknown line"}, BadValue{"inheritedx", "unknown line"},
        BadValue{"fd:x", "descriptor number"}, BadValue{"fd:987", "not open"},
        BadValue{"fd:3:x", "two for input and output"}, BadValue{"fd:0:987", "fd:987 is not open"},
        BadValue{"stdio,fast", "unknown line option"},
        BadValue{"stdio,irq=9", "unknown line option"}, BadValue{"tcp:nohost", "HOST:PORT"},
        BadValue{"listen:nohost", "HOST:PORT"}, BadValue{"unix:", "PATH"},
        BadValue{"unix:/no/such/socket", "unix:/no/such/socket: No such"},
        BadValue{"unix:/" + std::string(120, 'x'), "longer than 107 bytes"},
        BadValue{"inherited:x", "local PORT"}, BadValue{"inherited:0", "local PORT"},
        BadValue{"inherited:65536", "local PORT"},
        BadValue{"inherited:1", "no connected TCP socket on local port 1 among descriptors 0-"},
        BadValue{"/dev/null", "not a terminal"}, BadValue{"/no/such/tty", "/no/such/tty"}));

// One end of a pipe carries bytes one way only: named alone it is refused at the start, with
// the form that takes both.
TEST(OpenLine, APipeEndAloneIsRefused) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  for (const auto& [fd, says] :
       {std::pair{p[0], "is open for reading only"}, std::pair{p[1], "is open for writing only"}}) {
    std::string error;
    EXPECT_EQ(open_line("fd:" + std::to_string(fd), error), nullptr);
    EXPECT_NE(error.find(says), std::string::npos) << error;
    EXPECT_NE(error.find("fd:IN:OUT"), std::string::npos) << error;
    EXPECT_GE(::fcntl(fd, F_GETFD), 0);  // still the test's
  }
  ::close(p[0]);
  ::close(p[1]);
}

TEST(OpenLine, PipePairCarriesBothWaysUntilTheEndOfInput) {
  int to_door[2];
  int from_door[2];
  ASSERT_EQ(::pipe(to_door), 0);
  ASSERT_EQ(::pipe(from_door), 0);
  std::string error;
  auto line =
      open_line("fd:" + std::to_string(to_door[0]) + ":" + std::to_string(from_door[1]), error);
  ASSERT_NE(line, nullptr) << error;
  line->write(as_bytes("out"));
  line->pump();
  EXPECT_EQ(drain(from_door[0], 3), "out");
  ASSERT_EQ(::write(to_door[1], "in", 2), 2);
  EXPECT_EQ(take_all(*line, 2), "in");
  EXPECT_TRUE(line->carrier());
  ::close(to_door[1]);
  take_all(*line, 1);
  EXPECT_FALSE(line->carrier());
  line.reset();
  EXPECT_EQ(drain(from_door[0], 1), "");  // the door's write end went with the line
  ::close(from_door[0]);
}

TEST(OpenLine, UnixSocketConnects) {
  char dir[] = "/tmp/tallyscope-line-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/caller.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string error;
  auto line = open_line("unix:" + path + ",telnet", error);
  ASSERT_NE(line, nullptr) << error;
  const int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  const std::size_t greeting = TelnetFilter::greeting().size();
  line->write(as_bytes("ok"));
  line->pump();
  EXPECT_EQ(drain(peer, greeting + 2).substr(greeting), "ok");
  ASSERT_EQ(::write(peer, "key", 3), 3);
  EXPECT_EQ(take_all(*line, 3), "key");
  ::close(peer);
  take_all(*line, 1);
  EXPECT_FALSE(line->carrier());
  line.reset();
  ::close(listener);
  ::unlink(path.c_str());
  ::rmdir(dir);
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

// A door started on a terminal by a host that hands over its own (as dosemu's virtual COM1
// does) names /dev/tty: the line is its controlling terminal, raw for the session, and the
// terminal's hang-up is a lost carrier both as the end of input and as SIGHUP.
TEST(OpenLine, ControllingTerminalHangsUpBothWays) {
  for (const bool signals : {false, true}) {
    SCOPED_TRACE(signals ? "SIGHUP caught" : "SIGHUP ignored");
    EXPECT_EXIT(
        {
          if (::setsid() < 0) std::_Exit(2);
          std::string error;
          if (open_line("/dev/tty", error) != nullptr ||
              error != "/dev/tty: the door has no controlling terminal") {
            std::_Exit(3);
          }
          const Pty pty = open_pty();
          const int terminal = ::open(pty.path.c_str(), O_RDWR);  // becomes the controlling one
          if (terminal < 0) std::_Exit(4);
          if (signals) {
            install_line_signals();
          } else {
            std::signal(SIGHUP, SIG_IGN);
          }
          auto line = open_line("/dev/tty", error);
          if (!line || !line->on_controlling_terminal() || line->uses_standard_io()) std::_Exit(5);
          termios now{};
          ::tcgetattr(terminal, &now);
          if ((now.c_lflag & (ICANON | ECHO | ISIG)) != 0) std::_Exit(6);
          line->write(as_bytes("hi\n"));
          line->pump();
          if (drain(pty.master, 3) != "hi\n") std::_Exit(7);
          if (::write(pty.master, "\x03k", 2) != 2 || take_all(*line, 2) != "\x03k") std::_Exit(8);
          ::close(pty.master);
          take_all(*line, 1);
          if (line->carrier() || hangup_signalled() != signals) std::_Exit(9);
          // Without the signal it is the terminal's end of input that tells.
          std::_Exit(signals || line->wait_fd() == -1 ? 0 : 10);
        },
        ::testing::ExitedWithCode(0), "");
  }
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
