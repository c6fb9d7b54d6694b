// A console for tests: a scripted keyboard and a record of everything shown.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/console_device.h"

namespace rig {

class FakeConsole : public host::ConsoleDevice {
 public:
  // Keys to be typed, in order: each byte an ordinary key; extended keys by scan code.
  void type(std::string_view keys);
  void type_extended(std::uint8_t scan_code);
  void type_word(std::uint16_t key_word) { keys_.push_back(key_word); }
  // After the keys typed so far, the keyboard ends for good.
  void end_input() { end_after_keys_ = true; }
  std::size_t keys_left() const { return keys_.size(); }

  // Everything written to the local output stream, and the last frame shown.
  const std::string& output() const { return output_; }
  void clear_output() { output_.clear(); }
  int frames_shown() const { return frames_shown_; }
  int discards() const { return discards_; }
  const std::vector<std::uint16_t>& last_cells() const { return last_cells_; }
  int last_cursor_column() const { return last_cursor_column_; }
  int last_cursor_row() const { return last_cursor_row_; }
  std::uint32_t last_bells() const { return last_bells_; }
  // The characters of one row (counted from 1) of the last frame.
  std::string row_text(int row) const;

  // When set, a flush of type-ahead drops the keys still scripted (a sysop who typed them ahead).
  void set_keys_typed_ahead(bool on) { keys_typed_ahead_ = on; }

  int wait_fd() const override { return -1; }
  bool read_key(std::uint16_t& key_word) override;
  bool discard_typed_keys() override;
  bool input_ended() const override { return end_after_keys_ && keys_.empty(); }
  void write_output(std::string_view bytes) override { output_.append(bytes); }
  void show(const host::ScreenFrame& frame) override;

 private:
  std::deque<std::uint16_t> keys_;
  bool end_after_keys_ = false;
  bool keys_typed_ahead_ = false;
  std::string output_;
  int frames_shown_ = 0;
  int discards_ = 0;
  std::vector<std::uint16_t> last_cells_;
  int last_rows_ = 0;
  int last_columns_ = 0;
  int last_cursor_column_ = 0;
  int last_cursor_row_ = 0;
  std::uint32_t last_bells_ = 0;
};

}  // namespace rig
