// A TALLYSCOPE_COMn value as read, before anything is opened: which line it names and the
// options after its commas. open_line opens what this says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/line.h"

namespace host {

enum class LineKind : std::uint8_t { stdio, fd, tcp, listen, device };

struct LineSpec {
  LineKind kind = LineKind::stdio;
  int fd = -1;          // fd: the descriptor number
  std::string address;  // tcp, listen: "HOST:PORT" as given
  std::string node;     // tcp, listen: the host without brackets ("" = any address)
  std::string service;  // tcp, listen: the port
  std::string path;     // device: the tty's path
  bool telnet = false;
  LineWiring wiring;
};

// Reads "stdio", "fd:N", "tcp:HOST:PORT", "listen:HOST:PORT" or a device path, then the options
// "telnet", "base=N" and "irq=N" (N decimal, or hexadecimal after 0x). False, with the reason in
// error, when the value says something else; a wrong option is named before a wrong line.
bool parse_line_spec(std::string_view value, LineSpec& spec, std::string& error);

}  // namespace host
