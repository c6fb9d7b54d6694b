// The text screen: 80 columns of character and attribute cells in screen memory, the text window
// and cursor of the local console driver, teletype output, the video BIOS (INT 10h) and the BIOS
// data bytes that describe the display.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace host {
class ConsoleDevice;
}  // namespace host

namespace pc {

enum class VideoAdapter { mda, cga, ega, vga };

// The registers an INT 10h call reads and returns.
struct VideoRegisters {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void set_bh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_dh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }
  void set_dl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMaxRows = 50;
  static constexpr std::uint16_t kColourSegment = 0xB800;
  static constexpr std::uint16_t kMonoSegment = 0xB000;
  static constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black

  // BIOS data area offsets (segment 0040h).
  static constexpr std::uint16_t kBiosVideoMode = 0x49;
  static constexpr std::uint16_t kBiosColumns = 0x4A;
  static constexpr std::uint16_t kBiosCursorPage0 = 0x50;  // column, then row
  static constexpr std::uint16_t kBiosRowsMinusOne = 0x84;
  static constexpr std::uint16_t kBiosEgaInfo = 0x87;

  // Presented to, and echoed on, the host console (null for none).
  explicit Screen(host::ConsoleDevice* console);
  // A screen with no host console under it (interpreter tests, fuzzing).
  Screen();

  // The display the machine has: a VGA colour screen of 25 rows unless told otherwise. The EGA
  // and VGA know 25, 43 and 50 rows; the others 25. Clears the screen, resets the window to the
  // whole screen and puts the cursor at the top left.
  void set_adapter(VideoAdapter adapter, int rows = 25);
  VideoAdapter adapter() const { return adapter_; }
  int rows() const { return rows_; }
  // The monochrome text mode (video mode 7).
  bool monochrome() const { return video_mode_ == 7; }

  // Screen memory. Cells are addressed from 1 (column 1..80, row 1..rows); outside is ignored
  // (written nowhere, read as a blank in the default attribute).
  std::uint8_t char_at(int column, int row) const;
  std::uint8_t attr_at(int column, int row) const;
  void put_cell(int column, int row, std::uint8_t ch, std::uint8_t attr);
  // The segment the adapter's text memory is at, and byte access to it; bytes of the other
  // segment or past the screen are not there (read 0, writes lost).
  std::uint16_t segment() const { return monochrome() ? kMonoSegment : kColourSegment; }
  std::uint8_t peek(std::uint16_t seg, std::uint16_t offset) const;
  void poke(std::uint16_t seg, std::uint16_t offset, std::uint8_t value);

  // The byte at 0040:offset of the BIOS data area, as far as the display keeps it.
  std::uint8_t bios_data(std::uint16_t offset) const;

  // The video BIOS. Known: AH 02h set cursor (page 0), 03h read cursor, 0Fh video mode,
  // AX 1130h character generator information (EGA and VGA only: DL := rows - 1, CX := character
  // height). Anything else leaves the registers alone, as an old BIOS does.
  void int10(VideoRegisters& r);

  // The local console driver. The window is given in screen cells counted from 1; a window that
  // does not fit the screen is refused and the old one stays.
  void set_window(int left, int top, int right, int bottom);
  int window_left() const { return win_left_ + 1; }
  int window_top() const { return win_top_ + 1; }
  int window_right() const { return win_right_ + 1; }
  int window_bottom() const { return win_bottom_ + 1; }
  // Cursor moves are relative to the window, counted from 1; a place outside it is ignored.
  void go_to(int column, int row);
  int where_x() const { return cursor_col_ - win_left_ + 1; }
  int where_y() const { return cursor_row_ - win_top_ + 1; }
  // Clears the window (cursor to its top left) or the rest of the cursor's line within it, with
  // blanks in the current attribute.
  void clear_window();
  void clear_eol();
  // Teletype output at the cursor in the current attribute: CR, LF (scrolling the window at its
  // bottom), BS and BEL act; every other byte is a character. A character written at the
  // window's right edge moves the cursor to the next line.
  void write(std::string_view text);
  void write_char(std::uint8_t ch);
  // Writes text up to its first ESC, which begins a control sequence (an interpreter's, not the
  // screen's); returns how many bytes were written.
  std::size_t write_to_escape(std::string_view text);

  std::uint8_t attribute() const { return attribute_; }
  void set_attribute(std::uint8_t attr) { attribute_ = attr; }

  // Writing through the video BIOS instead of straight into screen memory. The cells come out the
  // same; only the speed differed on the real machine.
  void set_direct_video(bool on) { direct_video_ = on; }
  bool direct_video() const { return direct_video_; }

  // Hardware cursor in screen cells counted from 0 (may be parked below the screen).
  int cursor_column() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }
  std::uint32_t bells() const { return bells_; }

  // Shows the current picture on the host console, if there is one.
  void present() {
    if (has_device()) present_now();
  }
  // Hands bytes of the local output stream to the host console before they are interpreted.
  void echo_output(std::string_view bytes) {
    if (has_device()) echo_now(bytes);
  }

 private:
  // The blank end of a row: the cells from column `from` (counted from 0) to the row's end all
  // hold `blank`. It may start later than the truth, never earlier; clearing to the end of a row
  // then writes only the cells before it, so clearing a cleared line costs next to nothing.
  struct BlankTail {
    int from = 0;
    std::uint16_t blank = ' ' | (kDefaultAttribute << 8);
  };

  void newline_in_window();
  void scroll_window_up();
  void clamp_cursor_to_window();
  // Teletype output of text, or of text up to its first ESC; returns how many bytes were written.
  std::size_t teletype(std::string_view text, bool to_escape);
  // Characters from the start of text up to the first control byte in stops (one bit each) or
  // the window's right edge, at the cursor (inside the window); the cursor moves past them, to
  // the next line at the edge. Returns how many were written: at least one, text.front() being
  // a character.
  std::size_t put_characters(std::string_view text, std::uint32_t stops);
  // Blanks in the current attribute over columns first..last (counted from 0) of a row. Inline:
  // a scan's progress clears to the end of its line at every other step.
  inline void fill_blanks(int row0, int first, int last);
  // The cells of a row up to column last (counted from 0) may hold anything now.
  void note_written(int row0, int last) {
    BlankTail& tail = tails_[static_cast<std::size_t>(row0)];
    if (last >= tail.from) tail.from = last + 1;
  }
  std::size_t index(int col0, int row0) const {
    return static_cast<std::size_t>(row0) * kColumns + static_cast<std::size_t>(col0);
  }

  [[nodiscard]] bool has_device() const { return console_ != nullptr; }
  void present_now();
  void echo_now(std::string_view bytes);

  host::ConsoleDevice* console_ = nullptr;
  VideoAdapter adapter_ = VideoAdapter::vga;
  std::uint8_t video_mode_ = 3;
  int rows_ = 25;
  std::vector<std::uint16_t> cells_;
  std::array<BlankTail, kMaxRows> tails_{};
  // Window and cursor, counted from 0.
  int win_left_ = 0;
  int win_top_ = 0;
  int win_right_ = kColumns - 1;
  int win_bottom_ = 24;
  int cursor_col_ = 0;
  int cursor_row_ = 0;
  // The video BIOS has set the cursor since it was last brought into the window; otherwise it is
  // inside the window.
  bool cursor_parked_ = false;
  std::uint8_t attribute_ = kDefaultAttribute;
  bool direct_video_ = true;
  std::uint32_t bells_ = 0;
};

}  // namespace pc
