// The 8250/16550 UARTs behind the I/O ports, and the BIOS serial services (INT 14h).
#pragma once

namespace pc {

class Machine;

class Serial {
 public:
  explicit Serial(Machine& m) : machine_(m) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace pc
