/*
 * Separates cursor position reports from the other bytes a caller sends. From an ESC on, bytes are
 * held back and the whole held run is judged again after each new one, until it is a report or
 * cannot become one. Held bytes survive between calls, so finish must be called when no more input
 * is coming.
 */
#include "platform/host/position_reports.h"

#include <cctype>

namespace host {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

}  // namespace

void PositionReports::take(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& typed,
                           std::vector<CursorPosition>& found) {
  for (const std::uint8_t b : in) {
    if (size_ == 0 && b != kEsc) {
      typed.push_back(b);
      continue;
    }
    partial_[size_++] = b;
    CursorPosition at;
    switch (look(at)) {
      case Seen::report:
        found.push_back(at);
        size_ = 0;
        break;
      case Seen::other:
        pass_on(typed);
        break;
      case Seen::more:
        // The longest report, ESC [ ? 9999;9999R, is 13 bytes, so a full buffer holds none;
        // emptying it keeps the next write inside the array.
        if (size_ == partial_.size()) pass_on(typed);
        break;
    }
  }
}

void PositionReports::finish(std::vector<std::uint8_t>& typed) {
  typed.insert(typed.end(), partial_.begin(),
               partial_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ = 0;
}

// What was held is no report; an escape at its end may start one.
void PositionReports::pass_on(std::vector<std::uint8_t>& typed) {
  // In ESC ESC [3;4R the second ESC ends the first run but starts the report, so it is kept as the
  // new first byte.
  const bool again = size_ > 1 && partial_[size_ - 1] == kEsc;
  if (again) --size_;
  finish(typed);
  if (again) partial_[size_++] = kEsc;
}

// ESC [ row ; column R, with an optional '?' after the bracket; at most four digits a number.
PositionReports::Seen PositionReports::look(CursorPosition& at) const {
  if (size_ < 2) return Seen::more;
  if (partial_[1] != '[') return Seen::other;
  std::size_t i = 2;
  if (i < size_ && partial_[i] == '?') ++i;
  int numbers[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    std::size_t digits = 0;
    while (i < size_ && std::isdigit(partial_[i]) != 0) {
      numbers[k] = numbers[k] * 10 + (partial_[i] - '0');
      ++digits;
      ++i;
    }
    // Tested before running out of input, so a fifth digit releases the bytes at once and the
    // number cannot overflow.
    if (digits > 4) return Seen::other;
    if (i == size_) return Seen::more;
    if (digits == 0 || partial_[i] != (k == 0 ? ';' : 'R')) return Seen::other;
    ++i;
  }
  at = {numbers[0], numbers[1]};
  return i == size_ ? Seen::report : Seen::other;
}

}  // namespace host
