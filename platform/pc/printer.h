// The printer ports behind INT 17h: LPT1..LPT3, each wired to a host file or device (write side
// of a host::LineDevice) or to nothing, in which case every call reports a time-out.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

class Printer {
 public:
  // Status bits (AH after the call).
  static constexpr std::uint8_t kTimeOut = 0x01;
  static constexpr std::uint8_t kIoError = 0x08;
  static constexpr std::uint8_t kSelected = 0x10;
  static constexpr std::uint8_t kOutOfPaper = 0x20;
  static constexpr std::uint8_t kAcknowledge = 0x40;
  static constexpr std::uint8_t kNotBusy = 0x80;

  explicit Printer(Machine& m) : machine_(m) {}

  // Function 0: prints one character on port (0 = LPT1) and gives the status. A port that is not
  // wired, or a device that takes nothing, gives kTimeOut.
  std::uint8_t print_char(int port, std::uint8_t c);
  // Function 1: initialises the port; function 2: its status.
  std::uint8_t initialize(int port) { return status(port); }
  std::uint8_t status(int port);

 private:
  Machine& machine_;
};

}  // namespace pc
