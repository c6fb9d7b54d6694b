// The printer ports behind INT 17h.
#pragma once

namespace pc {

class Machine;

class Printer {
 public:
  explicit Printer(Machine& m) : machine_(m) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace pc
