/*
 * Picks the caller's socket out of the descriptors this process was started with. search_inherited
 * walks the low descriptor numbers and has describe_descriptor record what each candidate is;
 * choose_inherited then decides from that record alone, making no system calls, so it can be tried
 * on made-up lists. The search only looks: it reads nothing, changes no flags and closes nothing,
 * and the chosen number is handed back still open. It tells inherited descriptors by the missing
 * close-on-exec mark, so one the door opens without that mark before the search would count as
 * inherited.
 */
#include "platform/host/line_inherited.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// A search that reaches every possible descriptor of a generous limit would take long for
// nothing: an emulator's serial socket is among its first few hundred.
constexpr int kSearchLimit = 1024;
// How many descriptors a reason lists before it only counts the rest.
constexpr std::size_t kListedAtMost = 16;

// -1 for a failed query matches none of the values describe_socket compares with, so a failure
// falls to the vaguer description.
int socket_option(int fd, int name) {
  int value = -1;
  socklen_t len = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, name, &value, &len) != 0) return -1;
  return value;
}

// Socket addresses hold the port in network byte order, hence ntohs.
std::uint16_t port_of(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return 0;
}

// "10.0.0.5:5123" or "[::1]:5123".
std::string address_text(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (a.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(port_of(a));
  }
  ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
  // The brackets keep the colons of an IPv6 address apart from the one before the port.
  return "[" + std::string(text) + "]:" + std::to_string(port_of(a));
}

void describe_socket(int fd, DescriptorFound& d) {
  const int domain = socket_option(fd, SO_DOMAIN);
  if (domain == AF_UNIX) {
    d.what = "unix socket";
    return;
  }
  if (domain != AF_INET && domain != AF_INET6) {
    d.what = "socket";
    return;
  }
  // SO_TYPE alone would not do: a stream socket can belong to a protocol other than TCP.
  if (socket_option(fd, SO_PROTOCOL) != IPPROTO_TCP) {
    d.what = socket_option(fd, SO_TYPE) == SOCK_DGRAM ? "UDP socket" : "socket";
    return;
  }
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
    d.local_port = port_of(local);
  }
  // Has to come before getpeername, which fails for a listener too and would have it told as
  // merely not connected.
  if (socket_option(fd, SO_ACCEPTCONN) == 1) {
    d.what = "TCP listener on port " + std::to_string(d.local_port);
    return;
  }
  sockaddr_storage peer{};
  // getsockname has overwritten len with the size it used, 16 for an IPv4 address, so the full
  // room is set again.
  len = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    d.what = "TCP socket, not connected";
    return;
  }
  // The one place that sets connected_tcp, and so the only way for a descriptor to become a choice
  // in choose_inherited.
  d.connected_tcp = true;
  d.peer = address_text(peer);
  d.what = "TCP local port " + std::to_string(d.local_port) + " peer " + d.peer;
}

std::string listed(const std::vector<std::string>& items) {
  if (items.empty()) return "nothing open";
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < kListedAtMost; ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  // Of 20 items, 16 are written out, followed by " and 4 more".
  if (items.size() > kListedAtMost) {
    text += " and " + std::to_string(items.size() - kListedAtMost) + " more";
  }
  return text;
}

}  // namespace

DescriptorFound describe_descriptor(int fd) {
  DescriptorFound d;
  d.fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    d.what = "not open";
    return d;
  }
  switch (st.st_mode & S_IFMT) {
    case S_IFCHR:
      // /dev/null and a terminal are both character devices; isatty tells them apart.
      d.what = ::isatty(fd) == 1 ? "tty" : "device";
      break;
    case S_IFIFO:
      d.what = "pipe";
      break;
    case S_IFREG:
      d.what = "file";
      break;
    case S_IFDIR:
      d.what = "directory";
      break;
    case S_IFSOCK:
      describe_socket(fd, d);
      break;
    default:
      d.what = "other";
      break;
  }
  return d;
}

std::string descriptor_text(const DescriptorFound& d) {
  return std::to_string(d.fd) + " " + d.what;
}

DescriptorSearch search_inherited() {
  DescriptorSearch search;
  const long limit = ::sysconf(_SC_OPEN_MAX);
  // sysconf gives -1 when there is no fixed limit. A limit of 256 is kept, while -1 and 65536 both
  // become 1024; comparing as long first means the cast cannot overflow.
  search.end = limit <= 0 || limit > kSearchLimit ? kSearchLimit : static_cast<int>(limit);
  for (int fd = 0; fd < search.end; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    // fcntl fails on a number that is not open, which makes this the test for gaps as well.
    if (flags < 0 || (flags & FD_CLOEXEC) != 0) continue;
    search.found.push_back(describe_descriptor(fd));
  }
  return search;
}

// error is written only when -1 is returned. chosen points into search.found, which stays
// unchanged for the whole call.
int choose_inherited(const DescriptorSearch& search, std::uint16_t local_port, std::string& error) {
  std::vector<const DescriptorFound*> chosen;
  for (const DescriptorFound& d : search.found) {
    if (d.connected_tcp && (local_port == 0 || d.local_port == local_port)) chosen.push_back(&d);
  }
  if (chosen.size() == 1) return chosen.front()->fd;
  const std::string on_port =
      local_port == 0 ? std::string() : " on local port " + std::to_string(local_port);
  std::vector<std::string> items;
  if (chosen.empty()) {
    for (const DescriptorFound& d : search.found) items.push_back(descriptor_text(d));
    error = "no connected TCP socket" + on_port + " among descriptors 0-" +
            std::to_string(search.end - 1) + " (found: " + listed(items) + ")";
    return -1;
  }
  for (const DescriptorFound* d : chosen) {
    items.push_back("fd " + std::to_string(d->fd) + " local port " + std::to_string(d->local_port) +
                    " peer " + d->peer);
  }
  // Without a port, naming one may be enough to decide. If sockets share the port already given,
  // only a descriptor number can tell them apart.
  error = std::to_string(chosen.size()) + " connected TCP sockets" + on_port + " (" +
          listed(items) + "): name one with " + (local_port == 0 ? "inherited:PORT" : "fd:N");
  return -1;
}

}  // namespace host
