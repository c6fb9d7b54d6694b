// The text screen: cells of character and attribute, window, cursor, teletype output, video BIOS.
#pragma once

namespace pc {

class Machine;

class Screen {
 public:
  explicit Screen(Machine& m) : machine_(m) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace pc
