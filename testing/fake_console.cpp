/*
 * Hands queued key words to the program and keeps a copy of the last frame. type and type_extended
 * fill keys_, read_key takes from its front, and show copies the cells so that row_text can read
 * them later.
 */
#include "testing/fake_console.h"

namespace rig {

void FakeConsole::type(std::string_view keys) {
  // Without the cast a byte such as 0xE9 could be sign-extended to 0xFFE9.
  for (char c : keys) keys_.push_back(static_cast<unsigned char>(c));
}

void FakeConsole::type_extended(std::uint8_t scan_code) {
  // Scan code 0x3B becomes 0x3B00, with the low byte 0.
  keys_.push_back(static_cast<std::uint16_t>(scan_code << 8));
}

bool FakeConsole::read_key(std::uint16_t& key_word) {
  if (keys_.empty()) return false;
  key_word = keys_.front();
  keys_.pop_front();
  return true;
}

bool FakeConsole::discard_typed_keys() {
  // Counts the request even when no key is dropped.
  ++discards_;
  if (keys_typed_ahead_) keys_.clear();
  return keys_typed_ahead_;
}

void FakeConsole::show(const host::ScreenFrame& frame) {
  ++frames_shown_;
  last_cells_.assign(frame.cells.begin(), frame.cells.end());
  last_rows_ = frame.rows;
  last_columns_ = frame.columns;
  last_cursor_column_ = frame.cursor_column;
  last_cursor_row_ = frame.cursor_row;
  last_bells_ = frame.bells;
}

std::string FakeConsole::row_text(int row) const {
  std::string text;
  if (row < 1 || row > last_rows_) return text;
  for (int c = 0; c < last_columns_; ++c) {
    const std::size_t i = static_cast<std::size_t>((row - 1) * last_columns_ + c);
    text += static_cast<char>(last_cells_[i] & 0xFF);
  }
  return text;
}

}  // namespace rig
