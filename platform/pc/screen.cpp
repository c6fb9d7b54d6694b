/*
 * Models the text screen as an array of 16-bit cells, with a window and a cursor over it. Text
 * goes through teletype, which acts on control bytes itself and hands runs of other characters to
 * put_characters; both stay inside the window and scroll it at the bottom. Positions are held from
 * 0, while callers count from 1, except in int10, which uses the BIOS's own zero-based ones.
 * Beside the cells, tails_ remembers where each row's trailing blanks begin, so code that changes
 * a cell must keep the tail in step, through note_written or as fill_blanks and scroll_window_up
 * do.
 */
#include "platform/pc/screen.h"

#include <algorithm>

#include "platform/host/console_device.h"

namespace pc {

namespace {

// The character is the low byte and the attribute the high one: a space in attribute 7 is 0x0720.
constexpr std::uint16_t cell(std::uint8_t ch, std::uint8_t attr) {
  return static_cast<std::uint16_t>(ch | (attr << 8));
}

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kEscape = 27;

// The control bytes that end a run of characters, one bit each: the ones teletype output acts
// on, and ESC as well when the text is written up to a control sequence.
constexpr std::uint32_t kActing =
    1u << kBell | 1u << kBackspace | 1u << kLineFeed | 1u << kCarriageReturn;
constexpr std::uint32_t kActingOrEscape = kActing | 1u << kEscape;

// The stop sets hold one bit per control code: kActing is 0x2580, bits 7, 8, 10 and 13. The test
// against 32 must come first, as shifting a 32-bit value by 32 or more is undefined. A control
// byte without a bit, such as tab (9), is stored as a character.
constexpr bool ends_run(std::uint8_t ch, std::uint32_t stops) {
  return ch < 32 && ((stops >> ch) & 1u) != 0;
}

}  // namespace

Screen::Screen(host::ConsoleDevice* console) : console_(console) {
  set_adapter(VideoAdapter::vga, 25);
}

Screen::Screen() {
  set_adapter(VideoAdapter::vga, 25);
}

// Starts over with blank cells, a window covering the screen and the cursor at its top left. Only
// an EGA or VGA may have 43 or 50 rows; any other request, such as 50 on an MDA, gives 25.
void Screen::set_adapter(VideoAdapter adapter, int rows) {
  adapter_ = adapter;
  const bool ega_class = adapter == VideoAdapter::ega || adapter == VideoAdapter::vga;
  rows_ = (ega_class && (rows == 43 || rows == 50)) ? rows : 25;
  video_mode_ = adapter == VideoAdapter::mda ? 7 : 3;
  cells_.assign(static_cast<std::size_t>(rows_) * kColumns, cell(' ', kDefaultAttribute));
  tails_.fill(BlankTail{});
  win_left_ = 0;
  win_top_ = 0;
  win_right_ = kColumns - 1;
  win_bottom_ = rows_ - 1;
  cursor_col_ = 0;
  cursor_row_ = 0;
}

std::uint8_t Screen::char_at(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return ' ';
  return static_cast<std::uint8_t>(cells_[index(column - 1, row - 1)] & 0xFF);
}

std::uint8_t Screen::attr_at(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return kDefaultAttribute;
  return static_cast<std::uint8_t>(cells_[index(column - 1, row - 1)] >> 8);
}

// Works in screen positions, not window ones, and leaves the cursor alone; a position off the
// screen is ignored.
void Screen::put_cell(int column, int row, std::uint8_t ch, std::uint8_t attr) {
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return;
  cells_[index(column - 1, row - 1)] = cell(ch, attr);
  note_written(row - 1, column - 1);
}

// Even offsets are characters and odd ones attributes: offset 3 is the attribute of the second
// cell. Another segment, or an offset past the last cell, reads as 0.
std::uint8_t Screen::peek(std::uint16_t seg, std::uint16_t offset) const {
  const std::size_t i = offset / 2u;
  if (seg != segment() || i >= cells_.size()) return 0;
  const std::uint16_t c = cells_[i];
  return static_cast<std::uint8_t>((offset % 2u) == 0 ? (c & 0xFF) : (c >> 8));
}

void Screen::poke(std::uint16_t seg, std::uint16_t offset, std::uint8_t value) {
  const std::size_t i = offset / 2u;
  if (seg != segment() || i >= cells_.size()) return;
  std::uint16_t& c = cells_[i];
  if ((offset % 2u) == 0) {
    c = static_cast<std::uint16_t>((c & 0xFF00) | value);
  } else {
    c = static_cast<std::uint16_t>((c & 0x00FF) | (value << 8));
  }
  note_written(static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
}

std::uint8_t Screen::bios_data(std::uint16_t offset) const {
  const bool ega_class = adapter_ == VideoAdapter::ega || adapter_ == VideoAdapter::vga;
  switch (offset) {
    case kBiosVideoMode:
      return video_mode_;
    case kBiosColumns:
      return kColumns;
    case kBiosCursorPage0:
      return static_cast<std::uint8_t>(std::clamp(cursor_col_, 0, 255));
    case kBiosCursorPage0 + 1:
      return static_cast<std::uint8_t>(std::clamp(cursor_row_, 0, 255));
    case kBiosRowsMinusOne:
      // Only the EGA and VGA BIOS keep the row count; older ones leave the byte 0.
      return ega_class ? static_cast<std::uint8_t>(rows_ - 1) : 0;
    case kBiosEgaInfo:
      // Bit 3 clear: the EGA or VGA is the active display. No EGA BIOS at all leaves 0.
      return ega_class ? 0x60 : 0;
    default:
      return 0;
  }
}

void Screen::int10(VideoRegisters& r) {
  const bool ega_class = adapter_ == VideoAdapter::ega || adapter_ == VideoAdapter::vga;
  switch (r.ah()) {
    case 0x02:  // set cursor position; only page 0 is shown
      if (r.bh() == 0) {
        // Stored as given, even outside the window or the screen; the parked flag makes the next
        // write bring it back.
        cursor_row_ = r.dh();
        cursor_col_ = r.dl();
        cursor_parked_ = true;
      }
      break;
    case 0x03:  // read cursor position and shape
      r.set_dh(static_cast<std::uint8_t>(std::clamp(cursor_row_, 0, 255)));
      r.set_dl(static_cast<std::uint8_t>(std::clamp(cursor_col_, 0, 255)));
      r.cx = monochrome() ? 0x0B0C : 0x0607;
      break;
    case 0x0F:  // current video mode
      r.set_al(video_mode_);
      r.set_ah(kColumns);
      r.set_bh(0);
      break;
    case 0x11:
      if (r.al() == 0x30 && ega_class) {  // character generator information
        r.set_dl(static_cast<std::uint8_t>(rows_ - 1));
        // CX is the character height in scan lines: with 25 rows 16 on a VGA and 14 on an EGA,
        // otherwise 8.
        r.cx = rows_ == 25 ? (adapter_ == VideoAdapter::vga ? 16 : 14) : 8;
      }
      break;
    default:
      break;
  }
}

// Both corners are inclusive. A window that does not fit the screen is ignored whole, leaving the
// old window and cursor.
void Screen::set_window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > rows_ || left > right || top > bottom) {
    return;
  }
  win_left_ = left - 1;
  win_top_ = top - 1;
  win_right_ = right - 1;
  win_bottom_ = bottom - 1;
  cursor_col_ = win_left_;
  cursor_row_ = win_top_;
}

// Counts from the window's corner: with win_left_ at 10, column 5 becomes screen column 14,
// counted from 0. A target outside the window leaves the cursor where it was.
void Screen::go_to(int column, int row) {
  const int col0 = win_left_ + column - 1;
  const int row0 = win_top_ + row - 1;
  if (column < 1 || row < 1 || col0 > win_right_ || row0 > win_bottom_) return;
  cursor_col_ = col0;
  cursor_row_ = row0;
}

void Screen::clear_window() {
  for (int r = win_top_; r <= win_bottom_; ++r) fill_blanks(r, win_left_, win_right_);
  cursor_col_ = win_left_;
  cursor_row_ = win_top_;
}

void Screen::clear_eol() {
  clamp_cursor_to_window();
  fill_blanks(cursor_row_, cursor_col_, win_right_);
}

// Blanks columns first to last of one row in the current attribute. From tail.from to the right
// edge the row is known to hold tail.blank already, so those cells need no second write.
void Screen::fill_blanks(int row0, int first, int last) {
  const std::uint16_t blank = cell(' ', attribute_);
  BlankTail& tail = tails_[static_cast<std::size_t>(row0)];
  int stop = last + 1;  // one past the cells to write
  if (last < kColumns - 1) {
    note_written(row0, last);
  } else if (tail.blank != blank) {
    tail = {first, blank};
  } else if (first < tail.from) {
    // A scan's progress clears the rest of its line at every other step; mostly only the cell
    // of the dot just taken back is not blank yet.
    stop = tail.from;
    // With tail.from at 20 and first at 19, one cell is written and the tail then starts at 19.
    tail.from = first;
  } else {
    return;
  }
  std::uint16_t* to = cells_.data() + index(first, row0);
  for (int n = stop - first; n > 0; --n) *to++ = blank;
}

void Screen::clamp_cursor_to_window() {
  // A cursor parked outside the window (below the status area, say) comes back to its nearest
  // edge before anything is written, so nothing lands outside the window or the screen. Only
  // the video BIOS puts it anywhere else than inside the window.
  if (!cursor_parked_) return;
  cursor_parked_ = false;
  cursor_col_ = std::clamp(cursor_col_, win_left_, win_right_);
  cursor_row_ = std::clamp(cursor_row_, win_top_, win_bottom_);
}

void Screen::scroll_window_up() {
  const bool whole_rows = win_left_ == 0 && win_right_ == kColumns - 1;
  // Going from the top down, each row is read before it is overwritten. A one-row window skips the
  // loop and is just blanked.
  for (int r = win_top_; r < win_bottom_; ++r) {
    for (int c = win_left_; c <= win_right_; ++c) cells_[index(c, r)] = cells_[index(c, r + 1)];
    if (whole_rows) {
      // The whole row moved, so what was known of its trailing blanks moves with it.
      tails_[static_cast<std::size_t>(r)] = tails_[static_cast<std::size_t>(r) + 1];
    } else {
      // Cells beside the window stayed put, so the tail of the row below does not fit this one.
      note_written(r, win_right_);
    }
  }
  fill_blanks(win_bottom_, win_left_, win_right_);
}

void Screen::newline_in_window() {
  if (cursor_row_ >= win_bottom_) {
    scroll_window_up();
    cursor_row_ = win_bottom_;
  } else {
    ++cursor_row_;
  }
}

// ESC is not acted on here or in write; it is stored as a character.
void Screen::write_char(std::uint8_t ch) {
  const auto c = static_cast<char>(ch);
  teletype(std::string_view(&c, 1), false);
}

void Screen::write(std::string_view text) {
  teletype(text, false);
}

std::size_t Screen::write_to_escape(std::string_view text) {
  return teletype(text, true);
}

// Returns how many bytes were consumed: all of them, or with to_escape those before the first ESC,
// which is left to the caller.
std::size_t Screen::teletype(std::string_view text, bool to_escape) {
  const std::uint32_t stops = to_escape ? kActingOrEscape : kActing;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto ch = static_cast<std::uint8_t>(text[i]);
    if (ch == kBell) {
      // A bell leaves a parked cursor where it is.
      ++bells_;
      ++i;
      continue;
    }
    if (ch == kEscape && to_escape) break;
    clamp_cursor_to_window();
    if (ch == kBackspace) {
      // Only moves the cursor, stopping at the window's left edge; the character there is not
      // erased.
      if (cursor_col_ > win_left_) --cursor_col_;
    } else if (ch == kCarriageReturn) {
      cursor_col_ = win_left_;
    } else if (ch == kLineFeed) {
      newline_in_window();
    } else {
      i += put_characters(text.substr(i), stops);
      continue;
    }
    ++i;
  }
  return i;
}

// Needs a non-empty text whose first byte teletype has already found to be printable, and a cursor
// inside the window. That makes room at least 1 and lets the loop store before it tests, so at
// least one byte is consumed and teletype always advances.
std::size_t Screen::put_characters(std::string_view text, std::uint32_t stops) {
  const auto room = static_cast<std::size_t>(win_right_ - cursor_col_ + 1);
  const std::size_t limit = std::min(room, text.size());
  std::uint16_t* const to = cells_.data() + index(cursor_col_, cursor_row_);
  const auto attr = static_cast<std::uint16_t>(attribute_ << 8);
  std::size_t k = 0;
  do {
    to[k] = static_cast<std::uint16_t>(attr | static_cast<std::uint8_t>(text[k]));
    ++k;
  } while (k < limit && !ends_run(static_cast<std::uint8_t>(text[k]), stops));
  // Must come before the wrap below, which changes the cursor and may scroll the row away.
  note_written(cursor_row_, cursor_col_ + static_cast<int>(k) - 1);
  // Filling the last column wraps at once. With two columns left, "abc" stores "ab" and moves to
  // the next line, and teletype calls again for "c".
  if (k == room) {
    cursor_col_ = win_left_;
    newline_in_window();
  } else {
    cursor_col_ += static_cast<int>(k);
  }
  return k;
}

// Needs a console. The cursor is passed from 0 and may still be parked off the screen; bells_ is a
// running count, not reset here.
void Screen::present_now() {
  host::ScreenFrame frame;
  frame.rows = rows_;
  frame.columns = kColumns;
  frame.cells = cells_;
  frame.cursor_column = cursor_col_;
  frame.cursor_row = cursor_row_;
  frame.bells = bells_;
  console_->show(frame);
}

// Sends the bytes straight to the console, leaving cells and cursor untouched.
void Screen::echo_now(std::string_view bytes) {
  console_->write_output(bytes);
}

}  // namespace pc
