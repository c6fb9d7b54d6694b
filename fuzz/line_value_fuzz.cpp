// TALLYSCOPE_COMn values of arbitrary bytes: the parser takes the value or gives a reason, and a
// value it took, written again in its plain form, reads back as the same line and options.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host/line_value.h"

namespace {

using Kind = host::LineValue::Kind;

// Leaves out base, which holds the line's text as given: the plain form may spell the same line
// differently. A new option field must be added both here and in written(), or its loss on the way
// goes unseen.
bool same(const host::LineValue& a, const host::LineValue& b) {
  return a.kind == b.kind && a.node == b.node && a.service == b.service && a.path == b.path &&
         a.in_fd == b.in_fd && a.out_fd == b.out_fd && a.local_port == b.local_port &&
         a.telnet == b.telnet && a.charset == b.charset && a.wiring.base == b.wiring.base &&
         a.wiring.irq == b.wiring.irq;
}

// A node with a colon in it goes in brackets, so that its own colons stay apart from the one
// before the service: node "::1" and service "23" give "[::1]:23".
std::string address(const host::LineValue& v) {
  const bool v6 = v.node.find(':') != std::string::npos;
  return (v6 ? "[" + v.node + "]" : v.node) + ":" + v.service;
}

// The value in its plain form: decimal numbers, each option once.
std::string written(const host::LineValue& v) {
  std::string out;
  switch (v.kind) {
    case Kind::stdio:
      out = "stdio";
      break;
    case Kind::fd:
      out = "fd:" + std::to_string(v.in_fd);
      // Equal descriptors are written once: 3 and 3 give "fd:3", 3 and 4 give "fd:3:4".
      if (v.out_fd != v.in_fd) out += ":" + std::to_string(v.out_fd);
      break;
    case Kind::tcp:
      out = "tcp:" + address(v);
      break;
    case Kind::listen:
      out = "listen:" + address(v);
      break;
    case Kind::unix_socket:
      out = "unix:" + v.path;
      break;
    case Kind::inherited:
      out = v.local_port == 0 ? "inherited" : "inherited:" + std::to_string(v.local_port);
      break;
    case Kind::device:
      out = v.path;
      break;
  }
  if (v.telnet) out += ",telnet";
  // An unset charset writes nothing, because same() tells it apart from a set one.
  if (v.charset) out += *v.charset == host::CharsetOption::utf8 ? ",utf8" : ",auto";
  if (v.wiring.base != 0) out += ",base=" + std::to_string(v.wiring.base);
  if (v.wiring.irq != 0) out += ",irq=" + std::to_string(v.wiring.irq);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input is not turned away: it reaches the parser as an empty value.
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  host::LineValue v;
  std::string error;
  if (!host::parse_line_value(value, v, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Whatever the options, the line is the text before the first comma.
  const std::string_view line = value.substr(0, value.find(','));
  // With no comma, find gives npos and substr keeps the whole value.
  if (v.base != line) std::abort();
  switch (v.kind) {
    case Kind::stdio:
      if (line != "stdio") std::abort();
      break;
    case Kind::fd:
      if (!line.starts_with("fd:") || v.in_fd < 0 || v.out_fd < 0) std::abort();
      break;
    case Kind::tcp:
    case Kind::listen:
      if (!line.starts_with(v.kind == Kind::tcp ? "tcp:" : "listen:")) std::abort();
      if (v.service.empty()) std::abort();
      break;
    case Kind::unix_socket:
      // The 5 is the length of "unix:", so "unix:/a" must leave the path "/a".
      if (!line.starts_with("unix:") || v.path.empty() || line.substr(5) != v.path) std::abort();
      break;
    case Kind::inherited:
      // Only the start is compared, since a colon and a port may follow.
      if (!line.starts_with("inherited")) std::abort();
      break;
    case Kind::device:
      if (!line.starts_with('/') || v.path != line) std::abort();
      break;
  }
  if (v.wiring.irq > 7) std::abort();
  // Without a comma there are no options, so each option field must still be unset or zero.
  if (value.find(',') == std::string_view::npos &&
      (v.telnet || v.charset || v.wiring.base != 0 || v.wiring.irq != 0)) {
    std::abort();
  }

  host::LineValue again;
  // same() runs only once the second parse has succeeded, so it never compares a half-filled
  // value.
  if (!host::parse_line_value(written(v), again, error) || !same(v, again)) std::abort();
  return 0;
}
