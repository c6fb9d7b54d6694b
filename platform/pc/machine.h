// The PC the system was written for, as a small model: DOS services, the BIOS calls, the UART and
// interrupt controller, the text screen and the keyboard. Code above platform/ reaches the host
// only through this object; platform/host supplies what each part stands on here.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/cpu.h"
#include "platform/pc/dos.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/screen.h"
#include "platform/pc/uart.h"

namespace host {
class Clock;
class FileSystem;
class Environment;
class LineDevice;
class ConsoleDevice;
class ErrorStream;
}  // namespace host

namespace pc {

// What the machine stands on. Every pointer may be left null where a test does not need the part,
// except clock, files and environment.
struct HostParts {
  host::Clock* clock = nullptr;
  host::FileSystem* files = nullptr;
  host::Environment* environment = nullptr;
  std::array<host::LineDevice*, 8> com{};       // COM1..COM8
  host::ConsoleDevice* console = nullptr;       // the sysop's screen and keyboard
  std::array<host::LineDevice*, 3> lpt{};       // LPT1..LPT3 (write side only)
  host::ErrorStream* standard_error = nullptr;  // where DOS handle 2 writes go
};

class Machine {
 public:
  explicit Machine(const HostParts& parts);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const HostParts& host() const { return host_; }

  // Delivers pending hardware interrupts while the CPU's interrupt flag is set. Every platform
  // boundary (port I/O, clock reads, giving up the time slice) calls it.
  void service_interrupts() {
    if (!servicing_) service_now();
  }
  // A handler that service_interrupts called is running: until it returns, a boundary delivers
  // nothing (handlers never enable interrupts) and takes no step.
  [[nodiscard]] bool servicing() const { return servicing_; }

  // Gives the processor away for a few milliseconds, waiting in the host for line or keyboard
  // input instead of spinning; then delivers what arrived.
  void give_up_time_slice();

  // How long ago the host signalled that it hung up on the caller (SIGHUP, SIGTERM), in ms; -1
  // while it has not. Such a host ends the program soon after: not a PC's event, but the one
  // bound on the time the program has left.
  [[nodiscard]] std::int64_t ms_since_hangup_signal() const;

  // What the timer interrupt has counted since the machine started, in ms (the BIOS tick count
  // at 0040:006C, here finer than its 55 ms ticks and not reset at midnight). A setting of the
  // date and time, the host's wall clock stepping, does not move it: waits and time-outs are
  // measured on it, the time of day is DOS's (Dos::get_time).
  std::int64_t timer_ms();

  // Times the host lines have been asked for I/O so far.
  [[nodiscard]] std::uint64_t pumps() const { return pumps_; }
  // Every wired UART is quiet (Uart::quiet): nothing more can come from a caller before the
  // lines are pumped again.
  [[nodiscard]] bool lines_quiet() const {
    for (const Uart* u : serial.wired()) {
      if (!u->quiet()) return false;
    }
    return true;
  }

  Cpu cpu;
  Pic pic;
  Dos dos;
  Screen screen;
  Keyboard keyboard;
  Serial serial;    // the UARTs behind the I/O ports and INT 14h
  Printer printer;  // INT 17h

 private:
  void service_now();
  void pump_lines();
  void deliver_interrupts();

  HostParts host_;
  std::int64_t timer_origin_ms_ = 0;     // the host's monotonic count when the machine started
  bool servicing_ = false;               // service_interrupts is running (handlers do port I/O)
  std::int64_t last_pump_ms_ = -1;       // when the host lines were last asked for I/O
  int boundaries_to_clock_reading_ = 0;  // service_interrupts calls until the clock is read
  std::uint64_t pumps_ = 0;
  std::uint64_t last_traffic_ = 0;  // line bytes moved as of the last time slice
  int quiet_slices_ = 0;            // time slices in a row in which no line byte moved
};

// The CPU's boundaries, here where the machine is complete: a driver crosses them for every
// byte it moves.

inline void Cpu::sti() {
  interrupts_enabled_ = true;
  // Every boundary has shown the controller the request lines as they are, so what sti can
  // deliver is what the controller holds; a driver storing a text byte by byte between cli and
  // sti crosses no other boundary, and needs no full service pass for every byte.
  if (machine_.pic.deliverable()) machine_.service_interrupts();
}

inline std::uint8_t Cpu::in(std::uint16_t port) {
  std::uint8_t value = 0xFF;
  if (port == Pic::kCommandPort || port == Pic::kMaskPort) {
    value = machine_.pic.read(port);
  } else if (Uart* uart = machine_.serial.uart_at(port)) {
    value = uart->read(static_cast<std::uint8_t>(port - uart->base()));
  }
  machine_.service_interrupts();
  return value;
}

inline void Cpu::out(std::uint16_t port, std::uint8_t value) {
  if (port == Pic::kCommandPort || port == Pic::kMaskPort) {
    machine_.pic.write(port, value);
  } else if (Uart* uart = machine_.serial.uart_at(port)) {
    uart->write(static_cast<std::uint8_t>(port - uart->base()), value);
  }
  machine_.service_interrupts();
}

// The eight ports from a device's base address, found once for a run of accesses (a driver's
// pass over its registers): in and out here are Cpu::in and Cpu::out at base + offset, and the
// registers of the UART a driver talks to are answered without a search, each access inline as
// the code of the one register it names.
class PortBlock {
 public:
  PortBlock(Machine& m, std::uint16_t base)
      : machine_(m), uart_(m.serial.first_with_base(base)), base_(base) {}

  [[gnu::always_inline]] std::uint8_t in(std::uint8_t offset) {
    if (uart_ == nullptr) return machine_.cpu.in(static_cast<std::uint16_t>(base_ + offset));
    const std::uint8_t value = uart_->read(offset);
    machine_.service_interrupts();
    return value;
  }
  [[gnu::always_inline]] void out(std::uint8_t offset, std::uint8_t value) {
    if (uart_ == nullptr) {
      machine_.cpu.out(static_cast<std::uint16_t>(base_ + offset), value);
      return;
    }
    uart_->write(offset, value);
    machine_.service_interrupts();
  }

 private:
  Machine& machine_;
  Uart* uart_;
  std::uint16_t base_;
};

// The same eight ports as a handler that service_interrupts called sees them on the UART the
// model wires first: until the handler returns a boundary delivers nothing and takes no step,
// so each access is the register's own code, with no test of its own (a handler's pass sends
// every byte of a scan's progress). Null when such a handler would not reach that UART.
class HandlerPorts {
 public:
  static Uart* uart_for(Machine& m, std::uint16_t base) {
    return m.servicing() ? m.serial.first_with_base(base) : nullptr;
  }
  explicit HandlerPorts(Uart& uart) : uart_(uart) {}

  [[gnu::always_inline]] std::uint8_t in(std::uint8_t offset) { return uart_.read(offset); }
  [[gnu::always_inline]] void out(std::uint8_t offset, std::uint8_t value) {
    uart_.write(offset, value);
  }

 private:
  Uart& uart_;
};

}  // namespace pc
