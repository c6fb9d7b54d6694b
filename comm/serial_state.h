// The serial driver's and carrier supervision's state: port, rings, flags.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/dos.h"

namespace comm {

// A ring of 3000 bytes. Positions count 1..3000 and wrap from 3000 to 1.
struct ByteRing {
  static constexpr std::uint16_t kSize = 3000;
  std::array<std::uint8_t, kSize> data{};
  std::uint16_t head = 1;   // where the next byte is stored
  std::uint16_t tail = 1;   // the next byte to take
  std::uint16_t count = 0;  // bytes held
};

inline constexpr std::uint16_t kPortUnset = 0xFFFF;

class Events;

struct CommState {
  // The session's answers to what comm reports upward; installed at start-up.
  Events* events = nullptr;
  std::uint16_t port_base = kPortUnset;  // I/O address of the UART
  std::uint16_t port_irq = kPortUnset;   // IRQ number
  std::uint8_t irq_vector = 0;           // 8 + IRQ
  std::uint8_t irq_mask = 0;             // the IRQ's bit in the controller's mask register
  bool handler_saved = false;            // saved_vector holds the handler found at open
  pc::InterruptVector saved_vector{};
  std::uint8_t saved_lcr = 0;
  std::uint8_t saved_mcr = 0;
  std::uint8_t saved_ier = 0;
  std::uint8_t saved_pic_mask = 0;

  std::uint8_t stop_char = 19;  // a received byte equal to it stops output
  bool output_stopped = false;  // held by a received stop character
  bool transmit_busy = false;   // a transmit step is running
  // output_backed_up answered yes this many times since it last let the line move.
  std::uint8_t backed_up_asks = 0;

  ByteRing receive_ring;
  ByteRing transmit_ring;  // interrupt back end only

  bool check_carrier_busy = false;  // check_carrier's re-entrancy flag

  // The sysop's chat with the caller is running: the keyboard time-out keeps starting again.
  // Set and cleared only by the sysop's chat facility.
  bool sysop_chat_active = false;
};

}  // namespace comm
