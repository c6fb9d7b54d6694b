/*
 * Takes a line setting such as "tcp:bbs:23,telnet" apart and, for the network kinds, turns its
 * host and port into socket addresses. The value is split at commas; options are read first, then
 * the leading part is matched to a kind of line. A failure leaves a reason in error and may leave
 * the result partly filled. Resolving is a separate step that uses the host and port the parse
 * stored.
 */
#include "platform/host/line_value.h"

#include <netdb.h>
#include <sys/socket.h>

#include <charconv>
#include <vector>

namespace host {

namespace {

// There is at least one part, so parts[0] exists even for an empty value; "a,,b" gives "a", "" and
// "b". The parts are views into s and must not outlive its text.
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
  // from_chars stops at the first character that is no digit, so the end is checked to refuse
  // "12a". On failure value may already have changed.
  return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

// "HOST:PORT", the host possibly in brackets ("[::1]:23").
bool split_address(std::string_view text, std::string& node, std::string& service) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:23" gives
  // "::1" and "23". An empty host passes, an empty port does not.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  std::string_view h = text.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  node = std::string(h);
  service = std::string(text.substr(colon + 1));
  return true;
}

bool parse_fds(std::string_view text, LineValue& named, std::string& error) {
  const std::size_t colon = text.find(':');
  unsigned long in = 0;
  unsigned long out = 0;
  // Without a colon, substr(0, npos) is the whole text and the one number serves both directions:
  // fd:5 gives 5 and 5, fd:3:4 gives 3 and 4.
  if (!parse_number(text.substr(0, colon), 65535, in) ||
      (colon != std::string_view::npos && !parse_number(text.substr(colon + 1), 65535, out))) {
    error = "fd: needs a descriptor number (fd:N), or two for input and output (fd:IN:OUT)";
    return false;
  }
  named.in_fd = static_cast<int>(in);
  named.out_fd = colon == std::string_view::npos ? named.in_fd : static_cast<int>(out);
  return true;
}

bool parse_base(std::string_view line, LineValue& named, std::string& error) {
  using Kind = LineValue::Kind;
  named.base = std::string(line);
  if (line == "stdio") {
    named.kind = Kind::stdio;
    return true;
  }
  if (line.starts_with("fd:")) {
    named.kind = Kind::fd;
    return parse_fds(line.substr(3), named, error);
  }
  if (line.starts_with("tcp:") || line.starts_with("listen:")) {
    const bool tcp = line.starts_with("tcp:");
    named.kind = tcp ? Kind::tcp : Kind::listen;
    if (!split_address(line.substr(tcp ? 4 : 7), named.node, named.service)) {
      error = tcp ? "tcp: needs HOST:PORT" : "listen: needs HOST:PORT";
      return false;
    }
    return true;
  }
  if (line.starts_with("unix:")) {
    named.kind = Kind::unix_socket;
    named.path = std::string(line.substr(5));
    if (named.path.empty()) {
      error = "unix: needs the socket's PATH";
      return false;
    }
    return true;
  }
  if (line == "inherited" || line.starts_with("inherited:")) {
    named.kind = Kind::inherited;
    unsigned long port = 0;
    // A plain "inherited" keeps port 0, which stands for no port given, so an explicit 0 is
    // refused.
    if (line != "inherited" && (!parse_number(line.substr(10), 65535, port) || port == 0)) {
      error = "inherited: takes the local PORT of the socket to use (1 to 65535)";
      return false;
    }
    named.local_port = static_cast<std::uint16_t>(port);
    return true;
  }
  if (line.starts_with("/")) {
    named.kind = Kind::device;
    named.path = std::string(line);
    return true;
  }
  error = "unknown line \"" + std::string(line) +
          "\" (stdio, fd:N, fd:IN:OUT, tcp:HOST:PORT, listen:HOST:PORT, unix:PATH, inherited, "
          "inherited:PORT or a device path)";
  return false;
}

}  // namespace

bool parse_line_value(std::string_view value, LineValue& named, std::string& error) {
  named = LineValue{};
  const std::vector<std::string_view> parts = split(value, ',');
  // Options come before the base, so when both are wrong the option is the one reported.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view opt = parts[i];
    unsigned long n = 0;
    if (opt == "telnet") {
      named.telnet = true;
    } else if (opt == "utf8" || opt == "auto") {
      named.charset = opt == "utf8" ? CharsetOption::utf8 : CharsetOption::detect;
    } else if (opt.starts_with("base=") && parse_number(opt.substr(5), 0xFFFF, n) && n != 0) {
      // "base=0x3F8" gets here with n at 1016; a zero, malformed or too large number fails the
      // condition and ends as an unknown option.
      named.wiring.base = static_cast<std::uint16_t>(n);
    } else if (opt.starts_with("irq=") && parse_number(opt.substr(4), 7, n) && n != 0) {
      named.wiring.irq = static_cast<std::uint8_t>(n);
    } else {
      error =
          "unknown line option \"" + std::string(opt) + "\" (telnet, utf8, auto, base=N, irq=1..7)";
      return false;
    }
  }
  return parse_base(parts[0], named, error);
}

void AddressListFree::operator()(addrinfo* first) const {
  ::freeaddrinfo(first);
}

AddressList resolve_line_address(const LineValue& named, bool passive, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (passive) hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  // A missing host must be a null pointer, not an empty string; with AI_PASSIVE it means the
  // wildcard address, without it loopback. The service may be a name as well as a number.
  if (const int rc = ::getaddrinfo(named.node.empty() ? nullptr : named.node.c_str(),
                                   named.service.c_str(), &hints, &found);
      rc != 0) {
    error = ::gai_strerror(rc);
    return nullptr;
  }
  return AddressList(found);
}

}  // namespace host
