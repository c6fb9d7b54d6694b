#include "platform/pc/keyboard.h"

#include "platform/host/console_device.h"

namespace pc {

Keyboard::Keyboard(host::ConsoleDevice* console) : console_(console) {}

Keyboard::Keyboard() = default;

void Keyboard::press(std::uint16_t key_word) {
  if (count_ == kBufferKeys) return;
  buffer_[(head_ + count_) % kBufferKeys] = key_word;
  ++count_;
}

void Keyboard::fill_from_device() {
  // One key at a time, and only into an empty buffer: keys stay with the host until they are
  // wanted, so a scripted keyboard's keys are not lost to a flush of type-ahead.
  std::uint16_t word = 0;
  if (console_->read_key(word)) {
    press(word);
    head_from_device_ = true;
  }
}

std::uint8_t Keyboard::read_char() {
  if (scan_pending_) {
    scan_pending_ = false;
    return pending_scan_;
  }
  fill_from_host();
  if (count_ == 0) return 0;
  const std::uint16_t word = buffer_[head_];
  head_ = (head_ + 1) % kBufferKeys;
  --count_;
  head_from_device_ = false;
  const auto ch = static_cast<std::uint8_t>(word & 0xFF);
  if (ch == 0) {
    pending_scan_ = static_cast<std::uint8_t>(word >> 8);
    scan_pending_ = true;
  }
  return ch;
}

void Keyboard::flush() {
  const bool typed = console_ != nullptr && console_->discard_typed_keys();
  const bool keep_head = head_from_device_ && !typed;
  const std::uint16_t head_key = buffer_[head_];
  head_ = 0;
  count_ = 0;
  scan_pending_ = false;
  pending_scan_ = 0;
  head_from_device_ = false;
  if (keep_head) {
    press(head_key);
    head_from_device_ = true;
  }
}

bool Keyboard::host_keyboard_ended() {
  return has_device() && console_->input_ended();
}

}  // namespace pc
