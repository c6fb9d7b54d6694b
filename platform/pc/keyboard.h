// The BIOS keyboard buffer: key words (scan code << 8 | character) typed at the local keyboard,
// read as characters with the two-part codes of extended keys (0, then the scan code).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {
class ConsoleDevice;
}  // namespace host

namespace pc {

// Scan codes of the extended keys the local console knows.
namespace scan {
inline constexpr std::uint8_t f1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t shift_f1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
inline constexpr std::uint8_t ctrl_f1 = 0x5E;   // Ctrl-F1..F10 are 0x5E..0x67
inline constexpr std::uint8_t alt_f1 = 0x68;    // Alt-F1..F10 are 0x68..0x71
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
}  // namespace scan

// The key word of an extended key, and of an ordinary character.
constexpr std::uint16_t extended_key(std::uint8_t scan_code) {
  return static_cast<std::uint16_t>(scan_code << 8);
}
constexpr std::uint16_t char_key(std::uint8_t ch) {
  return ch;
}
// The scan code an Alt-letter key has (Alt-A 0x1E ...), 0 for anything but a letter.
constexpr std::uint8_t alt_letter_scan(char letter) {
  // The scan codes of the letter keys A..Z: rows Q (10h..), A (1Eh..) and Z (2Ch..).
  constexpr std::uint8_t kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (letter >= 'a' && letter <= 'z') return kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kScan[letter - 'A'];
  return 0;
}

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
  // has typed ahead at the host console (a scripted stream keeps its keys).
  void flush();

  // A character is in the buffer already, without looking at the host console.
  [[nodiscard]] bool holds_keys() const { return scan_pending_ || count_ > 0; }

  // The host keyboard has reached its end for good and nothing is left to read.
  bool input_ended() {
    if (key_waiting()) return false;
    return host_keyboard_ended();
  }

 private:
  void fill_from_host() {
    // Only into an empty buffer (see fill_from_device); most looks find no console at all.
    if (count_ == 0 && has_device()) fill_from_device();
  }
  [[nodiscard]] bool has_device() const { return console_ != nullptr; }
  void fill_from_device();
  [[nodiscard]] bool host_keyboard_ended();

  host::ConsoleDevice* console_ = nullptr;
  std::array<std::uint16_t, kBufferKeys> buffer_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint8_t pending_scan_ = 0;
  bool scan_pending_ = false;
};

}  // namespace pc
