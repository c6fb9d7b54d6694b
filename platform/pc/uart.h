// The 8250/16550 UARTs behind the I/O ports, and the BIOS serial services (INT 14h).
//
// Each COM port that has a host line wired to it is one UART at a base address on an IRQ. Bytes
// the host line received move into the UART's receive buffer (a 16-byte FIFO when the FIFO is on,
// one holding register otherwise) as room allows; a byte written to the transmit holding register
// goes to the host line as soon as the line takes it. A line that queues its output anyway
// (LineDevice::output_batch) is handed the bytes in pieces instead: they wait in the UART's stage
// until it is full, the line is pumped, the time slice is given up or the modem control changes.
// A line that takes no byte for a minute shows no carrier, so nothing can hold the node for ever.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/host/line.h"

namespace pc {

class Machine;

// Register offsets from the base address.
enum UartRegister : std::uint8_t {
  kData = 0,             // receive buffer (read) / transmit holding (write); divisor low with DLAB
  kInterruptEnable = 1,  // divisor high with DLAB
  kInterruptId = 2,      // read; FIFO control on write
  kFifoControl = 2,
  kLineControl = 3,
  kModemControl = 4,
  kLineStatus = 5,
  kModemStatus = 6,
  kScratch = 7,
};

// Bits of the registers the model implements.
namespace uart_bits {
inline constexpr std::uint8_t kIerReceive = 0x01, kIerTransmit = 0x02, kIerLineStatus = 0x04,
                              kIerModemStatus = 0x08;
inline constexpr std::uint8_t kIirNonePending = 0x01, kIirModemStatus = 0x00,
                              kIirTransmitEmpty = 0x02, kIirReceived = 0x04, kIirLineStatus = 0x06,
                              kIirTimeout = 0x0C, kIirFifos = 0xC0;
inline constexpr std::uint8_t kFcrEnable = 0x01, kFcrClearReceive = 0x02, kFcrClearTransmit = 0x04;
inline constexpr std::uint8_t kLcrDivisorLatch = 0x80;
inline constexpr std::uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08,
                              kMcrLoop = 0x10;
inline constexpr std::uint8_t kLsrDataReady = 0x01, kLsrOverrun = 0x02, kLsrParity = 0x04,
                              kLsrFraming = 0x08, kLsrBreak = 0x10, kLsrErrors = 0x1E,
                              kLsrTransmitEmpty = 0x20, kLsrIdle = 0x40;
inline constexpr std::uint8_t kMsrDeltaCts = 0x01, kMsrDeltaDsr = 0x02, kMsrDeltaDcd = 0x08,
                              kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRing = 0x40, kMsrDcd = 0x80;
}  // namespace uart_bits

enum class UartKind { k8250, k16550 };

class Uart {
 public:
  static constexpr std::size_t kFifoSize = 16;
  static constexpr std::int64_t kStallLimitMs = 60'000;

  Uart(Machine& m, host::LineDevice& line, std::uint16_t base, std::uint8_t irq,
       UartKind kind = UartKind::k16550);
  ~Uart();
  Uart(const Uart&) = delete;
  Uart& operator=(const Uart&) = delete;

  [[nodiscard]] std::uint16_t base() const { return base_; }
  [[nodiscard]] std::uint8_t irq() const { return irq_; }
  [[nodiscard]] host::LineDevice& line() { return line_; }

  // Register access by offset 0-7. The registers a driver touches for every byte it sends are
  // answered here; the rest in read_other and write_other. Inline, so that an access to a
  // register named by a constant is the code of that register alone. The likely paths are
  // those of a driver sending a run of bytes, laid out without a jump between them.
  [[gnu::always_inline]] std::uint8_t read(std::uint8_t offset) {
    using namespace uart_bits;
    switch (offset & 7) {
      case kInterruptId: {
        if (steady_) [[likely]] {
          // Nothing received, no error, no modem change: the transmitter is the one cause.
          if (!thre_pending_ || (ier_ & kIerTransmit) == 0) return iir_fifo_bits_ | kIirNonePending;
          thre_pending_ = false;
          return iir_fifo_bits_ | kIirTransmitEmpty;
        }
        const std::uint8_t id = interrupt_id();
        // Reading the identification that names the empty transmitter acknowledges it.
        if ((id & 0x0F) == kIirTransmitEmpty) thre_pending_ = false;
        return id;
      }
      case kLineStatus: {
        if (steady_) [[likely]] {
          return kLsrTransmitEmpty | kLsrIdle;
        }
        // Cleared only when set: a store here would be one more for every byte a driver sends.
        std::uint8_t lsr = lsr_errors_;
        if (lsr != 0) lsr_errors_ = 0;
        if (!rx_.empty()) {
          lsr |= kLsrDataReady;
          lsr |= rx_.front().errors;
          rx_.front().errors = 0;
        }
        if (!thr_full_) lsr |= kLsrTransmitEmpty | kLsrIdle;
        note_steadiness();
        return lsr;
      }
      case kModemStatus: {
        if (steady_) [[likely]] {
          return msr_last_;
        }
        transfer();
        const auto msr = static_cast<std::uint8_t>(msr_last_ | msr_delta_);
        if (msr_delta_ != 0) msr_delta_ = 0;
        note_steadiness();
        return msr;
      }
      default:
        return read_other(offset);
    }
  }
  [[gnu::always_inline]] void write(std::uint8_t offset, std::uint8_t value) {
    if ((offset & 7) != kData || (lcr_ & uart_bits::kLcrDivisorLatch) != 0) {
      write_other(offset, value);
      return;
    }
    if (pass_on(value)) [[likely]] {
      sent();
    } else {
      thr_ = value;
      thre_pending_ = false;
      thr_full_ = true;
      not_taken();
    }
  }

  // Hands what waits in the stage to the host line, as much as it takes.
  void hand_over();
  // Sent bytes wait in the stage for the host line.
  [[nodiscard]] bool output_staged() const { return staged_ != 0; }

  // The UART's interrupt output as the PC wires it: a cause enabled and pending, gated by OUT2.
  // (The causes of interrupt_id, asked without working out which one comes first.)
  [[nodiscard]] bool interrupt_line() const {
    using namespace uart_bits;
    if ((mcr_ & kMcrOut2) == 0) return false;
    if ((ier_ & kIerTransmit) != 0 && thre_pending_) return true;
    if ((ier_ & kIerModemStatus) != 0 && msr_delta_ != 0) return true;
    if (rx_.empty()) return (ier_ & kIerLineStatus) != 0 && lsr_errors_ != 0;
    if ((ier_ & kIerReceive) != 0) return true;
    return (ier_ & kIerLineStatus) != 0 && (lsr_errors_ != 0 || rx_.front().errors != 0);
  }

  // Moves buffered host bytes into the receive buffer and a held byte out to the host line.
  // Called at every platform boundary; it makes no host call of its own. Once nothing waits
  // either way on a line that changes only when used, it does nothing until the line is pumped
  // or the UART is used.
  void transfer() {
    if (!settled_) transfer_now();
  }
  // The host line has been pumped: what it holds may have changed.
  void line_pumped() { unsettle(); }
  // Settled, with nothing received and no interrupt asked for: until the line is pumped or the
  // UART used, nothing can arrive from the caller.
  [[nodiscard]] bool quiet() const { return settled_ && rx_.empty() && !interrupt_line(); }

  // The register values without side effects (tests and the BIOS services).
  [[nodiscard]] std::uint8_t line_control() const { return lcr_; }
  [[nodiscard]] std::uint8_t modem_control() const { return mcr_; }
  [[nodiscard]] std::uint8_t interrupt_enable() const { return ier_; }
  [[nodiscard]] bool fifo_enabled() const { return iir_fifo_bits_ != 0; }
  [[nodiscard]] std::size_t receive_trigger() const { return trigger_; }
  [[nodiscard]] std::size_t received_waiting() const { return rx_.size(); }
  // The receive buffer has room for another byte from the host.
  [[nodiscard]] bool has_room() const { return rx_.size() < (fifo_enabled() ? kFifoSize : 1); }
  [[nodiscard]] std::uint16_t divisor() const { return divisor_; }

  // Bytes moved between the UART and its host line so far, both ways.
  [[nodiscard]] std::uint64_t traffic() const { return traffic_ + staged_; }
  // A byte waits in the transmit holding register for the host to take it.
  [[nodiscard]] bool holding_output() const { return thr_full_; }
  // The caller's line is not taking bytes as fast as they are sent, as a modem shows with its
  // buffer full: a byte waits here, or the host line has output the host did not take.
  [[nodiscard]] bool output_backed_up() const { return thr_full_ || line_.output_backed_up(); }

  // The next byte received is taken with these line status error bits (overrun, parity, framing,
  // break), as when the line is noisy.
  void inject_line_error(std::uint8_t lsr_bits) { next_error_ = lsr_bits & uart_bits::kLsrErrors; }

 private:
  [[nodiscard]] std::uint8_t interrupt_id() const {
    using namespace uart_bits;
    const std::uint8_t fifo_bits = iir_fifo_bits_;
    const bool errors = lsr_errors_ != 0 || (!rx_.empty() && rx_.front().errors != 0);
    std::uint8_t id = kIirNonePending;
    if ((ier_ & kIerLineStatus) != 0 && errors) {
      id = kIirLineStatus;
    } else if ((ier_ & kIerReceive) != 0 && !rx_.empty()) {
      // Below the trigger level the 16550 reports the character time-out instead.
      id = fifo_enabled() && rx_.size() < trigger_ ? kIirTimeout : kIirReceived;
    } else if ((ier_ & kIerTransmit) != 0 && thre_pending_) {
      id = kIirTransmitEmpty;
    } else if ((ier_ & kIerModemStatus) != 0 && msr_delta_ != 0) {
      id = kIirModemStatus;
    }
    return static_cast<std::uint8_t>(id | fifo_bits);
  }
  std::uint8_t read_other(std::uint8_t offset);
  void write_other(std::uint8_t offset, std::uint8_t value);
  // A byte written to the holding register goes on: into the stage while it has room (handing
  // the stage over once it is full), or to the line when there is no stage. False when neither
  // took it (the line did not take the stage or the byte); it stays in the holding register.
  [[gnu::always_inline]] bool pass_on(std::uint8_t byte) {
    const std::size_t at = staged_;
    if (at < stage_limit_) [[likely]] {
      stage_[at] = static_cast<char8_t>(byte);
      staged_ = at + 1;
      if (at + 1 == stage_limit_) [[unlikely]] {
        hand_over();
      }
      return true;
    }
    if (stage_limit_ == 0) return write_unstaged(byte);
    return false;  // the stage is full: the line took none of it
  }
  // The byte goes to a line that keeps no stage.
  bool write_unstaged(std::uint8_t byte);
  // The line took the byte in the holding register.
  [[gnu::always_inline]] void sent() {
    // Only a held byte has a stall to end.
    if (thr_full_) [[unlikely]] {
      thr_full_ = false;
      stalled_since_ = -1;
    }
    thre_pending_ = true;
  }
  // It did not: the byte is offered again at every boundary, and a line that takes nothing for
  // long shows no carrier.
  void not_taken();
  void transfer_now();
  // What is buffered or sticky may have changed: an access looks at all of it again.
  void unsettle() {
    settled_ = false;
    steady_ = false;
  }
  void note_steadiness() {
    steady_ = settled_ && lsr_errors_ == 0 && rx_.empty() && msr_delta_ == 0 && !thr_full_;
  }
  [[nodiscard]] std::uint8_t modem_status_now();
  [[nodiscard]] bool stalled();
  void try_send();
  void set_modem_control(std::uint8_t value);

  Machine& machine_;
  host::LineDevice& line_;
  std::uint16_t base_;
  std::uint8_t irq_;
  UartKind kind_;

  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0x03;  // 8 data bits, no parity, one stop bit
  std::uint8_t mcr_ = uart_bits::kMcrDtr | uart_bits::kMcrRts;
  std::uint8_t scratch_ = 0;
  std::uint16_t divisor_ = 6;  // 19200 bps
  // The FIFOs are on: the identification's FIFO bits, as it reports them (0 while they are off).
  std::uint8_t iir_fifo_bits_ = 0;
  std::size_t trigger_ = 1;

  struct Received {
    std::uint8_t byte;
    std::uint8_t errors;
  };
  // The receive buffer, oldest byte first; it never holds more than the FIFO (transfer_now
  // takes in only what fits).
  struct ReceiveBuffer {
    std::array<Received, kFifoSize> slots{};
    std::size_t head = 0;
    std::size_t count = 0;

    [[nodiscard]] bool empty() const { return count == 0; }
    [[nodiscard]] std::size_t size() const { return count; }
    Received& front() { return slots[head]; }
    [[nodiscard]] const Received& front() const { return slots[head]; }
    void push_back(Received r) {
      slots[(head + count) % kFifoSize] = r;
      ++count;
    }
    void pop_front() {
      head = (head + 1) % kFifoSize;
      --count;
    }
    void clear() { head = count = 0; }
  };
  ReceiveBuffer rx_;
  std::uint8_t lsr_errors_ = 0;  // sticky until the line status register is read
  std::uint8_t next_error_ = 0;

  bool thr_full_ = false;
  std::uint8_t thr_ = 0;
  // Sent bytes not yet handed to a line that takes them in pieces; stage_limit_ is its batch
  // (0: every byte is written to the line as it is sent, and nothing is kept).
  static constexpr std::size_t kStageSize = 256;
  // Not a byte type: a store into the stage is then known to leave every other field as it
  // was (bench/serial_bench: the interrupt driver's sending about a tenth faster).
  std::array<char8_t, kStageSize> stage_{};
  std::size_t staged_ = 0;
  std::size_t stage_limit_ = 0;
  bool thre_pending_ = false;
  std::int64_t stalled_since_ = -1;  // monotonic ms when the host stopped taking bytes

  std::uint8_t msr_last_ = 0;
  std::uint8_t msr_delta_ = 0;
  std::uint64_t traffic_ = 0;  // bytes taken in and handed over; traffic() adds the staged ones

  // The line has been looked at since it or the UART last changed (see transfer).
  bool settled_ = false;
  // Settled, with nothing received, no error or modem change to report and the holding register
  // empty: the status registers read as their plainest values, and
  // the interrupt identification names at most the empty transmitter. A driver sending a run of
  // bytes finds the UART so for every one of them (scripts/bench). Only ever true when all of
  // that holds; anything that may change it clears it, and transfer_now and the status reads
  // look again.
  bool steady_ = false;
};

// What INT 14h gives back: AH (line status, bit 7 = time-out) and AL (modem status or the byte).
struct Int14Result {
  std::uint8_t ah = 0;
  std::uint8_t al = 0;
};

class Serial {
 public:
  static constexpr int kPorts = 8;

  explicit Serial(Machine& m) : machine_(m) {}

  // Wires a host line to COM (index 0-7) as a UART at base on irq, replacing what was there.
  void wire(int com_index, host::LineDevice& line, std::uint16_t base, std::uint8_t irq,
            UartKind kind = UartKind::k16550);

  // The address and IRQ a COM port has on this machine when nothing else is said (0 for none).
  static std::uint16_t usual_base(int com_index);
  static std::uint8_t usual_irq(int com_index);

  // The UART of a COM port (index 0-7), or the one whose registers cover port; null when none.
  [[nodiscard]] Uart* com(int com_index);
  [[nodiscard]] Uart* uart_at(std::uint16_t port) {
    // The first wired UART is the one a driver talks to byte after byte.
    if (first_ != nullptr && static_cast<std::uint16_t>(port - first_base_) < 8) return first_;
    for (Uart* u : wired()) {
      if (u->base() != 0 && port >= u->base() && port < u->base() + 8) return u;
    }
    return nullptr;
  }
  // The first wired UART when it sits at base; null otherwise.
  [[nodiscard]] Uart* first_with_base(std::uint16_t base) const {
    return base == first_base_ ? first_ : nullptr;
  }

  // INT 14h: AH = function, AL = byte for function 01h, DX = port number 0-7 (COM1 = 0).
  // 01h sends AL (waiting a little for the transmitter), 02h takes a waiting byte (time-out bit
  // when none), 03h gives line status in AH and modem status in AL. 00h changes nothing here (the
  // host keeps the line settings) and answers as 03h. A port with nothing wired answers time-out.
  Int14Result int14(std::uint8_t ah, std::uint8_t al, std::uint16_t dx);
  // Function 01h for each of bytes in turn, as long as the transmitter is empty when the next
  // one comes (no wait): how many were sent. The same bytes reach the line as from one call for
  // each, without a call's steps (the controller is serviced once, at the end).
  std::size_t int14_send(std::uint16_t dx, std::span<const std::uint8_t> bytes);

  // The request lines of the first controller as the wired UARTs drive them, bit n for IRQ n.
  [[nodiscard]] std::uint8_t request_lines() const {
    std::uint8_t lines = 0;
    for (const Uart* u : wired()) {
      if (u->irq() < 8 && u->interrupt_line()) {
        lines = static_cast<std::uint8_t>(lines | (1u << u->irq()));
      }
    }
    return lines;
  }

  // Every UART's transfer step.
  void transfer_all() {
    for (int i = 0; i < wired_count_; ++i) wired_[static_cast<std::size_t>(i)]->transfer();
  }

  // The wired UARTs, in COM order.
  [[nodiscard]] std::span<Uart* const> wired() const {
    return {wired_.data(), static_cast<std::size_t>(wired_count_)};
  }

 private:
  Machine& machine_;
  std::array<std::unique_ptr<Uart>, kPorts> uarts_{};
  // The wired ones again, so that the steps taken at every platform boundary skip empty ports.
  std::array<Uart*, kPorts> wired_{};
  int wired_count_ = 0;
  Uart* first_ = nullptr;         // wired_[0] when it sits at an address (not 0)
  std::uint16_t first_base_ = 0;  // and that address
};

}  // namespace pc
