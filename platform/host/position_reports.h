// Cursor position reports (ESC [ row ; column R), the terminal's answers to ESC [ 6 n, picked
// out of what the caller sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

struct CursorPosition {
  int row = 0;
  int column = 0;
  bool operator==(const CursorPosition&) const = default;
};

class PositionReports {
 public:
  // Longer than any report: an escape sequence this long is something the caller typed.
  static constexpr std::size_t kLongest = 16;

  // Appends the bytes of in that are no report to typed, in order, and the reports to found. A
  // report cut by the end of in is completed by the next call.
  void take(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& typed,
            std::vector<CursorPosition>& found);
  // The start of a report that never ended goes to typed after all.
  void finish(std::vector<std::uint8_t>& typed);

 private:
  enum class Seen : std::uint8_t { more, report, other };
  Seen look(CursorPosition& at) const;
  void pass_on(std::vector<std::uint8_t>& typed);

  std::array<std::uint8_t, kLongest> partial_{};
  std::size_t size_ = 0;
};

}  // namespace host
