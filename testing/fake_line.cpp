/*
 * Carries bytes between the test and the code under test. sent_ is only appended to; taken_ and
 * responded_ mark separately how far take_sent and the responder have read it, so neither takes
 * bytes from the other.
 */
#include "testing/fake_line.h"

#include <algorithm>

namespace rig {

std::string FakeLine::take_sent() {
  std::string s = sent_.substr(taken_);
  taken_ = sent_.size();
  return s;
}

void FakeLine::pump() {
  ++pumps;
  // Waiting bytes move in before the responder runs, so with arrives_when_pumped its reply waits
  // for the next pump.
  input_ += arriving_;
  arriving_.clear();
  if (respond && responded_ < sent_.size()) {
    const std::string_view fresh = std::string_view(sent_).substr(responded_);
    responded_ = sent_.size();
    feed(respond(fresh));
  }
}

std::size_t FakeLine::read(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), available());
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(input_[input_pos_ + i]);
  input_pos_ += n;
  return n;
}

std::size_t FakeLine::write(std::span<const std::uint8_t> bytes) {
  const std::size_t n = std::min(bytes.size(), write_room);
  // The maximum means no limit and is not counted down.
  if (write_room != std::numeric_limits<std::size_t>::max()) write_room -= n;
  sent_.append(reinterpret_cast<const char*>(bytes.data()), n);
  return n;
}

void FakeLine::set_dtr(bool on) {
  if (dtr && !on) {
    ++dtr_drops;
    sent_at_dtr_drop = sent_;
  }
  dtr = on;
}

void FakeLine::hang_up() {
  ++hang_ups;
  carrier_on = false;
}

}  // namespace rig
