// The serial driver: port selection, the interrupt back end with its handler and rings, the BIOS
// back end over INT 14h, and the operations both share.
#include "comm/serial.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/carrier.h"
#include "comm/events.h"
#include "platform/pc/cpu.h"
#include "platform/pc/uart.h"
#include "session/session.h"
#include "support/clock.h"
#include "support/numbers.h"
#include "support/system.h"

namespace comm {

namespace {

using namespace pc::uart_bits;

constexpr std::uint8_t kFifoOnTrigger14 = 0xC1;
constexpr std::uint8_t kEnableReceiveAndTransmit = 0x03;
constexpr std::uint8_t kCtrlK = 11;
constexpr std::uint8_t kStopCharSend = 19;

// A handler pass services every cause the UART reports; this only guards against hardware that
// never stops reporting one (a full transmit ring is at most 3000 passes).
constexpr int kMaxHandlerPasses = 8192;

// A wait for output held by the caller's stop character or by CTS, with no keyboard time-out
// set, ends the session after this long.
constexpr std::int32_t kDefaultHoldLimitSeconds = 600;

// output_backed_up lets the line move at every this many yes answers: often enough that the
// machine's pumps (a millisecond apart) come on time in a scan's busy loop.
constexpr std::uint8_t kBackedUpAsksPerLook = 16;

bool no_port(const session::Session& s) {
  return s.config.comm_port == 0;
}
bool port_open(const session::Session& s) {
  return s.comm.port_base != kPortUnset;
}

std::uint8_t port_in(session::Session& s, std::uint8_t reg) {
  return pc::PortBlock(s.machine, s.comm.port_base).in(reg);
}
void port_out(session::Session& s, std::uint8_t reg, std::uint8_t value) {
  pc::PortBlock(s.machine, s.comm.port_base).out(reg, value);
}

std::uint16_t bios_port(const session::Session& s) {
  return static_cast<std::uint16_t>(s.config.comm_port - 1);
}

void advance(std::uint16_t& position) {
  position = position == ByteRing::kSize ? 1 : static_cast<std::uint16_t>(position + 1);
}

bool store(ByteRing& ring, std::uint8_t b) {
  if (ring.count >= ByteRing::kSize) return false;
  ring.data[ring.head - 1u] = b;
  advance(ring.head);
  ++ring.count;
  return true;
}

// store for each character of text, in at most two copies (up to the ring's end, then from its
// start): what a throttle cut short left no room for is dropped.
void store_all(ByteRing& ring, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), ByteRing::kSize - ring.count);
  const std::size_t at = ring.head - 1u;
  const std::size_t to_end = std::min<std::size_t>(n, ByteRing::kSize - at);
  std::memcpy(ring.data.data() + at, text.data(), to_end);
  std::memcpy(ring.data.data(), text.data() + to_end, n - to_end);
  const std::size_t next = (at + n) % ByteRing::kSize;
  ring.head = static_cast<std::uint16_t>(next + 1);
  ring.count = static_cast<std::uint16_t>(ring.count + n);
}

std::uint8_t take(ByteRing& ring) {
  const std::uint8_t b = ring.data[ring.tail - 1u];
  advance(ring.tail);
  --ring.count;
  return b;
}

void interrupt_entry(void* context) {
  service_interrupt(*static_cast<session::Session*>(context));
}

// Ends the run: the board names a port that nothing on this machine answers at.
[[noreturn]] void unwired_port_error(session::Session& s) {
  const std::string com = "COM" + std::to_string(s.config.comm_port);
  std::string where;
  if (!s.state.use_bios_serial) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%Xh", static_cast<unsigned>(s.comm.port_base));
    where = std::string(" (I/O address ") + hex + ")";
  }
  // Nothing more is tried on a port that is not there. The port number stays: with none at all
  // the caller would count as gone, and the error would be reported as a lost carrier.
  s.comm.port_base = kPortUnset;
  fatal_error(*s.comm.events, " " + com + where + " has no line: set TALLYSCOPE_" + com);
}

// The seconds a held output may wait before the session ends as on a keyboard time-out.
std::int32_t hold_limit(session::Session& s) {
  const std::int32_t limit = idle_limit_seconds(s);
  return limit > 0 ? limit : kDefaultHoldLimitSeconds;
}

// What ends a wait for the line to take output (the transmit ring, or the BIOS back end's next
// byte): the carrier gone; the session over while the output does not move; output held by the stop
// character or CTS past the hold limit (which ends the session as the keyboard time-out does).
class OutputWait {
 public:
  explicit OutputWait(session::Session& s) : s_(s) {}

  bool should_end() {
    if (!carrier_present(s_)) return true;
    const bool cts_low = !s_.config.ignore_cts && (port_in(s_, pc::kModemStatus) & kMsrCts) == 0;
    const bool held = s_.comm.output_stopped || cts_low;
    if (!held) {
      held_since_ = -1;
      return false;
    }
    // Nobody is left to release it: the session is over, or only its logoff file goes out.
    if (s_.state.session_over || s_.state.showing_logoff_file) return true;
    const std::int64_t now = support::elapsed_ms(s_);
    if (held_since_ < 0) held_since_ = now;
    if (now - held_since_ < std::int64_t{hold_limit(s_)} * 1000) return false;
    // Marked over first: the message's own line end must not wait here again.
    s_.state.session_over = true;
    idle_timeout_expired(s_);
    return true;
  }

 private:
  session::Session& s_;
  std::int64_t held_since_ = -1;  // support::elapsed_ms when the output was first held
};

// The BIOS back end's sending. Each byte waits, as the interrupt back end's queued ones do, until
// the line has taken the byte before it, and the wait ends as theirs does: a line that takes
// nothing for good is a lost carrier here as well, not a second's time-out for every byte.
// The bytes the transmitter takes at once go in one INT 14h run (scripts/bench: the BIOS back
// end's scans as fast as the interrupt back end's).
void bios_send(session::Session& s, std::string_view text) {
  OutputWait wait(s);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t done = 0;
  for (;;) {
    done += s.machine.serial.int14_send(bios_port(s), {bytes + done, text.size() - done});
    if (done == text.size()) return;
    support::give_up_time_slice(s);
    if (wait.should_end()) return;  // what is left of the text is dropped
  }
}

void wait_for_transmit_ring(session::Session& s, std::uint16_t at_most) {
  OutputWait wait(s);
  while (s.comm.transmit_ring.count > at_most) {
    comm_kick(s);
    if (s.comm.transmit_ring.count <= at_most) break;
    support::give_up_time_slice(s);
    if (wait.should_end()) break;
  }
}

}  // namespace

void reset_ring(ByteRing& ring) {
  ring.head = 1;
  ring.tail = 1;
  ring.count = 0;
}

void reset_rings(session::Session& s) {
  reset_ring(s.comm.receive_ring);
  reset_ring(s.comm.transmit_ring);
}

void select_port(session::Session& s) {
  CommState& c = s.comm;
  c.output_stopped = false;
  if (s.config.comm_port < 0 || s.config.comm_port > 8) s.config.comm_port = 0;
  if (s.config.comm_port != 0) {
    const int com_index = s.config.comm_port - 1;
    std::uint16_t base =
        support::digits_word(s.machine.dos.get_environment("COMBASE").value_or(""));
    if (base == 0) base = pc::Serial::usual_base(com_index);
    std::uint16_t irq = support::digits_word(s.machine.dos.get_environment("COMIRQ").value_or(""));
    if (irq == 0) irq = pc::Serial::usual_irq(com_index);
    if (base == 0 || irq == 0) {
      s.config.comm_port = 0;
    } else {
      c.port_base = base;
      c.port_irq = irq;
      // Only the first controller's IRQs have a vector and a mask bit here; comm_open refuses a
      // higher IRQ for the interrupt back end (the BIOS back end uses none).
      c.irq_vector = irq < 8 ? pc::Pic::vector_of(irq) : 0;
      c.irq_mask = irq < 8 ? pc::Pic::bit_of(irq) : 0;
    }
  }
  reset_rings(s);
  raise_dtr(s);
}

bool port_unwired(session::Session& s) {
  if (no_port(s)) return false;
  if (s.state.use_bios_serial) return s.machine.serial.com(s.config.comm_port - 1) == nullptr;
  return s.machine.serial.uart_at(s.comm.port_base) == nullptr;
}

bool line_unwatched(session::Session& s) {
  if (no_port(s)) return false;
  if (s.state.use_bios_serial) return s.machine.serial.com(s.config.comm_port - 1) == nullptr;
  return !port_open(s) || !s.comm.handler_saved;
}

void comm_open(session::Session& s) {
  if (s.state.local_mode) s.config.comm_port = 0;
  select_port(s);
  if (no_port(s)) return;
  if (port_unwired(s)) unwired_port_error(s);
  if (s.state.use_bios_serial) return;
  if (s.comm.port_irq > 7) {
    const std::string irq = std::to_string(s.comm.port_irq);
    s.comm.port_base = kPortUnset;  // not set up: nothing is sent, the line is not watched
    fatal_error(*s.comm.events,
                " COMIRQ " + irq + " is not on the first interrupt controller (1-7)");
  }

  CommState& c = s.comm;
  pc::Cpu& cpu = s.machine.cpu;
  c.saved_vector = s.machine.dos.get_vector(c.irq_vector);
  c.handler_saved = true;
  s.machine.dos.set_vector(c.irq_vector, pc::InterruptVector{&interrupt_entry, &s});

  cpu.cli();
  c.saved_lcr = port_in(s, pc::kLineControl);
  c.saved_mcr = port_in(s, pc::kModemControl);
  // With the divisor latch open, register 1 is the divisor's high byte: the latch is closed
  // before the interrupt enable register is read.
  port_out(s, pc::kLineControl, static_cast<std::uint8_t>(c.saved_lcr & ~kLcrDivisorLatch));
  c.saved_ier = port_in(s, pc::kInterruptEnable);
  c.saved_pic_mask = cpu.in(pc::Pic::kMaskPort);
  if (!support::env_switch_on(s, "NO16550")) port_out(s, pc::kFifoControl, kFifoOnTrigger14);
  port_out(s, pc::kModemControl,
           static_cast<std::uint8_t>(port_in(s, pc::kModemControl) | kMcrOut2));
  port_out(s, pc::kInterruptEnable, kEnableReceiveAndTransmit);
  cpu.out(pc::Pic::kMaskPort, static_cast<std::uint8_t>(cpu.in(pc::Pic::kMaskPort) & ~c.irq_mask));
  cpu.sti();
  cpu.cli();
  reset_ring(c.receive_ring);
  cpu.sti();
}

void comm_close(session::Session& s) {
  if (s.state.use_bios_serial) return;
  CommState& c = s.comm;
  if (!port_open(s) || !c.handler_saved) return;
  comm_drain(s);
  pc::Cpu& cpu = s.machine.cpu;
  cpu.cli();
  s.machine.dos.set_vector(c.irq_vector, c.saved_vector);
  // The interrupt enable register goes back while the divisor latch is still closed; the line
  // control register, latch bit and all, after it.
  port_out(s, pc::kInterruptEnable, c.saved_ier);
  port_out(s, pc::kLineControl, c.saved_lcr);
  port_out(s, pc::kModemControl, c.saved_mcr);
  const std::uint8_t mask = cpu.in(pc::Pic::kMaskPort);
  cpu.out(pc::Pic::kMaskPort,
          static_cast<std::uint8_t>((mask & ~c.irq_mask) | (c.saved_pic_mask & c.irq_mask)));
  if (!support::env_switch_on(s, "NO16550")) port_out(s, pc::kFifoControl, 0);
  cpu.sti();
  c.port_base = kPortUnset;
  c.port_irq = kPortUnset;
  c.handler_saved = false;
  c.saved_vector = {};
}

namespace {

// The handler's two steps, for a received byte and for an empty transmit holding register, on
// the UART's registers as found once for a handler's pass (pc::PortBlock or pc::HandlerPorts).
template <class Ports>
[[gnu::always_inline]] inline void receive_one_at(session::Session& s, Ports& port) {
  CommState& c = s.comm;
  const std::uint8_t lsr = port.in(pc::kLineStatus);
  if ((lsr & kLsrErrors) != 0) {
    port.in(pc::kData);
    return;
  }
  if ((lsr & kLsrDataReady) == 0) return;
  const std::uint8_t b = port.in(pc::kData);
  if (c.output_stopped) {
    resume_output(s);
    return;
  }
  if (b == c.stop_char) {
    c.output_stopped = true;
    return;
  }
  if (b == kCtrlK) {
    c.events->abort_output();
    return;
  }
  if (b == carrier_lost_code) return;
  store(c.receive_ring, b);
}

template <class Ports>
[[gnu::always_inline]] inline void transmit_one_at(session::Session& s, Ports& port) {
  CommState& c = s.comm;
  if (c.transmit_busy) [[unlikely]] {
    return;
  }
  c.transmit_busy = true;
  if ((port.in(pc::kLineStatus)&kLsrTransmitEmpty) != 0 && c.transmit_ring.count > 0 &&
      !c.output_stopped && (s.config.ignore_cts || (port.in(pc::kModemStatus)&kMsrCts) != 0)) {
    port.out(pc::kData, take(c.transmit_ring));
  }
  c.transmit_busy = false;
}

template <class Ports>
void service_causes(session::Session& s, Ports& port) {
  std::uint8_t id = port.in(pc::kInterruptId);
  for (int pass = 0; (id & kIirNonePending) == 0;) {
    switch ((id >> 1) & 3) {
      case 1:
        [[likely]] transmit_one_at(s, port);
        break;
      case 2:
        receive_one_at(s, port);
        break;
      case 0:
        port.in(pc::kModemStatus);
        break;
      default:
        port.in(pc::kLineStatus);  // a line-status cause is cleared by reading the status
        break;
    }
    id = port.in(pc::kInterruptId);
    if (++pass == kMaxHandlerPasses) break;
  }
}

}  // namespace

void service_interrupt(session::Session& s) {
  if (pc::Uart* uart = pc::HandlerPorts::uart_for(s.machine, s.comm.port_base)) {
    pc::HandlerPorts port(*uart);
    service_causes(s, port);
  } else {
    pc::PortBlock port(s.machine, s.comm.port_base);
    service_causes(s, port);
  }
  s.machine.cpu.out(pc::Pic::kCommandPort, pc::Pic::kEndOfInterrupt);
}

void comm_kick(session::Session& s) {
  if (s.comm.transmit_ring.count == 0 || no_port(s) || !port_open(s)) return;
  pc::Cpu& cpu = s.machine.cpu;
  const bool was_enabled = cpu.interrupts_enabled();
  cpu.cli();
  pc::PortBlock port(s.machine, s.comm.port_base);
  receive_one_at(s, port);
  transmit_one_at(s, port);
  if (was_enabled) cpu.sti();
}

void resume_output(session::Session& s) {
  s.comm.output_stopped = false;
  comm_kick(s);
}

void comm_send(session::Session& s, std::string_view text) {
  s.comm.stop_char = kStopCharSend;
  if (no_port(s)) return;
  if (text.size() > 255) text = text.substr(0, 255);
  if (s.state.use_bios_serial) {
    bios_send(s, text);
    return;
  }
  // Before the port is open there is nowhere to send to: the text is dropped.
  if (!port_open(s)) return;
  if (s.comm.transmit_ring.count > kThrottleHigh) comm_throttle(s);
  pc::Cpu& cpu = s.machine.cpu;
  // Each character is stored with interrupts disabled and enabled again after it. Storing one is
  // no platform boundary, so what enabling them can deliver between two characters is what the
  // controller holds already: with nothing there, the characters are stored in one run.
  cpu.cli();
  if (!s.machine.pic.deliverable()) {
    store_all(s.comm.transmit_ring, text);
  } else {
    for (const char ch : text) {
      cpu.cli();
      // A throttle cut short (carrier gone, session over) leaves the ring fuller than usual;
      // what does not fit is dropped rather than overwriting what waits.
      store(s.comm.transmit_ring, static_cast<std::uint8_t>(ch));
      cpu.sti();
    }
  }
  cpu.sti();
  comm_kick(s);
}

void comm_throttle(session::Session& s) {
  wait_for_transmit_ring(s, kThrottleLow);
}

void comm_drain(session::Session& s) {
  if (s.state.use_bios_serial) return;
  s.machine.cpu.sti();
  wait_for_transmit_ring(s, 0);
}

bool output_backed_up(session::Session& s) {
  if (no_port(s)) return false;
  const pc::Uart* uart = s.state.use_bios_serial ? s.machine.serial.com(s.config.comm_port - 1)
                                                 : s.machine.serial.uart_at(s.comm.port_base);
  if (uart == nullptr || !uart->output_backed_up()) return false;
  // Only the host line moving can change a yes, and it moves at platform boundaries. A scan that
  // only counts while the line backs up crosses none of its own, so every so many askings are
  // one, as reading the UART's status is: the line drains and the caller's keys come in.
  if (++s.comm.backed_up_asks < kBackedUpAsksPerLook) return true;
  s.comm.backed_up_asks = 0;
  s.machine.service_interrupts();
  return uart->output_backed_up();
}

bool input_pending(session::Session& s) {
  if (no_port(s)) return false;
  if (s.state.use_bios_serial) {
    poll_bios_serial(s);
    return s.comm.receive_ring.count != 0;
  }
  // Bytes arrive by interrupt; a loop that only asks this must still let them in.
  s.machine.service_interrupts();
  comm_kick(s);
  return s.comm.receive_ring.count > 0;
}

std::uint8_t comm_receive(session::Session& s) {
  CommState& c = s.comm;
  if (s.state.use_bios_serial) {
    while (!input_pending(s) && carrier_present(s)) support::give_up_time_slice(s);
    if (c.receive_ring.count == 0) return carrier_lost_code;
    return take(c.receive_ring);
  }
  if (no_port(s) || !port_open(s)) return carrier_lost_code;
  pc::Cpu& cpu = s.machine.cpu;
  for (;;) {
    comm_kick(s);
    cpu.cli();
    if (c.receive_ring.count > 0) {
      std::uint8_t b = take(c.receive_ring);
      cpu.sti();
      if (s.state.seven_bit) b &= 0x7F;
      return b;
    }
    cpu.sti();
    support::give_up_time_slice(s);
    if ((port_in(s, pc::kModemStatus) & kMsrDcd) == 0) {
      resume_output(s);
      return carrier_lost_code;
    }
  }
}

bool carrier_present(session::Session& s) {
  if (no_port(s)) return false;
  if (s.state.use_bios_serial) {
    poll_bios_serial(s);
    return (s.machine.serial.int14(0x03, 0, bios_port(s)).al & kMsrDcd) != 0;
  }
  if (!port_open(s)) return false;
  return (port_in(s, pc::kModemStatus) & kMsrDcd) != 0;
}

void poll_bios_serial(session::Session& s) {
  if (no_port(s)) return;
  if ((s.machine.serial.int14(0x03, 0, bios_port(s)).ah & kLsrDataReady) == 0) return;
  const pc::Int14Result r = s.machine.serial.int14(0x02, 0, bios_port(s));
  if ((r.ah & 0x80) != 0) return;  // nothing came after all
  store(s.comm.receive_ring, r.al);
}

void raise_dtr(session::Session& s) {
  if (no_port(s) || !port_open(s)) return;
  port_out(s, pc::kModemControl,
           static_cast<std::uint8_t>(port_in(s, pc::kModemControl) | kMcrDtr | kMcrRts));
}

void lower_dtr(session::Session& s) {
  if (no_port(s) || !port_open(s)) return;
  port_out(s, pc::kModemControl,
           static_cast<std::uint8_t>(port_in(s, pc::kModemControl) & ~kMcrDtr));
}

}  // namespace comm
