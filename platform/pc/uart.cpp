#include "platform/pc/uart.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/line.h"
#include "platform/pc/machine.h"

namespace pc {

using namespace uart_bits;

namespace {

// COM1..COM8: where the machine wires a line and the serial driver looks for it when nothing
// else is said. COM5 and COM6 have no usual place.
constexpr std::array<std::uint16_t, Serial::kPorts> kUsualBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8,
                                                                  0,     0,     0x2E8, 0x3E8};
constexpr std::array<std::uint8_t, Serial::kPorts> kUsualIrq = {4, 3, 4, 3, 0, 0, 5, 5};

constexpr std::uint8_t kBiosTimeout = 0x80;
constexpr std::int64_t kBiosSendWaitMs = 1000;

std::int64_t now_ms(Machine& m) {
  return m.host().clock != nullptr ? m.host().clock->monotonic_ms() : 0;
}

}  // namespace

Uart::Uart(Machine& m, host::LineDevice& line, std::uint16_t base, std::uint8_t irq, UartKind kind)
    : machine_(m), line_(line), base_(base), irq_(irq), kind_(kind) {
  msr_last_ = modem_status_now();
  // A batch of 1 keeps nothing: each byte goes to the line as it is written.
  const std::size_t batch = std::clamp<std::size_t>(line_.output_batch(), 1, kStageSize);
  stage_limit_ = batch == 1 ? 0 : batch;
}

Uart::~Uart() {
  hand_over();
}

void Uart::hand_over() {
  if (staged_ == 0) return;
  const auto* staged = reinterpret_cast<const std::uint8_t*>(stage_.data());
  const std::size_t n =
      std::min(staged_, line_.write(std::span<const std::uint8_t>(staged, staged_)));
  if (n < staged_) std::memmove(stage_.data(), stage_.data() + n, staged_ - n);
  staged_ -= n;
  traffic_ += n;
}

bool Uart::write_unstaged(std::uint8_t byte) {
  if (line_.write(std::span<const std::uint8_t>(&byte, 1)) != 1) return false;
  ++traffic_;
  return true;
}

bool Uart::stalled() {
  if (!thr_full_ || stalled_since_ < 0) return false;
  return now_ms(machine_) - stalled_since_ >= kStallLimitMs;
}

std::uint8_t Uart::modem_status_now() {
  std::uint8_t msr = 0;
  if (line_.dsr()) msr |= kMsrDsr;
  if (line_.cts()) msr |= kMsrCts;
  if (line_.carrier() && !stalled()) msr |= kMsrDcd;
  return msr;
}

void Uart::try_send() {
  hand_over();
  if (!thr_full_) return;
  if (pass_on(thr_)) {
    sent();
  } else if (stalled_since_ < 0) {
    stalled_since_ = now_ms(machine_);
  }
}

void Uart::not_taken() {
  if (stalled_since_ < 0) stalled_since_ = now_ms(machine_);
  unsettle();
}

void Uart::transfer_now() {
  try_send();
  // A FIFO switched off while it holds bytes takes nothing in until they have been read.
  const std::size_t capacity = fifo_enabled() ? kFifoSize : 1;
  const std::size_t room = rx_.size() < capacity ? capacity - rx_.size() : 0;
  if (room > 0 && line_.available() > 0) {
    std::array<std::uint8_t, kFifoSize> buf{};
    const std::size_t n = line_.read(std::span<std::uint8_t>(buf.data(), room));
    for (std::size_t i = 0; i < n; ++i) {
      rx_.push_back({buf[i], next_error_});
      next_error_ = 0;
    }
    traffic_ += n;
  }
  const std::uint8_t now = modem_status_now();
  const std::uint8_t changed = static_cast<std::uint8_t>(now ^ msr_last_);
  if ((changed & kMsrCts) != 0) msr_delta_ |= kMsrDeltaCts;
  if ((changed & kMsrDsr) != 0) msr_delta_ |= kMsrDeltaDsr;
  if ((changed & kMsrDcd) != 0) msr_delta_ |= kMsrDeltaDcd;
  msr_last_ = now;
  // Nothing more can come in or go out before the line is pumped or the UART is used.
  settled_ =
      line_.changes_only_when_used() && !thr_full_ && (!has_room() || line_.available() == 0);
  note_steadiness();
}

std::uint8_t Uart::read_other(std::uint8_t offset) {
  const bool dlab = (lcr_ & kLcrDivisorLatch) != 0;
  switch (offset & 7) {
    case kData: {
      if (dlab) return static_cast<std::uint8_t>(divisor_ & 0xFF);
      if (rx_.empty()) return 0;
      const Received r = rx_.front();
      rx_.pop_front();
      unsettle();  // room for the next byte from the line
      lsr_errors_ |= r.errors;
      return r.byte;
    }
    case kInterruptEnable:
      return dlab ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_;
    case kLineControl:
      return lcr_;
    case kModemControl:
      return mcr_;
    default:
      return scratch_;
  }
}

void Uart::set_modem_control(std::uint8_t value) {
  hand_over();  // what was sent goes before a hang-up
  const std::uint8_t changed = static_cast<std::uint8_t>(value ^ mcr_);
  mcr_ = value;
  if ((changed & kMcrDtr) != 0) line_.set_dtr((value & kMcrDtr) != 0);
  if ((changed & kMcrRts) != 0) line_.set_rts((value & kMcrRts) != 0);
}

void Uart::write_other(std::uint8_t offset, std::uint8_t value) {
  const bool dlab = (lcr_ & kLcrDivisorLatch) != 0;
  switch (offset & 7) {
    case kData:  // with the divisor latch open (the holding register is write's own)
      divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
      return;
    case kInterruptEnable: {
      if (dlab) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
        return;
      }
      const std::uint8_t old = ier_;
      ier_ = static_cast<std::uint8_t>(value & 0x0F);
      // Enabling the transmit interrupt with the holding register empty raises it at once.
      if ((old & kIerTransmit) == 0 && (ier_ & kIerTransmit) != 0 && !thr_full_) {
        thre_pending_ = true;
      }
      return;
    }
    case kFifoControl:
      if (kind_ == UartKind::k8250) return;
      unsettle();  // the receive buffer's room changes
      iir_fifo_bits_ = (value & kFcrEnable) != 0 ? kIirFifos : 0;
      if ((value & kFcrClearReceive) != 0) rx_.clear();
      if (fifo_enabled()) {
        static constexpr std::array<std::size_t, 4> kTrigger = {1, 4, 8, 14};
        trigger_ = kTrigger[value >> 6];
      } else {
        trigger_ = 1;
      }
      return;
    case kLineControl:
      lcr_ = value;
      return;
    case kModemControl:
      set_modem_control(static_cast<std::uint8_t>(value & 0x1F));
      unsettle();  // DTR may have hung the line up
      return;
    case kScratch:
      scratch_ = value;
      return;
    default:
      return;  // the status registers are read-only
  }
}

void Serial::wire(int com_index, host::LineDevice& line, std::uint16_t base, std::uint8_t irq,
                  UartKind kind) {
  if (com_index < 0 || com_index >= kPorts) return;
  uarts_[static_cast<std::size_t>(com_index)] =
      std::make_unique<Uart>(machine_, line, base, irq, kind);
  wired_count_ = 0;
  for (auto& u : uarts_) {
    if (u) wired_[static_cast<std::size_t>(wired_count_++)] = u.get();
  }
  first_base_ = wired_count_ > 0 ? wired_[0]->base() : 0;
  // A UART whose registers would cover the interrupt controller's ports is reached the slow way,
  // which answers the controller first.
  const bool covers_controller = first_base_ <= 0x21 && first_base_ + 8 > 0x20;
  first_ = first_base_ != 0 && !covers_controller ? wired_[0] : nullptr;
}

std::uint16_t Serial::usual_base(int com_index) {
  return com_index >= 0 && com_index < kPorts ? kUsualBase[static_cast<std::size_t>(com_index)] : 0;
}

std::uint8_t Serial::usual_irq(int com_index) {
  return com_index >= 0 && com_index < kPorts ? kUsualIrq[static_cast<std::size_t>(com_index)] : 0;
}

Uart* Serial::com(int com_index) {
  if (com_index < 0 || com_index >= kPorts) return nullptr;
  return uarts_[static_cast<std::size_t>(com_index)].get();
}

Int14Result Serial::int14(std::uint8_t ah, std::uint8_t al, std::uint16_t dx) {
  Uart* u = dx < kPorts ? com(dx) : nullptr;
  if (u == nullptr) return {kBiosTimeout, 0};
  Int14Result r;
  switch (ah) {
    case 0x01: {
      u->transfer();
      const std::int64_t start = now_ms(machine_);
      while ((u->read(kLineStatus) & kLsrTransmitEmpty) == 0 &&
             now_ms(machine_) - start < kBiosSendWaitMs) {
        machine_.give_up_time_slice();
      }
      std::uint8_t lsr = u->read(kLineStatus);
      if ((lsr & kLsrTransmitEmpty) == 0) {
        r.ah = static_cast<std::uint8_t>(lsr | kBiosTimeout);
      } else {
        u->write(kData, al);
        r.ah = u->read(kLineStatus);
      }
      r.al = al;
      break;
    }
    case 0x02: {
      u->transfer();
      const std::uint8_t lsr = u->read(kLineStatus);
      if ((lsr & kLsrDataReady) != 0) {
        r.al = u->read(kData);
        r.ah = static_cast<std::uint8_t>(lsr & kLsrErrors);
      } else {
        r.ah = static_cast<std::uint8_t>(lsr | kBiosTimeout);
      }
      break;
    }
    default:  // 00h (initialise: the host keeps its settings) and 03h (status)
      u->transfer();
      r.ah = u->read(kLineStatus);
      r.al = u->read(kModemStatus);
      break;
  }
  machine_.service_interrupts();
  return r;
}

std::size_t Serial::int14_send(std::uint16_t dx, std::span<const std::uint8_t> bytes) {
  Uart* u = dx < kPorts ? com(dx) : nullptr;
  if (u == nullptr) return 0;
  u->transfer();
  std::size_t sent = 0;
  while (sent < bytes.size() && (u->read(kLineStatus) & kLsrTransmitEmpty) != 0) {
    u->write(kData, bytes[sent]);
    ++sent;
  }
  machine_.service_interrupts();
  return sent;
}

}  // namespace pc
