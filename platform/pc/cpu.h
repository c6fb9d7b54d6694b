// The CPU's interrupt flag and port I/O, and the first interrupt controller (8259): mask register
// at port 0x21, end of interrupt at port 0x20, IRQ 0-7 on vectors 0x08-0x0F.
//
// Hardware interrupts are delivered only at platform boundaries (port I/O, sti, clock reads, giving
// up the time slice) and only while the interrupt flag is set, by calling the handler installed on
// the vector (Dos::set_vector). That keeps "at interrupt time" true to the PC and every run
// deterministic.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

class Cpu {
 public:
  explicit Cpu(Machine& m) : machine_(m) {}

  // The interrupt flag. sti delivers what the controller holds at once.
  void cli() { interrupts_enabled_ = false; }
  inline void sti();  // (sti, in and out are defined in machine.h)
  [[nodiscard]] bool interrupts_enabled() const { return interrupts_enabled_; }

  // Port I/O: the UART registers at each COM port's base address and the controller's ports 0x20
  // and 0x21; any other port reads 0xFF and ignores writes. Each access is a platform boundary.
  inline std::uint8_t in(std::uint16_t port);
  inline void out(std::uint16_t port, std::uint8_t value);

  // Runs the handler on a vector (the DOS vector table) as the CPU runs a hardware interrupt:
  // interrupt flag cleared on entry, restored on exit. An empty vector is the BIOS's default
  // handler, which only acknowledges the interrupt at the controller.
  void run_interrupt(std::uint8_t vector);

 private:
  Machine& machine_;
  bool interrupts_enabled_ = true;
};

class Pic {
 public:
  static constexpr std::uint16_t kCommandPort = 0x20;
  static constexpr std::uint16_t kMaskPort = 0x21;
  static constexpr std::uint8_t kFirstVector = 0x08;
  static constexpr std::uint8_t kEndOfInterrupt = 0x20;

  // The vector IRQ irq (0-7) raises, and its bit in the mask and request registers.
  static constexpr std::uint8_t vector_of(int irq) {
    return static_cast<std::uint8_t>(kFirstVector + irq);
  }
  static constexpr std::uint8_t bit_of(int irq) { return static_cast<std::uint8_t>(1u << irq); }

  // Port 0x21 reads and writes the mask register; port 0x20 takes the end-of-interrupt command
  // (0x20 clears the highest-priority in-service bit) and reads the request register.
  std::uint8_t read(std::uint16_t port) const;
  void write(std::uint16_t port, std::uint8_t value);

  // The level of each request line, bit n for IRQ n; a rising edge latches a request.
  void set_request_lines(std::uint8_t levels) {
    // Edge-triggered, as the PC programs it: a request is latched when a line rises.
    requests_ = static_cast<std::uint8_t>(requests_ | (levels & ~levels_));
    levels_ = levels;
  }

  // Takes the highest-priority request that is unmasked and not blocked by one in service, marks
  // it in service and gives its vector; false when there is none.
  bool acknowledge(std::uint8_t& vector) {
    if ((requests_ & ~mask_) == 0) return false;  // the usual case, at every boundary
    return acknowledge_request(vector);
  }

  // A request is latched and not masked (it may still wait for one in service).
  [[nodiscard]] bool deliverable() const { return (requests_ & ~mask_) != 0; }
  [[nodiscard]] std::uint8_t mask() const { return mask_; }
  [[nodiscard]] std::uint8_t in_service() const { return in_service_; }
  [[nodiscard]] std::uint8_t requests() const { return requests_; }
  // End-of-interrupt commands received so far (for tests of the handlers).
  [[nodiscard]] std::uint32_t end_of_interrupt_count() const { return eoi_count_; }

 private:
  bool acknowledge_request(std::uint8_t& vector);

  std::uint8_t mask_ = 0xB8;  // as a DOS machine usually leaves it: timer, keyboard, IRQ 2, 6 open
  std::uint8_t requests_ = 0;
  std::uint8_t in_service_ = 0;
  std::uint8_t levels_ = 0;
  std::uint32_t eoi_count_ = 0;
};

}  // namespace pc
