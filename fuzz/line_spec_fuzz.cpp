// TALLYSCOPE_COMn values of arbitrary bytes: the parser takes the value or gives a reason, and a
// value it took, written again in its plain form, reads back as the same line and options.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host/line_spec.h"

namespace {

bool same(const host::LineSpec& a, const host::LineSpec& b) {
  return a.kind == b.kind && a.fd == b.fd && a.address == b.address && a.node == b.node &&
         a.service == b.service && a.path == b.path && a.telnet == b.telnet &&
         a.wiring.base == b.wiring.base && a.wiring.irq == b.wiring.irq;
}

// The value in its plain form: decimal numbers, each option once.
std::string written(const host::LineSpec& spec) {
  std::string out;
  switch (spec.kind) {
    case host::LineKind::stdio:
      out = "stdio";
      break;
    case host::LineKind::fd:
      out = "fd:" + std::to_string(spec.fd);
      break;
    case host::LineKind::tcp:
      out = "tcp:" + spec.address;
      break;
    case host::LineKind::listen:
      out = "listen:" + spec.address;
      break;
    case host::LineKind::device:
      out = spec.path;
      break;
  }
  if (spec.telnet) out += ",telnet";
  if (spec.wiring.base != 0) out += ",base=" + std::to_string(spec.wiring.base);
  if (spec.wiring.irq != 0) out += ",irq=" + std::to_string(spec.wiring.irq);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  host::LineSpec spec;
  std::string error;
  if (!host::parse_line_spec(value, spec, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Whatever the options, the line is the text before the first comma.
  const std::string_view line = value.substr(0, value.find(','));
  switch (spec.kind) {
    case host::LineKind::stdio:
      if (line != "stdio") std::abort();
      break;
    case host::LineKind::fd:
      if (!line.starts_with("fd:") || spec.fd < 0 || spec.fd > 65535) std::abort();
      break;
    case host::LineKind::tcp:
    case host::LineKind::listen: {
      const std::string_view prefix = spec.kind == host::LineKind::tcp ? "tcp:" : "listen:";
      if (!line.starts_with(prefix) || line.substr(prefix.size()) != spec.address) std::abort();
      if (spec.service.empty() || spec.service.find(':') != std::string::npos) std::abort();
      if (spec.address != spec.node + ":" + spec.service &&
          spec.address != "[" + spec.node + "]:" + spec.service) {
        std::abort();
      }
      break;
    }
    case host::LineKind::device:
      if (!line.starts_with('/') || spec.path != line) std::abort();
      break;
  }
  if (spec.wiring.irq > 7) std::abort();
  if (value.find(',') == std::string_view::npos &&
      (spec.telnet || spec.wiring.base != 0 || spec.wiring.irq != 0)) {
    std::abort();
  }

  host::LineSpec again;
  if (!host::parse_line_spec(written(spec), again, error) || !same(spec, again)) std::abort();
  return 0;
}
