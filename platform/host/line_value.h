// A TALLYSCOPE_COMn value taken apart: which line, where it is, and the options after commas.
// Opening the line (line_open.cpp) and looking at it without opening (line_probe.cpp) both
// start here, so that the two always read a value alike and resolve its addresses alike.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/line.h"
#include "platform/host/line_charset.h"

struct addrinfo;

namespace host {

struct LineValue {
  enum class Kind {
    stdio,        // standard input and output
    fd,           // fd:N, or fd:IN:OUT for a pair of pipes
    tcp,          // tcp:HOST:PORT, connected to
    listen,       // listen:HOST:PORT, one caller waited for
    unix_socket,  // unix:PATH, connected to
    inherited,    // inherited or inherited:PORT, found among the descriptors started with
    device,       // a terminal device path, /dev/tty among them
  };
  Kind kind = Kind::stdio;
  std::string base;              // the value before its options ("tcp:bbs:23")
  std::string node, service;     // tcp: and listen:, HOST and PORT; an empty HOST is any address
  std::string path;              // unix: and a device
  int in_fd = -1, out_fd = -1;   // fd:
  std::uint16_t local_port = 0;  // inherited:PORT; 0 takes the only one there is
  bool telnet = false;
  std::optional<CharsetOption> charset;  // utf8 or auto; none: CP437 as the door sends it
  LineWiring wiring;
};

// False, with a one-line reason in error, for a value that names no line or has an unknown
// option. Nothing is opened or looked at on the host.
bool parse_line_value(std::string_view value, LineValue& named, std::string& error);

struct AddressListFree {
  void operator()(addrinfo* first) const;
};
using AddressList = std::unique_ptr<addrinfo, AddressListFree>;

// The stream addresses HOST and PORT of a tcp: or listen: value stand for (to bind to when
// passive); none, with the resolver's reason in error, when they stand for nothing.
AddressList resolve_line_address(const LineValue& named, bool passive, std::string& error);

}  // namespace host
