/*
 * Drives the text screen through its public calls and checks the cells, cursor, window and BIOS
 * bytes that result. Most tests set up a fresh screen, write to it and compare a few cells with
 * values worked out by hand. The last two aim at the remembered blank end of each row, which lets
 * a clear skip cells: one changes a line between two clears, the other runs the same pseudo-random
 * operations on the screen and on a plain model and compares them after each step. Cells and
 * windows count from 1; INT 10h, the hardware cursor and the model count from 0.
 */
#include "platform/pc/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {
namespace {

// Both row and from count from 1, as char_at does. A column past 80 would come back as a blank,
// not as an error.
std::string row_text(const Screen& s, int row, int from, int count) {
  std::string t;
  for (int c = from; c < from + count; ++c) t += static_cast<char>(s.char_at(c, row));
  return t;
}

TEST(Screen, TeletypeControlCharacters) {
  Screen s;
  s.write("abc\rX");
  EXPECT_EQ(row_text(s, 1, 1, 3), "Xbc");
  s.write("\n");
  EXPECT_EQ(s.where_x(), 2);  // LF keeps the column
  EXPECT_EQ(s.where_y(), 2);
  // The cursor is in column 2, so the first BS moves it to column 1 and the other two must leave
  // it there rather than go back to row 1.
  s.write("\b\b\bY");  // BS stops at the window's left edge and erases nothing
  EXPECT_EQ(row_text(s, 2, 1, 1), "Y");
  s.write("\x07\x07");
  EXPECT_EQ(s.bells(), 2u);
  EXPECT_EQ(s.where_x(), 2);
  s.write("\x0c\t");  // other control bytes are characters on the PC screen
  EXPECT_EQ(s.char_at(2, 2), 0x0c);
  EXPECT_EQ(s.char_at(3, 2), '\t');
}

TEST(Screen, ScrollingStaysInsideTheWindow) {
  Screen s;
  s.put_cell(1, 24, 'S', 0x70);
  s.put_cell(1, 25, 'T', 0x70);
  s.set_window(1, 1, 80, 23);
  s.write("first");
  s.set_attribute(0x1F);
  // The first 22 line feeds take the cursor from row 1 to row 23 and the last one scrolls. Row 1
  // then holds what was on row 2, whose fifth column is blank where "first" had its t.
  for (int i = 0; i < 23; ++i) s.write("\r\nline");
  EXPECT_EQ(row_text(s, 1, 1, 5), "line ");  // "first" scrolled out
  EXPECT_EQ(row_text(s, 23, 1, 4), "line");
  EXPECT_EQ(s.where_y(), 23);
  EXPECT_EQ(s.char_at(1, 24), 'S');
  EXPECT_EQ(s.char_at(1, 25), 'T');
  s.write("\n");
  EXPECT_EQ(row_text(s, 23, 1, 4), "    ");
  EXPECT_EQ(s.attr_at(1, 23), 0x1F);  // the new line is blank in the current attribute
}

TEST(Screen, NarrowWindowWrapsAndScrollsOnlyItsColumns) {
  Screen s;
  for (int c = 1; c <= 80; ++c) s.put_cell(c, 3, '#', 0x07);
  s.set_window(11, 2, 20, 3);
  // The window is ten columns by two rows. The digits fill row 2 and the letters a to j fill row
  // 3; writing j at the right edge scrolls at once, which drops the digits and leaves an empty row
  // for KLM.
  s.write("0123456789abcdefghijKLM");
  EXPECT_EQ(row_text(s, 2, 11, 10), "abcdefghij");
  EXPECT_EQ(row_text(s, 3, 11, 10), "KLM       ");
  EXPECT_EQ(s.char_at(10, 3), '#');
  EXPECT_EQ(s.char_at(21, 3), '#');
  EXPECT_EQ(s.where_x(), 4);
  EXPECT_EQ(s.where_y(), 2);
}

TEST(Screen, CharacterInTheLastColumnOfTheBottomRowScrolls) {
  Screen s;
  s.set_window(1, 1, 80, 23);
  s.go_to(80, 23);
  s.write("Z");
  // The wrap is not held back until the next character: Z itself triggers the scroll, so it is
  // found one row up, on row 22, with the cursor already at the start of row 23.
  EXPECT_EQ(s.char_at(80, 22), 'Z');
  EXPECT_EQ(s.where_x(), 1);
  EXPECT_EQ(s.where_y(), 23);
}

TEST(Screen, CursorMovesAreRelativeToTheWindowAndIgnoreOutside) {
  Screen s;
  s.set_window(10, 5, 40, 15);
  // Column 3 of a window starting at column 10 is screen column 12, which is 11 counted from 0;
  // row 4 from row 5 is screen row 8, or 7 from 0.
  s.go_to(3, 4);
  EXPECT_EQ(s.cursor_column(), 11);  // counted from 0
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.where_x(), 3);
  EXPECT_EQ(s.where_y(), 4);
  // The window is 31 columns by 11 rows, so 32 and 12 are the first places past its edges. A
  // refused move leaves both coordinates alone, even when only one of them is outside.
  for (auto [c, r] : {std::pair{0, 1}, {1, 0}, {32, 1}, {1, 12}, {-5, -5}}) {
    s.go_to(c, r);
    EXPECT_EQ(s.where_x(), 3);
    EXPECT_EQ(s.where_y(), 4);
  }
  s.go_to(31, 11);
  EXPECT_EQ(s.cursor_column(), 39);  // counted from 0
  EXPECT_EQ(s.cursor_row(), 14);
}

TEST(Screen, WindowThatDoesNotFitIsRefused) {
  Screen s;
  s.set_window(1, 1, 80, 23);
  // In turn: a left edge before column 1, a right edge past column 80, a bottom past the 25 rows,
  // left beyond right, and top beyond bottom.
  for (auto w : {std::array{0, 1, 80, 23},
                 {1, 1, 81, 23},
                 {1, 1, 80, 26},
                 {30, 1, 20, 23},
                 {1, 10, 80, 5}}) {
    s.set_window(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(s.window_bottom(), 23);
    EXPECT_EQ(s.window_right(), 80);
  }
}

TEST(Screen, ClearWindowAndClearToEndOfLineUseTheCurrentAttribute) {
  Screen s;
  s.write("outside");
  s.set_window(1, 2, 10, 3);
  // Ten digits fill screen row 2 and abc goes to row 3. Row 1 of the window is therefore screen
  // row 2, where the clear below starts at column 5.
  s.write("0123456789abc");
  s.go_to(5, 1);
  s.set_attribute(0x4E);
  s.clear_eol();
  EXPECT_EQ(row_text(s, 2, 1, 11), "0123       ");
  EXPECT_EQ(s.attr_at(10, 2), 0x4E);
  // Column 11 lies just right of the window, so the clear must stop before it and leave its old
  // attribute.
  EXPECT_EQ(s.attr_at(11, 2), 0x07);
  s.clear_window();
  EXPECT_EQ(row_text(s, 3, 1, 3), "   ");
  EXPECT_EQ(row_text(s, 1, 1, 7), "outside");
  EXPECT_EQ(s.where_x(), 1);
  EXPECT_EQ(s.where_y(), 1);
}

TEST(Screen, ParkedCursorComesBackIntoTheWindowBeforeWriting) {
  Screen s;
  s.set_window(1, 1, 80, 23);
  VideoRegisters r;
  r.set_ah(0x02);
  r.set_dh(25);  // row 26, below the screen
  s.int10(r);
  EXPECT_EQ(s.cursor_row(), 25);
  // The BIOS call may leave the cursor outside the window; the write brings it to the nearest row
  // inside, 23, before the character is stored, so row 24 stays blank.
  s.write("x");
  EXPECT_EQ(s.char_at(1, 23), 'x');
  EXPECT_EQ(s.char_at(1, 24), ' ');
}

TEST(Screen, VideoBiosCursorCalls) {
  Screen s;
  VideoRegisters set;
  set.set_ah(0x02);
  set.set_dh(4);
  set.set_dl(9);
  s.int10(set);
  EXPECT_EQ(s.where_x(), 10);
  EXPECT_EQ(s.where_y(), 5);
  VideoRegisters other_page;
  other_page.set_ah(0x02);
  // DH and DL are 0 here, so a call that overlooked the page number would send the cursor to the
  // top left and the next check would fail.
  other_page.set_bh(1);
  s.int10(other_page);
  EXPECT_EQ(s.where_x(), 10);
  VideoRegisters get;
  get.set_ah(0x03);
  s.int10(get);
  EXPECT_EQ(get.dh(), 4);
  EXPECT_EQ(get.dl(), 9);
  EXPECT_EQ(s.bios_data(Screen::kBiosCursorPage0), 9);
  EXPECT_EQ(s.bios_data(Screen::kBiosCursorPage0 + 1), 4);
}

// One adapter setup and what it must report. The requested rows and shown_rows differ where the
// adapter has no such mode: a CGA asked for 50 rows shows 25.
struct AdapterCase {
  VideoAdapter adapter;
  int rows;
  int shown_rows;
  std::uint8_t mode;
  bool ega_active;
  std::uint8_t dl_after_1130;  // preset 24
};

TEST(Screen, DisplayDescriptionByAdapter) {
  const AdapterCase cases[] = {
      {VideoAdapter::vga, 25, 25, 3, true, 24},  {VideoAdapter::vga, 50, 50, 3, true, 49},
      {VideoAdapter::ega, 43, 43, 3, true, 42},  {VideoAdapter::cga, 25, 25, 3, false, 24},
      {VideoAdapter::cga, 50, 25, 3, false, 24}, {VideoAdapter::mda, 25, 25, 7, false, 24},
  };
  for (const auto& c : cases) {
    Screen s;
    s.set_adapter(c.adapter, c.rows);
    EXPECT_EQ(s.rows(), c.shown_rows);
    EXPECT_EQ(s.bios_data(Screen::kBiosVideoMode), c.mode);
    EXPECT_EQ(s.monochrome(), c.mode == 7);
    EXPECT_EQ((s.bios_data(Screen::kBiosEgaInfo) & 0x08) == 0 && c.ega_active, c.ega_active);
    VideoRegisters r;
    r.ax = 0x1130;
    // An adapter without call 1130h leaves the registers alone, so this 24 must survive on the CGA
    // and MDA, while a 50-row VGA replaces it with 49.
    r.set_dl(24);
    s.int10(r);
    EXPECT_EQ(r.dl(), c.dl_after_1130);
    EXPECT_EQ(s.segment(), c.mode == 7 ? 0xB000 : 0xB800);
  }
}

TEST(Screen, ScreenMemoryBytesAtTheAdaptersSegment) {
  Screen s;
  // A cell takes two bytes, the character first and then its attribute. Row 2, column 5 is cell 80
  // + 4 = 84, so its bytes are at offsets 168 and 169.
  s.poke(0xB800, 2 * (80 * 1 + 4), 'Q');       // row 2, column 5
  s.poke(0xB800, 2 * (80 * 1 + 4) + 1, 0x1E);  // its attribute
  EXPECT_EQ(s.char_at(5, 2), 'Q');
  EXPECT_EQ(s.attr_at(5, 2), 0x1E);
  EXPECT_EQ(s.peek(0xB800, 2 * (80 * 1 + 4)), 'Q');
  s.poke(0xB000, 0, 'M');     // no monochrome memory on a colour screen
  // 80 columns by 25 rows by 2 bytes is 4000, so this is the first offset past the last cell.
  s.poke(0xB800, 4000, 'Z');  // past the screen
  EXPECT_EQ(s.char_at(1, 1), ' ');
  EXPECT_EQ(s.peek(0xB000, 0), 0);
  s.set_adapter(VideoAdapter::mda);
  s.poke(0xB000, 0, 'M');
  EXPECT_EQ(s.char_at(1, 1), 'M');
}

// The count returned covers control bytes as well as characters. In the wrapping case 78 dashes
// and xy fill row 1, z lands on row 2, and the result is 81 with the cursor in column 2.
TEST(Screen, WritingUpToAnEscapeStopsThere) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t written;
    const char* row1;
    int x;
    int y;
    std::uint32_t bells;
  };
  const Case cases[] = {
      {"text then a sequence", "ab\x1b[K", 2, "ab  ", 3, 1, 0},
      {"escape first", "\x1b[K", 0, "    ", 1, 1, 0},
      {"no escape", "plain", 5, "plai", 6, 1, 0},
      {"controls act before the escape", "ab\a\b\bZ\x1b", 6, "Zb  ", 2, 1, 1},
      {"a run wraps before the escape", std::string(78, '-') + "xyz\x1b", 81, "----", 2, 2, 0},
  };
  for (const auto& c : cases) {
    Screen s;
    EXPECT_EQ(s.write_to_escape(c.text), c.written) << c.name;
    EXPECT_EQ(row_text(s, 1, 1, 4), c.row1) << c.name;
    EXPECT_EQ(s.where_x(), c.x) << c.name;
    EXPECT_EQ(s.where_y(), c.y) << c.name;
    EXPECT_EQ(s.bells(), c.bells) << c.name;
  }
  Screen s;
  // The literal is in two pieces because b is a hexadecimal digit and would otherwise be read as
  // part of the escape before it.
  s.write(
      "a\x1b"
      "b");  // plain teletype output shows ESC as a character
  EXPECT_EQ(s.char_at(2, 1), 0x1b);
  EXPECT_EQ(s.where_x(), 4);
}

// A cleared row is remembered as blank from some column on, and a second clear writes only the
// cells before that. Each case alters the row in a different way between two clears; a change that
// did not update the record would leave cells the second clear skips.
TEST(Screen, ClearToEndOfLineRepaintsWhatChangedSinceTheLineWasCleared) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> change;
  };
  const Case cases[] = {
      {"characters written",
       [](Screen& s) {
         s.go_to(30, 3);
         s.write("abc");
       }},
      {"a run wrapped into the next line",
       [](Screen& s) {
         s.go_to(75, 2);
         // Six characters reach the right edge of row 2 and the rest go to row 3. The four x's
         // land on columns 1 to 4, so the check of the row's untouched start still holds.
         s.write("abcdefxxxxklmnop");
       }},
      {"a cell put", [](Screen& s) { s.put_cell(70, 3, 'P', 0x07); }},
      {"a character byte poked", [](Screen& s) { s.poke(0xB800, 2 * (2 * 80 + 79), 'Q'); }},
      {"an attribute byte poked", [](Screen& s) { s.poke(0xB800, 2 * (2 * 80 + 50) + 1, 0x4E); }},
      {"blanks of another colour", [](Screen& s) { s.set_attribute(0x1F); }},
      {"blanks of another colour in a narrow window",
       [](Screen& s) {
         s.set_window(41, 1, 60, 4);
         s.go_to(1, 3);
         s.set_attribute(0x1F);
         s.clear_eol();
         s.set_attribute(0x07);
         // The full window has to be back before the second clear, since go_to counts from the
         // window's corner and the clear ends at its right edge.
         s.set_window(1, 1, 80, 25);
       }},
      {"a line scrolled up into it",
       [](Screen& s) {
         s.set_window(1, 1, 80, 4);
         s.go_to(40, 4);
         s.write("from below\n");
         s.set_window(1, 1, 80, 25);
       }},
      {"a narrow window's line scrolled up into it",
       [](Screen& s) {
         s.set_window(41, 1, 60, 4);
         s.go_to(1, 4);
         s.write("narrow\n");
         s.set_window(1, 1, 80, 25);
       }},
  };
  for (const auto& c : cases) {
    Screen s;
    s.go_to(1, 3);
    s.write("xxxx");
    s.go_to(1, 4);
    s.write("xxxx");  // the row that scrolls up into row 3 starts alike
    // Letters in an odd colour give the first clear real work over the whole end of the row, so it
    // does not start out blank already.
    for (int c0 = 5; c0 <= 80; ++c0) s.put_cell(c0, 3, 'o', 0x2A);
    s.go_to(5, 3);
    s.clear_eol();
    c.change(s);
    s.go_to(5, 3);
    s.clear_eol();
    EXPECT_EQ(row_text(s, 3, 1, 4), "xxxx") << c.name;
    for (int col = 5; col <= 80; ++col) {
      ASSERT_EQ(s.char_at(col, 3), ' ') << c.name << ", column " << col;
      // The expected colour is read from the screen because one case changes it; there, cells that
      // are already blank still have to be repainted.
      ASSERT_EQ(s.attr_at(col, 3), s.attribute()) << c.name << ", column " << col;
    }
  }
}

// The plainest reading of the screen's teletype output, clearing and scrolling, cell by cell
// with nothing remembered between calls, to hold the real screen against.
struct ModelScreen {
  // Counts from 0 and keeps the character in the low byte of a cell and the attribute in the high
  // byte, so 0x0720 is a blank in light grey on black.
  explicit ModelScreen(int row_count)
      : bottom(row_count - 1), cells(static_cast<std::size_t>(row_count) * 80, 0x0720) {}

  std::uint16_t& at(int c, int r) { return cells[static_cast<std::size_t>(r * 80 + c)]; }
  void clamp() {
    col = std::clamp(col, left, right);
    row = std::clamp(row, top, bottom);
  }
  void blank(int r, int from, int to) {
    for (int c = from; c <= to; ++c) at(c, r) = static_cast<std::uint16_t>(' ' | attr << 8);
  }
  void newline() {
    if (row < bottom) {
      ++row;
      return;
    }
    // Copying from the top down reads each row before it is overwritten. Only the window's columns
    // move, and the freed bottom row takes the current attribute.
    for (int r = top; r < bottom; ++r) {
      for (int c = left; c <= right; ++c) at(c, r) = at(c, r + 1);
    }
    blank(bottom, left, right);
  }
  void put(std::uint8_t ch) {
    if (ch == 7) {
      ++bells;
      return;
    }
    // Comes after the BEL case on purpose: a bell leaves a parked cursor where it is, while every
    // other byte first brings it into the window.
    clamp();
    if (ch == 8) {
      if (col > left) --col;
    } else if (ch == 10) {
      newline();
    } else if (ch == 13) {
      col = left;
    } else {
      at(col, row) = static_cast<std::uint16_t>(ch | attr << 8);
      if (col < right) {
        ++col;
      } else {
        col = left;
        newline();
      }
    }
  }
  void clear_eol() {
    clamp();
    blank(row, col, right);
  }
  void clear_window() {
    for (int r = top; r <= bottom; ++r) blank(r, left, right);
    col = left;
    row = top;
  }

  int left = 0;
  int top = 0;
  int right = 79;
  int bottom;
  int col = 0;
  int row = 0;
  std::uint8_t attr = 0x07;
  std::uint32_t bells = 0;
  std::vector<std::uint16_t> cells;
};

// The cursor, the bell count and every cell are compared after each operation, and the first
// mismatch ends the test, so the op number in the message names the step that went wrong.
TEST(Screen, EveryOperationLeavesTheCellsOfACellByCellModel) {
  for (int rows : {25, 50}) {
    Screen s;
    s.set_adapter(VideoAdapter::vga, rows);
    ModelScreen m(rows);
    std::uint32_t seed = 2024u + static_cast<std::uint32_t>(rows);
    // Gives a number from 0 to n - 1, with n above 0. The seed is fixed, so a failure repeats
    // exactly; the shift drops the low bits, which have short cycles in this kind of generator.
    auto next = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    // Each window fits both 25 and 50 rows, so none is refused and the model can take it over
    // unchecked.
    const std::array<std::array<int, 4>, 5> windows = {
        {{1, 1, 80, rows}, {1, 1, 80, rows - 2}, {11, 2, 20, 6}, {1, 5, 80, 8}, {30, 10, 80, 12}}};
    const std::array<std::uint8_t, 4> attrs = {0x07, 0x1F, 0x70, 0x4E};
    const char alphabet[] = "abc .\a\b\b\b\n\r\x1b\x0c";
    for (int op = 0; op < 2000; ++op) {
      const int kind = next(12);
      if (kind <= 2) {
        std::string text;
        // The length may be 0; an empty write must not move a parked cursor, since the model then
        // does nothing.
        for (int n = next(kind == 0 ? 100 : 12); n > 0; --n) {
          // About one byte in four has an arbitrary value. The rest come from the alphabet, where
          // BS is repeated to make it more frequent; the - 1 leaves out the closing NUL.
          text += next(4) == 0 ? static_cast<char>(next(256)) : alphabet[next(sizeof alphabet - 1)];
        }
        if (kind == 2) {
          // With no ESC, find returns npos and min turns it into the full length. The text is then
          // cut there so that the model sees only what the screen wrote.
          const std::size_t esc = std::min(text.find('\x1b'), text.size());
          ASSERT_EQ(s.write_to_escape(text), esc) << "op " << op;
          text.resize(esc);
        } else {
          s.write(text);
        }
        for (char c : text) m.put(static_cast<std::uint8_t>(c));
      } else if (kind == 3) {
        const auto ch = static_cast<std::uint8_t>(alphabet[next(sizeof alphabet - 1)]);
        s.write_char(ch);
        m.put(ch);
      } else if (kind <= 5) {
        s.clear_eol();
        m.clear_eol();
      } else if (kind == 6) {
        // Done for only one in eight of these picks, so that content has time to build up between
        // full clears.
        if (next(8) == 0) {
          s.clear_window();
          m.clear_window();
        }
      } else if (kind == 7) {
        m.attr = attrs[static_cast<std::size_t>(next(4))];
        s.set_attribute(m.attr);
      } else if (kind == 8) {
        const auto& w = windows[static_cast<std::size_t>(next(5))];
        s.set_window(w[0], w[1], w[2], w[3]);
        // Setting a window also puts the cursor at its top left.
        m.left = m.col = w[0] - 1;
        m.top = m.row = w[1] - 1;
        m.right = w[2] - 1;
        m.bottom = w[3] - 1;
      } else if (kind == 9) {
        const int x = 1 + next(m.right - m.left + 1);
        const int y = 1 + next(m.bottom - m.top + 1);
        s.go_to(x, y);
        m.col = m.left + x - 1;
        m.row = m.top + y - 1;
      } else if (kind == 10) {
        const int c = next(80);
        const int r = next(rows);
        const auto value = static_cast<std::uint8_t>(next(256));
        // These writes go anywhere on the screen, outside the window too, and use neither the
        // cursor nor the current attribute. A poke changes one byte of the cell and must keep the
        // other.
        if (next(2) == 0) {
          s.put_cell(c + 1, r + 1, value, 0x07);
          m.at(c, r) = static_cast<std::uint16_t>(value | 0x0700);
        } else {
          const bool attr_byte = next(2) == 0;
          s.poke(0xB800, static_cast<std::uint16_t>(2 * (r * 80 + c) + (attr_byte ? 1 : 0)), value);
          std::uint16_t& cell = m.at(c, r);
          cell = static_cast<std::uint16_t>(attr_byte ? (cell & 0x00FF) | value << 8
                                                      : (cell & 0xFF00) | value);
        }
      } else {
        VideoRegisters park;  // the cursor anywhere, inside the window or not
        park.set_ah(0x02);
        park.set_dh(static_cast<std::uint8_t>(next(rows + 5)));
        park.set_dl(static_cast<std::uint8_t>(next(90)));
        s.int10(park);
        // Taken over unclamped, up to four rows below the screen and to column 89. The model, like
        // the screen, brings the cursor back only when a later operation needs it inside.
        m.row = park.dh();
        m.col = park.dl();
      }
      ASSERT_EQ(s.cursor_column(), m.col) << "op " << op;
      ASSERT_EQ(s.cursor_row(), m.row) << "op " << op;
      ASSERT_EQ(s.bells(), m.bells) << "op " << op;
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 80; ++c) {
          const std::uint16_t want = m.at(c, r);
          ASSERT_EQ(s.char_at(c + 1, r + 1), want & 0xFF) << "op " << op << " at " << c << "," << r;
          ASSERT_EQ(s.attr_at(c + 1, r + 1), want >> 8) << "op " << op << " at " << c << "," << r;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pc
