#include "platform/pc/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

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
  EXPECT_EQ(s.char_at(80, 22), 'Z');
  EXPECT_EQ(s.where_x(), 1);
  EXPECT_EQ(s.where_y(), 23);
}

TEST(Screen, CursorMovesAreRelativeToTheWindowAndIgnoreOutside) {
  Screen s;
  s.set_window(10, 5, 40, 15);
  s.go_to(3, 4);
  EXPECT_EQ(s.cursor_column(), 11);  // counted from 0
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.where_x(), 3);
  EXPECT_EQ(s.where_y(), 4);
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
  s.write("0123456789abc");
  s.go_to(5, 1);
  s.set_attribute(0x4E);
  s.clear_eol();
  EXPECT_EQ(row_text(s, 2, 1, 11), "0123       ");
  EXPECT_EQ(s.attr_at(10, 2), 0x4E);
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
    r.set_dl(24);
    s.int10(r);
    EXPECT_EQ(r.dl(), c.dl_after_1130);
    EXPECT_EQ(s.segment(), c.mode == 7 ? 0xB000 : 0xB800);
  }
}

TEST(Screen, ScreenMemoryBytesAtTheAdaptersSegment) {
  Screen s;
  s.poke(0xB800, 2 * (80 * 1 + 4), 'Q');       // row 2, column 5
  s.poke(0xB800, 2 * (80 * 1 + 4) + 1, 0x1E);  // its attribute
  EXPECT_EQ(s.char_at(5, 2), 'Q');
  EXPECT_EQ(s.attr_at(5, 2), 0x1E);
  EXPECT_EQ(s.peek(0xB800, 2 * (80 * 1 + 4)), 'Q');
  s.poke(0xB000, 0, 'M');     // no monochrome memory on a colour screen
  s.poke(0xB800, 4000, 'Z');  // past the screen
  EXPECT_EQ(s.char_at(1, 1), ' ');
  EXPECT_EQ(s.peek(0xB000, 0), 0);
  s.set_adapter(VideoAdapter::mda);
  s.poke(0xB000, 0, 'M');
  EXPECT_EQ(s.char_at(1, 1), 'M');
}

}  // namespace
}  // namespace pc
