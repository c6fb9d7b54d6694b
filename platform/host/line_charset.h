// The character set between the door and the caller's terminal, as a line over another line
// (above the telnet protocol, when the line speaks it). The door writes and reads CP437; a
// terminal that takes UTF-8 gets UTF-8 and its UTF-8 keys arrive as CP437. Options "utf8" and
// "auto" (find the terminal out at connect) put it on a line; without them the line carries
// the door's bytes as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/cp437_utf8.h"
#include "platform/host/line_layer.h"

namespace host {

enum class LineCharset : std::uint8_t { cp437, utf8 };

class CharsetLine final : public LineLayer {
 public:
  static constexpr std::size_t kInputCapacity = 4096;
  // How much output is encoded at a time.
  static constexpr std::size_t kChunk = 1024;

  // typed: what the caller sent while the terminal was being found out, handed to the door
  // first. reports_owed: cursor position reports asked for that have not come; when they come
  // late they are taken out of the input, not given to the door as keys.
  CharsetLine(std::unique_ptr<LineDevice> inner, LineCharset charset,
              std::span<const std::uint8_t> typed = {}, int reports_owed = 0);

  void pump() override;
  std::size_t read(std::span<std::uint8_t> out) override;
  [[nodiscard]] std::size_t available() const override { return in_.size() - in_pos_; }
  // Takes fewer (or 0) CP437 bytes while the host is not taking; of a character the host took
  // only part of, the rest is held here (two bytes at most) and goes first.
  std::size_t write(std::span<const std::uint8_t> bytes) override;
  void flush(int timeout_ms) override;
  void set_dtr(bool on) override;
  [[nodiscard]] int wait_fd() const override;
  void hang_up() override;
  [[nodiscard]] bool output_waiting() const override {
    return held_size_ > 0 || inner_->output_waiting();
  }

  [[nodiscard]] LineCharset charset() const { return charset_; }

 private:
  bool send_held();  // true when nothing is held
  void take_in(std::span<const std::uint8_t> bytes);

  LineCharset charset_;
  int reports_owed_;
  Utf8Decoder decoder_;
  std::vector<std::uint8_t> in_;  // the caller's bytes as CP437
  std::size_t in_pos_ = 0;
  std::array<std::uint8_t, kMaxUtf8PerCp437 - 1> held_{};
  std::size_t held_size_ = 0;
};

// What a line's options ask for: UTF-8, or what the terminal turns out to draw.
enum class CharsetOption : std::uint8_t { utf8, detect };

// Puts the character set on a line. Finding the terminal out happens now, waiting through the
// clock for its answers (at most kProbeBudgetMs, terminal_probe.h).
std::unique_ptr<LineDevice> with_charset(std::unique_ptr<LineDevice> line, CharsetOption option,
                                         Clock& clock);

}  // namespace host
