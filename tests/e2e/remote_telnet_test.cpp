// Callers on a telnet line: a real telnet client (under a pseudo-terminal) connecting to a door
// that listens for one caller, and a caller who floods the line with telnet commands.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "door_process.h"
#include "remote_session.h"

extern char** environ;

namespace e2e {
namespace {

constexpr char kIac = '\xff';
const std::string kWillEcho = "\xff\xfb\x01";
const std::string kWillSga = "\xff\xfb\x03";
const std::string kDoEcho = "\xff\xfd\x01";
const std::string kDoSga = "\xff\xfd\x03";

// The full path of a program found on PATH, or "".
std::string find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  dirs += ":/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/" + std::string(name);
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// A listening socket on 127.0.0.1 at a port the system chose; its port in *port.
int listen_on_loopback(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// A port that was free a moment ago, for the door to listen on.
int free_port() {
  int port = 0;
  const int fd = listen_on_loopback(&port);
  if (fd < 0) return 0;
  close(fd);
  return port;
}

int connect_loopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// The telnet client or socat as a child: on a pseudo-terminal (telnet, which reads the user's
// keys from its terminal) or on a pipe pair (socat). The test types into `keys` and reads what
// the program shows from `screen`.
struct Client {
  pid_t pid = -1;
  int keys = -1;
  int screen = -1;
  std::string shown;

  ~Client() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (screen >= 0) close(screen);
    if (keys >= 0 && keys != screen) close(keys);
  }

  bool start_telnet(const std::string& program, int port) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* slave_name = ptsname(master);
    if (slave_name == nullptr) return false;
    const std::string slave_path = slave_name;
    const std::string port_text = std::to_string(port);
    pid = fork();
    if (pid == 0) {
      setsid();
      const int slave = open(slave_path.c_str(), O_RDWR);
      if (slave < 0) _exit(126);
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      for (int fd = 3; fd < 256; ++fd) close(fd);
      setenv("TERM", "ansi", 1);
      execl(program.c_str(), program.c_str(), "127.0.0.1", port_text.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    keys = screen = master;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return pid > 0;
  }

  bool start_socat(const std::string& program, int port) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    const std::string address = "TCP:127.0.0.1:" + std::to_string(port);
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd = 3; fd < 256; ++fd) close(fd);
      execl(program.c_str(), program.c_str(), "-", address.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    keys = in[1];
    screen = out[0];
    fcntl(screen, F_SETFL, fcntl(screen, F_GETFL) | O_NONBLOCK);
    return pid > 0;
  }

  void type(std::string_view text) const {
    if (keys >= 0) (void)!write(keys, text.data(), text.size());
  }
};

// Passes bytes between the client and the door and keeps what went each way.
struct Relay {
  int listener = -1;
  int client = -1;
  int door = -1;
  int door_port = 0;
  std::string to_client;   // what the door sent
  std::string to_door;     // what the client sent
  bool door_gone = false;  // the door's end was connected and has closed

  ~Relay() {
    for (int fd : {listener, client, door}) {
      if (fd >= 0) close(fd);
    }
  }

  // One round: takes a waiting connection, connects it on to the door, moves what is there.
  void step(int timeout_ms) {
    if (client >= 0 && door < 0 && !door_gone) {
      door = connect_loopback(door_port);  // the door may not be listening yet
      if (door < 0) {
        poll(nullptr, 0, timeout_ms);
        return;
      }
    }
    // The client's bytes wait until the door's end is connected.
    pollfd p[3] = {{listener, POLLIN, 0}, {door >= 0 ? client : -1, POLLIN, 0}, {door, POLLIN, 0}};
    if (poll(p, 3, timeout_ms) <= 0) return;
    if (client < 0 && (p[0].revents & POLLIN) != 0) {
      client = accept(listener, nullptr, nullptr);
      return;
    }
    move(p[1].revents, client, door, to_door);
    move(p[2].revents, door, client, to_client);
    if (door < 0) door_gone = true;
  }

  static void move(short revents, int& from, int& to, std::string& record) {
    if (from < 0 || (revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    char buf[4096];
    const ssize_t n = read(from, buf, sizeof buf);
    if (n > 0) {
      record.append(buf, static_cast<std::size_t>(n));
      if (to >= 0) (void)!send(to, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      return;
    }
    // One side has gone: the other side's connection ends too.
    close(from);
    from = -1;
    if (to >= 0) shutdown(to, SHUT_WR);
  }
};

// Moves bytes until the client has shown text (colour sequences left out) or the time is up.
bool shown_within(Client& c, Relay& r, std::string_view text,
                  std::chrono::steady_clock::time_point until) {
  for (;;) {
    if (without_sequences(c.shown).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    r.step(20);
    char buf[4096];
    const ssize_t n = read(c.screen, buf, sizeof buf);
    if (n > 0) c.shown.append(buf, static_cast<std::size_t>(n));
  }
}

TEST(RemoteTelnet, TelnetClientNegotiatesAndSeesTheMenu) {
  const std::string telnet = find_program("telnet");
  const std::string socat = find_program("socat");
  if (telnet.empty() && socat.empty()) {
    GTEST_SKIP() << "neither telnet nor socat is installed (apt-get install telnet socat)";
  }
  Board board;
  ASSERT_TRUE(board.ok());
  Relay relay;
  relay.door_port = free_port();
  int relay_port = 0;
  relay.listener = listen_on_loopback(&relay_port);
  ASSERT_GT(relay.door_port, 0);
  ASSERT_GE(relay.listener, 0);
  DoorOptions o;
  o.line = "listen:127.0.0.1:" + std::to_string(relay.door_port) + ",telnet";
  Door door(board, o);

  Client client;
  ASSERT_TRUE(telnet.empty() ? client.start_socat(socat, relay_port)
                             : client.start_telnet(telnet, relay_port));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  ASSERT_TRUE(shown_within(client, relay, "[P]rofile, [Y]our Stats", until))
      << client.shown << door.errors();
  ASSERT_TRUE(shown_within(client, relay, "Your Command", until)) << client.shown;
  ASSERT_TRUE(shown_within(client, relay, "? ", until));
  // One key, no Enter: a client in character mode sends it at once.
  client.type("p");
  ASSERT_TRUE(shown_within(client, relay, "Enter the file name to profile", until)) << client.shown;
  // The key was echoed once, by the door: the client does not echo it itself.
  const std::string shown = without_sequences(client.shown);
  const std::size_t prompt = shown.find("? ", shown.find("Your Command"));
  EXPECT_EQ(shown.substr(prompt + 2, shown.find("Enter the file name") - prompt - 2), "p\r\n");
  client.type("\r");  // an empty name ends the door
  while (!relay.door_gone && std::chrono::steady_clock::now() < until) relay.step(20);
  EXPECT_TRUE(relay.door_gone) << "the door kept the connection open";
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();

  EXPECT_NE(relay.to_client.find(kWillEcho), std::string::npos);
  EXPECT_NE(relay.to_client.find(kWillSga), std::string::npos);
  if (!telnet.empty()) {
    EXPECT_NE(relay.to_door.find(kDoEcho), std::string::npos);
    EXPECT_NE(relay.to_door.find(kDoSga), std::string::npos);
  }
  EXPECT_EQ(board.read("PCBSTUFF.KBD"), "");
  EXPECT_EQ(board.read("CALLER"), "");  // a normal end
}

// Telnet commands of every kind, with sub-negotiations (some cut short by the next command),
// and never a data byte: the door must see none of it as keys.
std::string telnet_command_flood(std::size_t bytes, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out;
  while (out.size() < bytes) {
    const auto kind = gen() % 4;
    out += kIac;
    if (kind == 0 || kind == 1) {
      out += static_cast<char>(251 + gen() % 4);  // WILL, WONT, DO, DONT
      out += static_cast<char>(gen() & 0xFF);
    } else if (kind == 2) {
      out += '\xfa';  // SB
      for (auto n = gen() % 40; n > 0; --n) {
        const char c = static_cast<char>(gen() & 0xFF);
        out += c;
        if (c == kIac) out += kIac;
      }
      if (gen() % 4 == 0) {  // cut short by a command
        out += kIac;
        out += static_cast<char>(251 + gen() % 4);
        out += static_cast<char>(gen() & 0xFF);
      } else {
        out += "\xff\xf0";  // IAC SE
      }
    } else {
      out += static_cast<char>(241 + gen() % 9);  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA
    }
  }
  return out;
}

class RemoteTelnetFlood : public testing::TestWithParam<SerialBackEnd> {};

TEST_P(RemoteTelnetFlood, CommandsAreNeverKeysAndTheSessionGoesOn) {
  RemoteBoard rb(GetParam());
  ASSERT_TRUE(rb.board.ok());
  DoorOptions o;
  o.line = "fd:3,telnet";
  Door door(rb.board, o);
  ASSERT_TRUE(at_prompt(door)) << door.plain() << door.errors();
  EXPECT_EQ(door.raw().find(kWillEcho), 0u);  // the offer comes before anything else
  const std::size_t before = door.raw().size();
  const std::string flood = telnet_command_flood(std::size_t{1} << 20, 7);
  ASSERT_EQ(door.feed(flood), flood.size());
  door.settle();
  // The door answered some of the negotiation, a bounded amount, and showed nothing.
  const std::string answers = door.raw().substr(before);
  EXPECT_LT(answers.size(), 8192u);
  for (std::size_t i = 0; i < answers.size(); i += 3) {
    ASSERT_EQ(answers[i], kIac) << "at " << i;
    ASSERT_GE(static_cast<unsigned char>(answers[i + 1]), 251u) << "at " << i;
  }
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  expect_files_intact(rb);
  EXPECT_EQ(rb.board.read("CALLER"), "");  // the menu took the E: a normal end
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RemoteTelnetFlood, testing::ValuesIn(kBackEnds), back_end_name);

}  // namespace
}  // namespace e2e
