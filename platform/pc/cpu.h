// The CPU's interrupt flag and the first interrupt controller (8259): mask register at port 0x21,
// end of interrupt at port 0x20, vectors 0x08-0x0F. Owned by the UART model.
#pragma once

namespace pc {

class Machine;

class Cpu {
 public:
  explicit Cpu(Machine& m) : machine_(m) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

class Pic {
 public:
  explicit Pic(Machine& m) : machine_(m) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace pc
