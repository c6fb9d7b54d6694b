// The BIOS keyboard buffer: key words (scan code << 8 | character) typed at the local keyboard,
// read as characters with the two-part codes of extended keys (0, then the scan code).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host/key_words.h"

namespace host {
class ConsoleDevice;
}  // namespace host

namespace pc {

// The key words the host's console device delivers are the BIOS's own.
namespace scan = host::scan;
using host::alt_letter_scan;
using host::char_key;
using host::extended_key;

class Keyboard {
 public:
  // The BIOS buffer holds 15 keys; keys of the host console come in one at a time as the buffer
  // empties, so none is lost to a full buffer.
  static constexpr std::size_t kBufferKeys = 15;

  // Keys come from the host console as well (null for none).
  explicit Keyboard(host::ConsoleDevice* console);
  // A keyboard with no host console under it: keys come only from press().
  Keyboard();

  // Puts a key word into the buffer as the BIOS does when a key is struck; dropped when full.
  void press(std::uint16_t key_word);

  // A character can be read: a key is in the buffer (taking keys from the host console first),
  // or the second part of an extended key is still to come.
  bool key_waiting() {
    if (scan_pending_) return true;
    fill_from_host();
    return count_ > 0;
  }

  // The next character: the key's character, or for an extended key 0 now and its scan code on
  // the next call. Never waits; with nothing there it gives 0 and no second part, which reads as
  // an extended key that does nothing.
  std::uint8_t read_char();

  // Discards every waiting key, the second part of an extended key included, and what the sysop
  // has typed ahead at the host console. A scripted stream keeps its keys, the one already taken
  // into the buffer included.
  void flush();

  // A character is in the buffer already, without looking at the host console.
  [[nodiscard]] bool holds_keys() const { return scan_pending_ || count_ > 0; }

  // The host keyboard has reached its end for good and nothing is left to read.
  bool input_ended() {
    if (key_waiting()) return false;
    return host_keyboard_ended();
  }

  // Keys can come from a host console at all.
  [[nodiscard]] bool has_device() const { return console_ != nullptr; }

 private:
  void fill_from_host() {
    // Only into an empty buffer (see fill_from_device); most looks find no console at all.
    if (count_ == 0 && has_device()) fill_from_device();
  }
  void fill_from_device();
  [[nodiscard]] bool host_keyboard_ended();

  host::ConsoleDevice* console_ = nullptr;
  std::array<std::uint16_t, kBufferKeys> buffer_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint8_t pending_scan_ = 0;
  bool scan_pending_ = false;
  // The key at the head of the buffer came from the host console (always the only one there
  // when it came, as keys come only into an empty buffer).
  bool head_from_device_ = false;
};

}  // namespace pc
