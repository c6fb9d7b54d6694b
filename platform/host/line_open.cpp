#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/line.h"
#include "platform/host/line_fd.h"
#include "platform/host/line_spec.h"
#include "platform/host/telnet.h"

namespace host {

namespace {

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(sep, start);
    parts.push_back(
        s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// A whole decimal number, or hexadecimal after "0x".
bool parse_number(std::string_view text, unsigned long max, unsigned long& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

// "HOST:PORT", the host possibly in brackets ("[::1]:23"); an empty host is any address.
bool split_address(std::string_view text, std::string& node, std::string& service) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  std::string_view h = text.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  node = std::string(h);
  service = std::string(text.substr(colon + 1));
  return true;
}

std::string system_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

void no_delay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int connect_to(const LineSpec& spec, std::string& error) {
  const std::string& address = spec.address;
  const std::string& node = spec.node;
  const std::string& service = spec.service;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc =
          ::getaddrinfo(node.empty() ? nullptr : node.c_str(), service.c_str(), &hints, &found);
      rc != 0) {
    error = "tcp:" + std::string(address) + ": " + ::gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = system_error("tcp:" + std::string(address));
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd >= 0) no_delay(fd);
  return fd;
}

int accept_one(const LineSpec& spec, std::string& error) {
  const std::string& address = spec.address;
  const std::string& node = spec.node;
  const std::string& service = spec.service;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (const int rc =
          ::getaddrinfo(node.empty() ? nullptr : node.c_str(), service.c_str(), &hints, &found);
      rc != 0) {
    error = "listen:" + std::string(address) + ": " + ::gai_strerror(rc);
    return -1;
  }
  int listener = -1;
  for (addrinfo* a = found; a != nullptr && listener < 0; a = a->ai_next) {
    listener = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (listener < 0) continue;
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener, a->ai_addr, a->ai_addrlen) != 0 || ::listen(listener, 1) != 0) {
      error = system_error("listen:" + std::string(address));
      ::close(listener);
      listener = -1;
    }
  }
  ::freeaddrinfo(found);
  if (listener < 0) return -1;
  // Waits in poll(), which a signal always interrupts, so that the host can still end a door
  // that waits for its caller.
  int fd = -1;
  while (fd < 0) {
    if (hangup_signalled()) {
      error = "listen:" + std::string(address) + ": ended by the host before a caller came";
      break;
    }
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 500) <= 0) continue;
    fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0 && errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
      error = system_error("listen:" + std::string(address));
      break;
    }
  }
  ::close(listener);
  if (fd >= 0) no_delay(fd);
  return fd;
}

bool is_socket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<LineDevice> open_base(const LineSpec& spec, std::string& error) {
  if (spec.kind == LineKind::stdio) {
    const FdLine::Kind kind = is_socket(0) ? FdLine::Kind::socket : FdLine::Kind::stream;
    return std::make_unique<FdLine>(0, 1, kind, false);
  }
  if (spec.kind == LineKind::fd) {
    const int fd = spec.fd;
    if (::fcntl(fd, F_GETFD) < 0) {
      error = "fd:" + std::to_string(fd) + " is not open";
      return nullptr;
    }
    const FdLine::Kind kind = is_socket(fd) ? FdLine::Kind::socket : FdLine::Kind::stream;
    return std::make_unique<FdLine>(fd, fd, kind, true);
  }
  if (spec.kind == LineKind::tcp) {
    const int fd = connect_to(spec, error);
    if (fd < 0) return nullptr;
    return std::make_unique<FdLine>(fd, fd, FdLine::Kind::socket, true);
  }
  if (spec.kind == LineKind::listen) {
    const int fd = accept_one(spec, error);
    if (fd < 0) return nullptr;
    return std::make_unique<FdLine>(fd, fd, FdLine::Kind::socket, true);
  }
  if (spec.kind == LineKind::device) {
    const std::string& path = spec.path;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      error = system_error(path);
      return nullptr;
    }
    if (::isatty(fd) != 1) {
      ::close(fd);
      error = path + " is not a terminal device";
      return nullptr;
    }
    return std::make_unique<FdLine>(fd, fd, FdLine::Kind::tty, true);
  }
  return nullptr;
}

}  // namespace

bool parse_line_spec(std::string_view value, LineSpec& spec, std::string& error) {
  spec = LineSpec{};
  const std::vector<std::string_view> parts = split(value, ',');
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view opt = parts[i];
    unsigned long n = 0;
    if (opt == "telnet") {
      spec.telnet = true;
    } else if (opt.starts_with("base=") && parse_number(opt.substr(5), 0xFFFF, n) && n != 0) {
      spec.wiring.base = static_cast<std::uint16_t>(n);
    } else if (opt.starts_with("irq=") && parse_number(opt.substr(4), 7, n) && n != 0) {
      spec.wiring.irq = static_cast<std::uint8_t>(n);
    } else {
      error = "unknown line option \"" + std::string(opt) + "\" (telnet, base=N, irq=1..7)";
      return false;
    }
  }
  const std::string_view line = parts[0];
  if (line == "stdio") {
    spec.kind = LineKind::stdio;
    return true;
  }
  if (line.starts_with("fd:")) {
    unsigned long n = 0;
    if (!parse_number(line.substr(3), 65535, n)) {
      error = "fd: needs a descriptor number";
      return false;
    }
    spec.kind = LineKind::fd;
    spec.fd = static_cast<int>(n);
    return true;
  }
  if (line.starts_with("tcp:") || line.starts_with("listen:")) {
    const bool tcp = line.starts_with("tcp:");
    spec.kind = tcp ? LineKind::tcp : LineKind::listen;
    spec.address = std::string(line.substr(tcp ? 4 : 7));
    if (!split_address(spec.address, spec.node, spec.service)) {
      error = tcp ? "tcp: needs HOST:PORT" : "listen: needs HOST:PORT";
      return false;
    }
    return true;
  }
  if (line.starts_with("/")) {
    spec.kind = LineKind::device;
    spec.path = std::string(line);
    return true;
  }
  error = "unknown line \"" + std::string(line) +
          "\" (stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT or a device path)";
  return false;
}

std::unique_ptr<LineDevice> open_line(std::string_view value, std::string& error) {
  LineSpec spec;
  if (!parse_line_spec(value, spec, error)) return nullptr;
  std::unique_ptr<LineDevice> line = open_base(spec, error);
  if (!line) return nullptr;
  if (spec.telnet) line = std::make_unique<TelnetLine>(std::move(line));
  line->wiring = spec.wiring;
  return line;
}

}  // namespace host
