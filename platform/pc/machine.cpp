#include "platform/pc/machine.h"

#include <array>

#include "platform/host/clock.h"
#include "platform/host/console_device.h"
#include "platform/host/line.h"

namespace pc {

namespace {

// How long one time slice may wait for the host when nothing arrives (a key or a caller's byte
// ends the wait at once). Short enough for the door's delays and one-second checks; once the
// lines have been quiet for a second the slices grow, so that an idle door costs next to nothing.
constexpr int kSliceMs = 10;
constexpr int kQuietSliceMs = 40;
constexpr int kQuietAfterSlices = 100;

// Between time slices the host lines are asked for I/O at most this often, so that a busy loop
// of port accesses does not turn into a flood of system calls.
constexpr std::int64_t kPumpIntervalMs = 1;

// A busy loop crosses a platform boundary every few dozen nanoseconds; the clock is read only at
// every so many of them, as reading it costs more than the rest of the step.
constexpr int kBoundariesPerClockReading = 32;

// Bounds the interrupts delivered in one service pass; each is a new edge, so this only guards
// against a handler that keeps re-raising its own request.
constexpr int kMaxDeliveries = 64;

}  // namespace

Machine::Machine(const HostParts& parts)
    : cpu(*this),
      dos(*this),
      screen(parts.console),
      keyboard(parts.console),
      serial(*this),
      printer(*this),
      host_(parts) {
  for (int i = 0; i < Serial::kPorts; ++i) {
    host::LineDevice* line = host_.com[static_cast<std::size_t>(i)];
    if (line == nullptr) continue;
    const std::uint16_t base = line->wiring.base != 0 ? line->wiring.base : Serial::usual_base(i);
    std::uint8_t irq = line->wiring.irq != 0 ? line->wiring.irq : Serial::usual_irq(i);
    if (irq == 0) irq = 0xFF;  // on no request line of the first controller
    serial.wire(i, *line, base, irq);
  }
  if (host_.clock != nullptr) timer_origin_ms_ = host_.clock->monotonic_ms();
}

void Machine::pump_lines() {
  ++pumps_;
  for (Uart* u : serial.wired()) {
    u->hand_over();
    u->line().pump();
    u->line_pumped();
  }
  if (host_.clock != nullptr) last_pump_ms_ = host_.clock->monotonic_ms();
}

void Machine::deliver_interrupts() {
  for (int n = 0; n < kMaxDeliveries; ++n) {
    pic.set_request_lines(serial.request_lines());
    if (!cpu.interrupts_enabled()) return;
    std::uint8_t vector = 0;
    if (!pic.acknowledge(vector)) return;
    cpu.run_interrupt(vector);
  }
}

void Machine::service_now() {
  servicing_ = true;
  if (--boundaries_to_clock_reading_ <= 0) {
    boundaries_to_clock_reading_ = kBoundariesPerClockReading;
    if (host_.clock != nullptr && host_.clock->monotonic_ms() - last_pump_ms_ >= kPumpIntervalMs) {
      pump_lines();
    }
  }
  serial.transfer_all();
  deliver_interrupts();
  servicing_ = false;
}

std::int64_t Machine::ms_since_hangup_signal() const {
  if (host_.clock == nullptr) return -1;
  const std::int64_t at = host_.clock->hangup_signal_ms();
  if (at < 0) return -1;
  const std::int64_t since = host_.clock->monotonic_ms() - at;
  return since < 0 ? 0 : since;
}

std::int64_t Machine::timer_ms() {
  const std::int64_t now = host_.clock != nullptr ? host_.clock->monotonic_ms() : 0;
  service_interrupts();
  return now - timer_origin_ms_;
}

void Machine::give_up_time_slice() {
  // What the lines still hold goes to the host before the wait: a key's echo would otherwise
  // sit out the whole slice.
  if (!servicing_) {
    for (Uart* u : serial.wired()) {
      if (u->output_staged() || u->line().output_waiting()) {
        pump_lines();
        break;
      }
    }
  }
  std::array<int, Serial::kPorts + 1> fds{};
  std::size_t count = 0;
  bool ready = false;
  bool busy = false;
  std::uint64_t traffic = 0;
  for (int i = 0; i < Serial::kPorts; ++i) {
    Uart* u = serial.com(i);
    if (u == nullptr) continue;
    // Bytes already taken in from the host and not yet in the UART: no reason to wait.
    if (u->line().available() > 0 && u->has_room()) ready = true;
    if (u->holding_output()) busy = true;  // the host is slow to take output: keep at it
    traffic += u->traffic();
    const int fd = u->line().wait_fd();
    if (fd >= 0) fds[count++] = fd;
  }
  if (traffic != last_traffic_ || busy) {
    quiet_slices_ = 0;
  } else if (quiet_slices_ < kQuietAfterSlices) {
    ++quiet_slices_;
  }
  last_traffic_ = traffic;
  if (host_.console != nullptr) {
    const int fd = host_.console->wait_fd();
    if (fd >= 0) fds[count++] = fd;
  }
  if (host_.clock != nullptr) {
    const int wait = quiet_slices_ >= kQuietAfterSlices ? kQuietSliceMs : kSliceMs;
    host_.clock->idle(std::span<const int>(fds.data(), count), ready ? 0 : wait);
  }
  if (!servicing_) pump_lines();
  service_interrupts();
}

}  // namespace pc
