// DOS services (INT 21h): files with sharing and locks, find-first, directories, environment, memory, date and time, vectors.
#pragma once

namespace pc {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& m) : machine_(m) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace pc
