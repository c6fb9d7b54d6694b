#include "platform/pc/cpu.h"

#include "platform/pc/machine.h"

namespace pc {

void Cpu::run_interrupt(std::uint8_t vector) {
  const bool was_enabled = interrupts_enabled_;
  interrupts_enabled_ = false;
  if (!machine_.dos.raise_interrupt(vector)) {
    // The BIOS's default handler: acknowledge and return.
    machine_.pic.write(Pic::kCommandPort, Pic::kEndOfInterrupt);
  }
  interrupts_enabled_ = was_enabled;
}

std::uint8_t Pic::read(std::uint16_t port) const {
  return port == kMaskPort ? mask_ : requests_;
}

void Pic::write(std::uint16_t port, std::uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
    return;
  }
  // Non-specific end of interrupt: the highest-priority (lowest-numbered) level in service ends.
  if (value == kEndOfInterrupt) {
    ++eoi_count_;
    for (int irq = 0; irq < 8; ++irq) {
      const std::uint8_t bit = bit_of(irq);
      if ((in_service_ & bit) != 0) {
        in_service_ = static_cast<std::uint8_t>(in_service_ & ~bit);
        break;
      }
    }
  }
}

bool Pic::acknowledge_request(std::uint8_t& vector) {
  for (int irq = 0; irq < 8; ++irq) {
    const std::uint8_t bit = bit_of(irq);
    // A level in service blocks itself and every lower-priority level.
    if ((in_service_ & bit) != 0) return false;
    if ((requests_ & bit) != 0 && (mask_ & bit) == 0) {
      requests_ = static_cast<std::uint8_t>(requests_ & ~bit);
      in_service_ = static_cast<std::uint8_t>(in_service_ | bit);
      vector = vector_of(irq);
      return true;
    }
  }
  return false;
}

}  // namespace pc
