// The far ends of lines for the line tests: reading what a line sent, taking in what it
// received, and loopback TCP connections and pseudo-terminals to put lines on.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/line.h"

namespace host::line_test {

inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Reads what the far end has been sent, waiting a little for it.
inline std::string drain(int fd, std::size_t want) {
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

inline std::string take_all(LineDevice& line, std::size_t want) {
  std::string got;
  for (int tries = 0; tries < 200 && got.size() < want; ++tries) {
    line.pump();
    std::uint8_t buf[256];
    const std::size_t n = line.read(buf);
    got.append(reinterpret_cast<char*>(buf), n);
    if (n == 0 && !line.carrier()) break;  // nothing more can come
    if (n == 0) {
      pollfd p{line.wait_fd(), POLLIN, 0};
      ::poll(&p, 1, 10);
    }
  }
  return got;
}

// Nothing at all is waiting to be read at fd, not even the end of the connection.
inline bool nothing_waiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 50) == 0;
}

// A listening socket on 127.0.0.1 at a port the system chose.
inline int listening_socket(std::uint16_t& port, int flags = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | flags, 0);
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

// A connection on loopback, as a board's emulator holds its serial port's caller: the caller's
// end and the door's (accepted at `port`). Only the door's end is left open across exec; the
// listener and the caller's end are closed on exec, as descriptors the door never had.
struct TcpPair {
  int caller = -1;
  int door = -1;
  std::uint16_t port = 0;
};

inline TcpPair tcp_pair() {
  TcpPair pair;
  const int listener = listening_socket(pair.port, SOCK_CLOEXEC);
  pair.caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(pair.port);
  EXPECT_EQ(::connect(pair.caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  pair.door = ::accept4(listener, nullptr, nullptr, 0);
  EXPECT_GE(pair.door, 0);
  ::close(listener);
  return pair;
}

// A pseudo-terminal: the caller's end (the master) and the path of the door's end.
struct Pty {
  int master = -1;
  std::string path;
};

inline Pty open_pty() {
  Pty pty;
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(pty.master, 0);
  EXPECT_EQ(::grantpt(pty.master), 0);
  EXPECT_EQ(::unlockpt(pty.master), 0);
  pty.path = ::ptsname(pty.master);
  return pty;
}

}  // namespace host::line_test
