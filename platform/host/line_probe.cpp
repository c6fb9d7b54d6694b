/*
 * Turns a line value into a verdict and one sentence for a person to read. probe_line parses the
 * value and hands it to the probe for its kind; that probe first words what the value names, then
 * appends what it found, so a failure text says what was looked for as well. The probes share no
 * state and look afresh on each call, so an answer holds only for that moment. Sockets and
 * terminals opened here are closed again before the answer is returned.
 */
#include "platform/host/line_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "platform/host/line_inherited.h"
#include "platform/host/line_value.h"

namespace host {

namespace {

using Verdict = LineProbe::Verdict;

// Why the check does not connect to a socket the host may be holding ready for its door.
constexpr std::string_view kNotTried = "not tried: the host's one connection would go to the check";

// Joins the descriptions in the order given: a pipe pair on 5 and 6 reads "now: 5 pipe, 6 pipe".
std::string now_text(std::initializer_list<int> fds) {
  std::string text = "now: ";
  bool first = true;
  for (const int fd : fds) {
    if (!first) text += ", ";
    first = false;
    text += descriptor_text(describe_descriptor(fd));
  }
  return text;
}

LineProbe probe_fds(const LineValue& named) {
  // A value such as "fd:5" has the same number in both fields and is worded once; "fd:5:6" is
  // worded with its directions.
  const bool one = named.in_fd == named.out_fd;
  const std::string which = one ? "descriptor " + std::to_string(named.in_fd)
                                : "descriptors " + std::to_string(named.in_fd) + " (in) and " +
                                      std::to_string(named.out_fd) + " (out)";
  const std::string now = one ? now_text({named.in_fd}) : now_text({named.in_fd, named.out_fd});
  for (const int fd : {named.in_fd, named.out_fd}) {
    // F_GETFD only reads the descriptor's flags, so no byte waiting on the line is consumed. It
    // fails for a number that is not open, and one closed descriptor of the two is enough for
    // not_here.
    if (::fcntl(fd, F_GETFD) < 0) {
      return {Verdict::not_here,
              which + " (" + now + "): the host must pass it open when it starts the door"};
    }
  }
  return {Verdict::usable, which + " (" + now + ")"};
}

// The first address the name stands for, as numbers.
bool resolve(const LineValue& named, std::string& address, std::string& error) {
  // The flag is false for an address to connect to; probe_listen passes true for one to bind.
  const AddressList found = resolve_line_address(named, false, error);
  if (!found) return false;
  char host[NI_MAXHOST] = "";
  char port[NI_MAXSERV] = "";
  ::getnameinfo(found->ai_addr, found->ai_addrlen, host, sizeof host, port, sizeof port,
                NI_NUMERICHOST | NI_NUMERICSERV);
  // An IPv6 address has colons of its own, so brackets set the port apart: "::1" with port 23
  // becomes "[::1]:23".
  address = found->ai_family == AF_INET6 ? "[" + std::string(host) + "]:" + port
                                         : std::string(host) + ":" + port;
  return true;
}

LineProbe probe_tcp(const LineValue& named) {
  const std::string what = "a connection to " + named.node + ":" + named.service;
  std::string address, error;
  if (!resolve(named, address, error)) return {Verdict::wrong, what + ": " + error};
  // Usable here means that the name resolves; whether anything answers at the address stays open,
  // and the text says so.
  return {Verdict::usable, what + " (" + address + "); " + std::string(kNotTried)};
}

// Binding for a moment, without listening, takes nothing from anyone: it only tells whether the
// door could listen there.
LineProbe probe_listen(const LineValue& named) {
  const std::string what = "one caller waited for on " + named.node + ":" + named.service;
  std::string error;
  const AddressList found = resolve_line_address(named, true, error);
  if (!found) return {Verdict::wrong, what + ": " + error};
  // Stays as the reason when no socket could be made for any address, since that path sets no
  // error of its own.
  error = "no address";
  bool bound = false;
  // One address that binds is enough. If all fail, the text carries the reason of the last bind
  // tried.
  for (addrinfo* a = found.get(); a != nullptr && !bound; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // Without SO_REUSEADDR, old connections still in TIME_WAIT on this port could make the bind
    // fail. A socket that is listening there still does.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bound = ::bind(fd, a->ai_addr, a->ai_addrlen) == 0;
    // Read before close, which may change errno.
    if (!bound) error = std::strerror(errno);
    ::close(fd);
  }
  if (!bound) return {Verdict::wrong, what + ": the door cannot listen there now: " + error};
  return {Verdict::usable, what + "; the door can listen there now"};
}

LineProbe probe_unix(const LineValue& named) {
  const std::string what = "a connection to the Unix socket " + named.path;
  // The path needs room for its closing NUL: with a sun_path of 108 bytes, 107 characters pass and
  // 108 are refused. stat alone would accept a longer path that no socket address can hold.
  if (named.path.size() >= sizeof(sockaddr_un{}.sun_path)) {
    return {Verdict::wrong, what + ": the path is longer than " +
                                std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + " bytes"};
  }
  struct stat st {};
  if (::stat(named.path.c_str(), &st) != 0) {
    // Only a missing name may still appear when the host starts; another failure, such as a folder
    // that may not be searched, is reported as wrong.
    if (errno == ENOENT) {
      return {Verdict::not_here,
              what + ": nothing is there now; the host makes it before it starts the door"};
    }
    return {Verdict::wrong, what + ": " + std::strerror(errno)};
  }
  // Looks at the file's type only, so a socket file whose listener has gone passes too.
  if (!S_ISSOCK(st.st_mode)) return {Verdict::wrong, what + ": that is not a socket"};
  return {Verdict::usable, what + ": a socket is there; " + std::string(kNotTried)};
}

LineProbe probe_inherited(const LineValue& named) {
  std::string what = "the connected TCP socket the door is started with";
  // Port 0 stands for no port given, here and in the match below.
  if (named.local_port != 0) what += ", local port " + std::to_string(named.local_port);
  const DescriptorSearch search = search_inherited();
  std::string error;
  const int fd = choose_inherited(search, named.local_port, error);
  if (fd >= 0) {
    return {Verdict::usable, what + " (now: " + descriptor_text(describe_descriptor(fd)) + ")"};
  }
  // None is what a check run from a shell finds; more than one cannot be told apart.
  const bool none = std::none_of(search.found.begin(), search.found.end(), [&](const auto& d) {
    // With no port given, any connected TCP socket counts. Two of them make none false and the
    // verdict wrong; with no match at all it is not_here.
    return d.connected_tcp && (named.local_port == 0 || d.local_port == named.local_port);
  });
  if (!none) return {Verdict::wrong, what + ": " + error};
  return {Verdict::not_here,
          what + ": " + error + "; the host hands it over when it starts the door"};
}

// False only for a device the kernel files under another class than tty (/dev/null is "mem");
// a device it tells nothing about (a pseudo-terminal, no /sys) may be one.
bool may_be_terminal(dev_t device) {
  // For /dev/null, device 1:3, this is /sys/dev/char/1:3/subsystem, a link whose last part names
  // the class.
  const std::string link = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                           std::to_string(minor(device)) + "/subsystem";
  char target[512];
  // readlink adds no NUL, so the view below takes its length from n.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return true;
  const std::string_view to(target, static_cast<std::size_t>(n));
  return to.ends_with("/tty");
}

LineProbe probe_device(const LineValue& named) {
  // This name stands for a different terminal in each session, and its node exists even for a
  // process that has none. stat and access would not show the difference; only opening it does.
  if (named.path == "/dev/tty") {
    const std::string what = "the door's controlling terminal";
    // Opening the terminal one already has changes nothing on it.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return {Verdict::not_here,
              what + ": the check has none; the door has the one its host runs it on"};
    }
    ::close(fd);
    return {Verdict::usable, what + " (the check runs on one as well)"};
  }
  const std::string what = "the terminal device " + named.path;
  struct stat st {};
  if (::stat(named.path.c_str(), &st) != 0)
    return {Verdict::wrong, what + ": " + std::strerror(errno)};
  // The type is tested first because st_rdev has a meaning only for device files; a plain file
  // ends here with the same text as /dev/null.
  if (!S_ISCHR(st.st_mode) || !may_be_terminal(st.st_rdev)) {
    return {Verdict::wrong, what + ": that is not a terminal device"};
  }
  // Opening a serial port raises its DTR and closing it may drop it: a modem answering a
  // caller at this moment would hang up. The permissions tell enough.
  if (::access(named.path.c_str(), R_OK | W_OK) != 0) {
    return {Verdict::wrong, what + ": cannot be opened for reading and writing (" +
                                std::strerror(errno) +
                                "): the door's user must be in its group, often dialout"};
  }
  // Rests on the permissions alone: a port with no hardware behind it could still fail when the
  // door opens it.
  return {Verdict::usable,
          what + ": may be opened for reading and writing (not opened: that raises DTR)"};
}

}  // namespace

LineProbe probe_line(std::string_view value) {
  LineValue named;
  std::string error;
  // The parser's own reason becomes the whole text, since there is no kind yet to describe.
  if (!parse_line_value(value, named, error)) return {Verdict::wrong, error};
  switch (named.kind) {
    case LineValue::Kind::stdio:
      // The verdict does not depend on what 0 and 1 are now; the text shows it, as the host may
      // give the door others.
      return {Verdict::usable, "standard input and output (" + now_text({0, 1}) + ")"};
    case LineValue::Kind::fd:
      return probe_fds(named);
    case LineValue::Kind::tcp:
      return probe_tcp(named);
    case LineValue::Kind::listen:
      return probe_listen(named);
    case LineValue::Kind::unix_socket:
      return probe_unix(named);
    case LineValue::Kind::inherited:
      return probe_inherited(named);
    case LineValue::Kind::device:
      return probe_device(named);
  }
  // Reached only if kind holds a value outside the cases above.
  return {Verdict::wrong, "unknown line"};
}

}  // namespace host
