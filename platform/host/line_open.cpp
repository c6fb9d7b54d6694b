/*
 * Turns the text that names a line into a working line device. open_line parses the text,
 * open_base gets the descriptors for its kind and wraps them in an FdLine, and the telnet and
 * character-set layers are then put around that. Failure travels up as -1 or a null pointer, and a
 * descriptor opened on the way is closed before it is reported. Every descriptor opened here is
 * marked close-on-exec, the mark by which search_inherited tells the door's own descriptors from
 * those it was started with.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/host/clock_real.h"
#include "platform/host/line.h"
#include "platform/host/line_charset.h"
#include "platform/host/line_fd.h"
#include "platform/host/line_inherited.h"
#include "platform/host/line_value.h"
#include "platform/host/telnet.h"

namespace host {

namespace {

// Reads errno, so it has to be called before close() or any other call that may change it.
std::string system_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Turns off the gathering of small writes, which could hold back a few bytes until earlier ones
// are acknowledged. The result is not checked, as the line works without it.
void no_delay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One attempt: the host is listening already when it starts the door.
int connect_to(const LineValue& named, std::string& error) {
  std::string reason;
  const AddressList found = resolve_line_address(named, false, reason);
  if (!found) {
    error = named.base + ": " + reason;
    return -1;
  }
  int fd = -1;
  // Tries the addresses in turn until one connects. If the first is refused and the second
  // answers, the refusal's text is still in error, so callers must go by the descriptor and not by
  // error.
  for (addrinfo* a = found.get(); a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = system_error(named.base);
      ::close(fd);
      // Back to -1 so that the loop goes on; the next address may be of another family and needs a
      // new socket.
      fd = -1;
    }
  }
  if (fd >= 0) no_delay(fd);
  return fd;
}

// As connect_to: the host's socket is there and listening before the door starts.
int connect_unix(const LineValue& named, std::string& error) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The test is >= because the terminating zero needs a byte as well: with room for 108 bytes, a
  // path of 107 is the longest taken. The zero itself comes from the empty initialiser of a.
  if (named.path.size() >= sizeof a.sun_path) {
    error = named.base + ": the path is longer than " + std::to_string(sizeof a.sun_path - 1) +
            " bytes";
    return -1;
  }
  std::memcpy(a.sun_path, named.path.data(), named.path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = system_error(named.base);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    error = system_error(named.base);
    ::close(fd);
    fd = -1;
  }
  return fd;
}

// Serves one caller only: the listener is closed once a caller is accepted or the wait is given
// up, so a later caller cannot get in.
int accept_one(const LineValue& named, std::string& error) {
  std::string reason;
  const AddressList found = resolve_line_address(named, true, reason);
  if (!found) {
    error = named.base + ": " + reason;
    return -1;
  }
  int listener = -1;
  for (addrinfo* a = found.get(); a != nullptr && listener < 0; a = a->ai_next) {
    listener = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (listener < 0) continue;
    // Lets the port be bound again while connections of an earlier run on it are still timing out.
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener, a->ai_addr, a->ai_addrlen) != 0 || ::listen(listener, 1) != 0) {
      error = system_error(named.base);
      ::close(listener);
      listener = -1;
    }
  }
  if (listener < 0) return -1;
  // Waits in poll(), which a signal always interrupts, so that the host can still end a door
  // that waits for its caller.
  int fd = -1;
  while (fd < 0) {
    // Looked at before each wait. A signal that lands between this check and poll() does not
    // interrupt the wait, but the 500 ms limit brings the loop back here soon after.
    if (hangup_signalled()) {
      error = named.base + ": ended by the host before a caller came";
      break;
    }
    pollfd p{listener, POLLIN, 0};
    // A time-out gives 0 and an interrupting signal -1; both go back to the check above.
    if (::poll(&p, 1, 500) <= 0) continue;
    fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // A caller who gave up between poll() and accept4() shows as ECONNABORTED; that is no reason
    // to stop waiting for the next one.
    if (fd < 0 && errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
      error = system_error(named.base);
      break;
    }
  }
  ::close(listener);
  if (fd >= 0) no_delay(fd);
  return fd;
}

// A descriptor that is not open counts as no socket.
bool is_socket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A socket or a tty on one descriptor, or a pipe for each way. A descriptor open one way only
// cannot carry the other: the end of one pipe given as fd:N is refused here, where the reason
// can still be told, rather than lost as a carrier at the first write.
std::unique_ptr<LineDevice> open_fds(const LineValue& named, std::string& error) {
  const bool one = named.in_fd == named.out_fd;
  // The hint is added only when one number serves both ways, since with two numbers both have been
  // named already.
  const std::string pipes = one ? ": a pipe carries one way; name both as fd:IN:OUT" : "";
  for (const int fd : {named.in_fd, named.out_fd}) {
    if (::fcntl(fd, F_GETFL) < 0) {
      error = "fd:" + std::to_string(fd) + " is not open";
      return nullptr;
    }
  }
  if ((::fcntl(named.in_fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
    error = "fd:" + std::to_string(named.in_fd) + " is open for writing only" + pipes;
    return nullptr;
  }
  // O_RDONLY is 0 on Linux, so it cannot be tested as a bit; the access mode has to be masked out
  // and compared whole.
  if ((::fcntl(named.out_fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    error = "fd:" + std::to_string(named.out_fd) + " is open for reading only" + pipes;
    return nullptr;
  }
  // Both ways must be sockets for the socket kind; a socket paired with a pipe is handled as a
  // stream.
  const FdLine::Kind kind = is_socket(named.in_fd) && is_socket(named.out_fd)
                                ? FdLine::Kind::socket
                                : FdLine::Kind::stream;
  return std::make_unique<FdLine>(named.in_fd, named.out_fd, kind, true);
}

std::unique_ptr<LineDevice> open_device(const LineValue& named, std::string& error) {
  // O_NOCTTY keeps the device from becoming the door's controlling terminal, and O_NONBLOCK keeps
  // open() from waiting for carrier on a serial port.
  const int fd = ::open(named.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // ENXIO on /dev/tty means the process has no controlling terminal, which says more than the
    // system's own text for that error.
    error = errno == ENXIO && named.path == "/dev/tty"
                ? "/dev/tty: the door has no controlling terminal"
                : system_error(named.path);
    return nullptr;
  }
  // Refuses a path that opens but has no terminal modes, such as /dev/null.
  if (::isatty(fd) != 1) {
    ::close(fd);
    error = named.path + " is not a terminal device";
    return nullptr;
  }
  return std::make_unique<FdLine>(fd, fd, FdLine::Kind::tty, true);
}

// The descriptor of a line that is a socket: connected to, accepted or found.
int socket_of(const LineValue& named, std::string& error) {
  switch (named.kind) {
    case LineValue::Kind::tcp:
      return connect_to(named, error);
    case LineValue::Kind::listen:
      return accept_one(named, error);
    case LineValue::Kind::unix_socket:
      return connect_unix(named, error);
    // Takes whatever kind open_base has not dealt with itself, so a new kind without a case of its
    // own in either switch would end up as a search for an inherited socket.
    default:
      return choose_inherited(search_inherited(), named.local_port, error);
  }
}

std::unique_ptr<LineDevice> open_base(const LineValue& named, std::string& error) {
  switch (named.kind) {
    case LineValue::Kind::stdio: {
      // Standard input alone decides the kind here, while open_fds asks both descriptors.
      const FdLine::Kind kind = is_socket(0) ? FdLine::Kind::socket : FdLine::Kind::stream;
      return std::make_unique<FdLine>(0, 1, kind, false);
    }
    case LineValue::Kind::fd:
      return open_fds(named, error);
    case LineValue::Kind::device:
      return open_device(named, error);
    default: {
      const int fd = socket_of(named, error);
      if (fd < 0) return nullptr;
      return std::make_unique<FdLine>(fd, fd, FdLine::Kind::socket, true);
    }
  }
}

}  // namespace

std::unique_ptr<LineDevice> open_line(std::string_view value, std::string& error) {
  LineValue named;
  // Nothing is open yet at this point, so a value that cannot be parsed leaves nothing to close.
  if (!parse_line_value(value, named, error)) return nullptr;
  std::unique_ptr<LineDevice> line = open_base(named, error);
  if (!line) return nullptr;
  // Telnet goes on first and so sits next to the descriptor, with the character set outside it:
  // output passes the character set before telnet, input the other way round.
  if (named.telnet) line = std::make_unique<TelnetLine>(std::move(line));
  if (named.charset) {
    RealClock clock;
    line = with_charset(std::move(line), *named.charset, clock);
  }
  // Set last so that it lands on the outermost line, the one returned. A LineLayer copies the
  // wiring of its inner line only when it is built, so the inner ones keep what they had.
  line->wiring = named.wiring;
  return line;
}

}  // namespace host
