/*
 * Runs probe_line against real sockets, pipes, files and pseudo-terminals and compares the verdict
 * and a part of the text. Each table case first sets up its ends in a Scratch and returns the
 * value to probe; its expected text is made after the probe, from the descriptor numbers the
 * Scratch recorded. Every listener still on record is then checked for a connection the probe
 * should not have made. The controlling terminal has a test of its own, as it needs a new session
 * in a child process.
 */
#include "platform/host/line_probe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/line_test_ends.h"

namespace host {
namespace {

using namespace line_test;
using Verdict = LineProbe::Verdict;

// What a case sets up on the host: a scratch folder, descriptors closed afterwards, and the
// listeners the probe must leave without a connection.
struct Scratch {
  // Stays empty when the folder could not be made; the test stops on that before any case uses it.
  std::string dir;
  // In the order they were kept, which matters: the expected texts pick their numbers with fds[0],
  // fds[1] or fds.back().
  std::vector<int> fds;
  // These are in fds as well, and are closed through it only.
  std::vector<int> listeners;

  Scratch() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/tallyscope-probe-XXXXXX";
    if (::mkdtemp(tmpl) != nullptr) dir = tmpl;
  }
  ~Scratch() {
    for (const int fd : fds) ::close(fd);
    // The overload with an error code reports a failed removal there instead of throwing out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Hands the descriptor back, so that a call that opens one can be wrapped in it.
  int keep(int fd) {
    fds.push_back(fd);
    return fd;
  }
  std::string unix_listener() {
    const std::string path = dir + "/line.sock";
    const int fd = keep(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The socket must listen, or a probe that wrongly connected would be refused and leave nothing
    // for the final check to find.
    EXPECT_EQ(::listen(fd, 1), 0);
    listeners.push_back(fd);
    return path;
  }
  std::uint16_t tcp_listener() {
    std::uint16_t port = 0;
    listeners.push_back(keep(listening_socket(port, SOCK_CLOEXEC)));
    return port;
  }
  std::string file() {
    const std::string path = dir + "/plain";
    keep(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    return path;
  }
  // The door's end is kept last, so fds.back() is the one the probe should name. The caller's end
  // is not expected in the search: two pairs must be reported as 2 sockets, not 4.
  int door_end_of_tcp() {
    const TcpPair pair = tcp_pair();
    keep(pair.caller);
    return keep(pair.door);
  }
};

// The functions run inside the test, not when the table is built, so a case's descriptors are open
// only while that case runs.
struct ProbeCase {
  const char* name;
  std::function<std::string(Scratch&)> value;
  Verdict verdict;
  std::function<std::string(Scratch&)> says;  // a part of the text
};

// For text known beforehand; it is captured by value because the function outlives this call.
std::function<std::string(Scratch&)> is(std::string text) {
  return [text](Scratch&) { return text; };
}

// googletest finds this by its name and prints the case's name for the parameter instead of its
// raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<ProbeCase>& probes() {
  // Built on the first call, so it is ready even when the suite is registered during static
  // initialization.
  static const std::vector<ProbeCase> cases = {
      {"Stdio", is("stdio"), Verdict::usable, is("standard input and output (now: 0 ")},
      {"Unparsable", is("modem"), Verdict::wrong, is("unknown line \"modem\"")},
      {"BadOption", is("stdio,fast"), Verdict::wrong, is("unknown line option")},
      {"OpenDescriptor",
       [](Scratch& s) {
         int sv[2];
         EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
         // The far end goes in first, leaving the end named in the value as fds.back() for the
         // expected text.
         s.keep(sv[1]);
         return "fd:" + std::to_string(s.keep(sv[0]));
       },
       Verdict::usable,
       [](Scratch& s) {
         const std::string fd = std::to_string(s.fds.back());
         return "descriptor " + fd + " (now: " + fd + " unix socket)";
       }},
      {"PipePair",
       [](Scratch& s) {
         int p[2];
         EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
         // Read end, then write end: the same order as fd:IN:OUT and as fds[0] and fds[1] below.
         s.keep(p[0]);
         s.keep(p[1]);
         return "fd:" + std::to_string(p[0]) + ":" + std::to_string(p[1]);
       },
       Verdict::usable,
       [](Scratch& s) {
         const std::string in = std::to_string(s.fds[0]);
         const std::string out = std::to_string(s.fds[1]);
         return "descriptors " + in + " (in) and " + out + " (out) (now: " + in + " pipe, " + out +
                " pipe)";
       }},
      {"ClosedDescriptor", is("fd:999"), Verdict::not_here,
       is("descriptor 999 (now: 999 not open): the host must pass it open")},
      {"InheritedOne",
       [](Scratch& s) {
         s.door_end_of_tcp();
         return std::string("inherited");
       },
       Verdict::usable,
       [](Scratch& s) {
         // Stops before the port number, which differs from run to run.
         return "the connected TCP socket the door is started with (now: " +
                std::to_string(s.fds.back()) + " TCP local port ";
       }},
      {"InheritedNone", is("inherited:1"), Verdict::not_here,
       is("no connected TCP socket on local port 1 among descriptors 0-")},
      {"InheritedSeveral",
       [](Scratch& s) {
         // Two equal candidates and no port to choose by, so the probe must refuse rather than
         // pick one.
         s.door_end_of_tcp();
         s.door_end_of_tcp();
         return std::string("inherited");
       },
       Verdict::wrong, is("2 connected TCP sockets (fd ")},
      {"UnixListening", [](Scratch& s) { return "unix:" + s.unix_listener(); }, Verdict::usable,
       is(": a socket is there; not tried: the host's one connection would go to the check")},
      {"UnixMissing", [](Scratch& s) { return "unix:" + s.dir + "/none.sock"; }, Verdict::not_here,
       is("/none.sock: nothing is there now")},
      {"UnixNotASocket", [](Scratch& s) { return "unix:" + s.file(); }, Verdict::wrong,
       is("/plain: that is not a socket")},
      {"TcpListening",
       [](Scratch& s) { return "tcp:127.0.0.1:" + std::to_string(s.tcp_listener()); },
       Verdict::usable, is("); not tried")},
      {"TcpUnknownService", is("tcp:127.0.0.1:nosuchservice"), Verdict::wrong,
       is("a connection to 127.0.0.1:nosuchservice: ")},
      {"ListenFree",
       [](Scratch& s) {
         // Borrows a port that was free a moment ago: the listener is closed again and its number
         // kept for the value.
         const std::uint16_t port = s.tcp_listener();
         ::close(s.fds.back());
         // Taken off both lists, or the destructor would close the number a second time and the
         // final check would look at a closed descriptor.
         s.fds.pop_back();
         s.listeners.clear();
         return "listen:127.0.0.1:" + std::to_string(port);
       },
       Verdict::usable, is("; the door can listen there now")},
      {"ListenTaken",
       [](Scratch& s) { return "listen:127.0.0.1:" + std::to_string(s.tcp_listener()); },
       Verdict::wrong, is(": the door cannot listen there now: Address already in use")},
      {"DeviceMissing", is("/no/such/tty"), Verdict::wrong,
       is("the terminal device /no/such/tty: No such file or directory")},
      {"DeviceNotATerminal", is("/dev/null"), Verdict::wrong, is("that is not a terminal device")},
      {"FileNotATerminal", [](Scratch& s) { return s.file(); }, Verdict::wrong,
       is("that is not a terminal device")},
      {"PseudoTerminal",
       [](Scratch& s) {
         const Pty pty = open_pty();
         // The master must stay open during the probe, since the terminal's path goes away with
         // it.
         s.keep(pty.master);
         return pty.path;
       },
       Verdict::usable, is(": may be opened for reading and writing (not opened")},
  };
  return cases;
}

class ProbeLine : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeLine, TellsWhatTheLineIsWithoutTakingIt) {
  // Lives to the end of the test, so whatever the case set up is still open during the probe and
  // the checks after it.
  Scratch s;
  ASSERT_FALSE(s.dir.empty());
  // Has to come before says, which reads the descriptors that this call records.
  const std::string value = GetParam().value(s);
  const LineProbe probe = probe_line(value);
  EXPECT_EQ(probe.verdict, GetParam().verdict) << probe.text;
  // Only a part is compared, so a case can leave out what varies, such as addresses and ports.
  EXPECT_NE(probe.text.find(GetParam().says(s)), std::string::npos) << probe.text;
  // A host waiting for the door still has its connection to come.
  for (const int listener : s.listeners) EXPECT_TRUE(nothing_waiting(listener));
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeLine, ::testing::ValuesIn(probes()),
                         [](const auto& c) { return std::string(c.param.name); });

// Runs in a child because setsid would cut the test runner itself off from its terminal. The new
// session starts with no terminal, which gives not_here; its leader then opens a pseudo-terminal
// without O_NOCTTY, which makes that one its controlling terminal, and the same name becomes
// usable. The exit code, 2 to 5, tells which step failed.
TEST(ProbeLine, TheControllingTerminalIsThereOnlyWithOne) {
  EXPECT_EXIT(
      {
        if (::setsid() < 0) std::_Exit(2);
        const LineProbe none = probe_line("/dev/tty");
        if (none.verdict != Verdict::not_here ||
            none.text.find("the check has none") == std::string::npos) {
          // _Exit leaves at once, without running the exit handlers the child inherited from the
          // test program.
          std::_Exit(3);
        }
        const Pty pty = open_pty();
        if (::open(pty.path.c_str(), O_RDWR) < 0) std::_Exit(4);  // the controlling terminal now
        const LineProbe there = probe_line("/dev/tty,telnet");
        std::_Exit(there.verdict == Verdict::usable ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace host
