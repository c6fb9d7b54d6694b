// The BIOS keyboard buffer with two-part extended codes.
#pragma once

namespace pc {

class Machine;

class Keyboard {
 public:
  explicit Keyboard(Machine& m) : machine_(m) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace pc
