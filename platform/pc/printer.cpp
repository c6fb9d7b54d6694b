#include "platform/pc/printer.h"

#include <span>

#include "platform/host/line.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

host::LineDevice* wired(Machine& m, int port) {
  if (port < 0 || port >= static_cast<int>(m.host().lpt.size())) return nullptr;
  return m.host().lpt[static_cast<std::size_t>(port)];
}

}  // namespace

std::uint8_t Printer::status(int port) {
  return wired(machine_, port) == nullptr ? kTimeOut : (kNotBusy | kSelected);
}

std::uint8_t Printer::print_char(int port, std::uint8_t c) {
  host::LineDevice* lpt = wired(machine_, port);
  if (lpt == nullptr) return kTimeOut;
  const std::uint8_t byte[1] = {c};
  // The BIOS waits a while for a busy printer; one more chance after the host has taken what
  // waits stands for that wait.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (lpt->write(std::span<const std::uint8_t>(byte, 1)) == 1) {
      lpt->pump();
      return kNotBusy | kSelected;
    }
    lpt->pump();
  }
  return kTimeOut;
}

}  // namespace pc
