/*
 * Feeds byte strings to the ANSI interpreter and checks the cells, attributes, cursor and parser
 * state they leave behind. Interp pairs one interpreter state with one screen, so a sequence left
 * open by one write carries on into the next. Several tests write the same bytes whole and in
 * pieces and compare full snapshots from cells, because where the stream is cut must not change
 * the result. The table-driven tests build a fresh Interp per case, so no colour, saved cursor or
 * half-read sequence leaks into the next. Screen calls take column before row, while row_text and
 * the H sequence take row first.
 */
#include "comm/ansi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/screen.h"

namespace comm {
namespace {

struct Interp {
  LocalAnsiState st;
  pc::Screen screen;
  bool moved = false;

  // ansi_write stands left of the || so that it still runs once moved is true; with the operands
  // swapped, later bytes would never reach the screen. The flag is sticky: it tells whether any
  // write so far ran a positioning sequence.
  void write(std::string_view bytes) { moved = ansi_write(st, screen, bytes) || moved; }
  std::string row_text(int row, int from, int count) const {
    std::string t;
    for (int c = from; c < from + count; ++c) t += static_cast<char>(screen.char_at(c, row));
    return t;
  }
};

// Every cell's character and attribute, for comparing whole screens.
std::vector<std::uint16_t> cells(const pc::Screen& scr) {
  std::vector<std::uint16_t> v;
  for (int r = 1; r <= scr.rows(); ++r) {
    for (int c = 1; c <= pc::Screen::kColumns; ++c) {
      // The shift binds before the or, so the attribute fills the high byte: 'A' in 0x1E gives
      // 0x1E41.
      v.push_back(static_cast<std::uint16_t>(scr.char_at(c, r) | scr.attr_at(c, r) << 8));
    }
  }
  return v;
}

TEST(AnsiInterpreter, PlainTextGoesToTheCursorInTheCurrentAttribute) {
  Interp t;
  t.screen.set_attribute(0x1E);
  t.write("Hi");
  EXPECT_EQ(t.row_text(1, 1, 2), "Hi");
  EXPECT_EQ(t.screen.attr_at(1, 1), 0x1E);
  EXPECT_EQ(t.screen.where_x(), 3);
  EXPECT_FALSE(t.moved);
}

TEST(AnsiInterpreter, SequenceSplitAnywhereActsAsIfWrittenAtOnce) {
  const std::string text = "A\x1b[1;31mB\x1b[44mC\x1b[10;20HD\x1b[sE\x1b[uF\x1b[KG";
  Interp whole;
  whole.write(text);
  // Both ends are included, so the first and last cuts also cover an empty write before and after
  // the text. The cuts between fall inside parameters, just after ESC and just before the final
  // letter.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Interp split;
    split.write(text.substr(0, cut));
    split.write(text.substr(cut));
    EXPECT_EQ(cells(split.screen), cells(whole.screen)) << "cut at " << cut;
    EXPECT_EQ(split.screen.attribute(), whole.screen.attribute()) << "cut at " << cut;
    EXPECT_EQ(split.screen.where_x(), whole.screen.where_x()) << "cut at " << cut;
    EXPECT_EQ(split.screen.where_y(), whole.screen.where_y()) << "cut at " << cut;
  }
  Interp bytewise;
  for (char c : text) bytewise.write(std::string_view(&c, 1));
  EXPECT_EQ(cells(bytewise.screen), cells(whole.screen));
}

TEST(AnsiInterpreter, RunsWrapAndScrollAsCharactersWrittenOneByOne) {
  // Runs of characters across the right edge and the bottom of the window, with control bytes
  // and sequences among them.
  std::string text = "\x1b[25;75Habcdefghij\x1b[1;31mKLM\r\n";
  // From column 75, "abcdef" fills the bottom row and "ghijKLM" opens the next. Of the 100 x, 80
  // fill a row and 20 follow; two backspaces then put Z on column 19. The 85 y start at column 20,
  // so 61 fit and 24 wrap.
  text += std::string(100, 'x') + "\b\b\x07Z\x1b[K\x1b[44m" + std::string(85, 'y');
  text += "\x1b[2;78Hpq\x0c\tr\x1b[1Ds\n\n\x1b[Kend";
  Interp whole;
  whole.write(text);
  EXPECT_EQ(whole.screen.bells(), 1u);
  EXPECT_EQ(whole.row_text(21, 75, 6), "abcdef");  // scrolled up three times since
  EXPECT_EQ(whole.row_text(22, 1, 7), "ghijKLM");
  EXPECT_EQ(whole.screen.attr_at(5, 22), 0x0C);
  EXPECT_EQ(whole.row_text(23, 78, 3), "xxx");
  EXPECT_EQ(whole.row_text(24, 18, 4), "xZyy");
  EXPECT_EQ(whole.screen.attr_at(19, 24), 0x0C);
  EXPECT_EQ(whole.screen.attr_at(20, 24), 0x1C);
  EXPECT_EQ(whole.row_text(25, 24, 2), "y ");
  EXPECT_EQ(whole.screen.attr_at(80, 25), 0x1C);  // the line scrolled in under the blue
  // Form feed and tab have no control effect here: they are stored as characters and advance the
  // cursor by one cell.
  EXPECT_EQ(whole.row_text(2, 78, 3), "pq\x0c");
  EXPECT_EQ(whole.row_text(3, 1, 3), "\ts ");
  EXPECT_EQ(whole.screen.attr_at(2, 3), 0x1C);
  // A line feed alone keeps the column, so "end" starts at column 3, where the cursor stood after
  // "s".
  EXPECT_EQ(whole.row_text(5, 1, 6), "  end ");
  EXPECT_EQ(whole.screen.where_x(), 6);
  EXPECT_EQ(whole.screen.where_y(), 5);
  for (std::size_t piece : {1u, 2u, 7u, 64u}) {
    Interp pieces;
    for (std::size_t at = 0; at < text.size(); at += piece) pieces.write(text.substr(at, piece));
    EXPECT_EQ(cells(pieces.screen), cells(whole.screen)) << "pieces of " << piece;
    EXPECT_EQ(pieces.screen.where_x(), whole.screen.where_x()) << "pieces of " << piece;
    EXPECT_EQ(pieces.screen.where_y(), whole.screen.where_y()) << "pieces of " << piece;
    EXPECT_EQ(pieces.screen.bells(), whole.screen.bells()) << "pieces of " << piece;
  }
}

TEST(AnsiInterpreter, BouncingProgressDotsClearBehindThemInTheCurrentColours) {
  // A scan's progress: a dot per line up to ten, then a dot taken back and the rest of the line
  // cleared per line down to none, and so on; the stream comes in pieces of up to 255 bytes.
  struct Case {
    int steps;
    const char* colour_at_half;  // written when half the steps are done
    std::uint8_t blank_attr;
    int dots;
  };
  // The pattern repeats every 19 steps: step 10 leaves 9 dots and step 19 none. 1000 is 52 rounds
  // of 19 plus 12, and step 12 leaves 7.
  const Case cases[] = {
      {7, "", 0x07, 7},    {10, "", 0x07, 9},           {19, "", 0x07, 0},
      {1000, "", 0x07, 7}, {1001, "\x1b[44m", 0x17, 6}, {20, "\x1b[1;32m", 0x0A, 1},
  };
  for (const auto& c : cases) {
    std::string stream = "\x1b[5;1HScanning ";
    int dots = 0;
    bool forward = true;
    for (int step = 0; step < c.steps; ++step) {
      if (step == c.steps / 2) stream += c.colour_at_half;
      if (forward) {
        stream += ".";
        forward = ++dots < 10;
      }
      // Not an else: the step that adds the tenth dot also takes it back, so a step never ends
      // with ten dots.
      if (!forward) {
        stream += "\b\x1b[K";
        forward = --dots <= 0;
      }
    }
    ASSERT_EQ(dots, c.dots);
    Interp t;
    // A marker in the last column shows that the clear reaches the right edge; it stays until the
    // first backward step.
    t.screen.put_cell(80, 5, '#', 0x4E);
    for (std::size_t at = 0; at < stream.size(); at += 255) t.write(stream.substr(at, 255));
    const std::string line = "Scanning " + std::string(static_cast<std::size_t>(dots), '.');
    EXPECT_EQ(t.row_text(5, 1, static_cast<int>(line.size())), line) << c.steps;
    EXPECT_EQ(t.screen.where_x(), static_cast<int>(line.size()) + 1) << c.steps;
    if (c.steps < 10) continue;  // not cleared yet
    for (int col = static_cast<int>(line.size()) + 1; col <= 80; ++col) {
      ASSERT_EQ(t.screen.char_at(col, 5), ' ') << c.steps << ", column " << col;
      ASSERT_EQ(t.screen.attr_at(col, 5), c.blank_attr) << c.steps << ", column " << col;
    }
    Interp bytewise;
    bytewise.screen.put_cell(80, 5, '#', 0x4E);
    for (char ch : stream) bytewise.write(std::string_view(&ch, 1));
    EXPECT_EQ(cells(bytewise.screen), cells(t.screen)) << c.steps;
  }
}

TEST(AnsiInterpreter, TextAfterASplitSequenceInTheSameWriteIsInterpreted) {
  Interp t;
  t.write("\x1b[");
  t.write("31mX\x1b[32mY");
  EXPECT_EQ(t.row_text(1, 1, 2), "XY");
  EXPECT_EQ(t.screen.attr_at(1, 1), 0x04);
  EXPECT_EQ(t.screen.attr_at(2, 1), 0x02);
}

// One row of the rendition table. The colours chosen by earlier sequences live in the interpreter
// state, while bold and blink are read back from the screen's attribute, so a case sets the two
// separately.
struct RenditionCase {
  const char* name;
  bool monochrome;
  std::uint8_t start_attr;
  const char* before;  // sequences written first
  const char* seq;
  std::uint8_t expected;
};

TEST(AnsiInterpreter, SelectGraphicRendition) {
  const RenditionCase cases[] = {
      {"bold red", false, 0x07, "", "\x1b[1;31m", 0x0C},
      {"bold red keeps chosen background", false, 0x07, "\x1b[44m", "\x1b[1;31m", 0x1C},
      {"reset", false, 0x1C, "\x1b[1;5;33;41m", "\x1b[0m", 0x07},
      {"no parameters changes nothing", false, 0x2B, "\x1b[1;36;42m", "\x1b[m", 0x2B},
      {"no parameters keeps chosen colours", false, 0x07, "\x1b[1;36;42m", "\x1b[m", 0x23},
      {"no parameters takes bright from attribute", false, 0x0F, "", "\x1b[m", 0x0F},
      {"blink", false, 0x07, "", "\x1b[5m", 0x87},
      {"colour map", false, 0x07, "", "\x1b[33;46m", 0x36},
      {"unknown values ignored", false, 0x07, "", "\x1b[2;38;39;48;90m", 0x07},
      {"value above 255 ignored", false, 0x07, "", "\x1b[300;31m", 0x04},
      {"mono background clears foreground", true, 0x07, "", "\x1b[44m", 0x10},
      {"mono bold added after clearing", true, 0x07, "", "\x1b[1;5;44m", 0x98},
      {"mono black background keeps foreground", true, 0x07, "", "\x1b[32m", 0x02},
  };
  for (const auto& c : cases) {
    Interp t;
    if (c.monochrome) t.screen.set_adapter(pc::VideoAdapter::mda);
    t.write(c.before);
    // Must follow the write of c.before, which sets the attribute itself. With 36 and 42 chosen
    // and 0x07 forced here, an empty "m" gives 0x23: the colours return from the state, and bold
    // is gone because 0x07 lacks it.
    t.screen.set_attribute(c.start_attr);
    t.write(c.seq);
    EXPECT_EQ(t.screen.attribute(), c.expected) << c.name;
  }
}

struct MoveCase {
  const char* name;
  int start_col;
  int start_row;
  const char* seq;
  int col;
  int row;
};

TEST(AnsiInterpreter, CursorPositioningStaysWithinTheWindow) {
  const MoveCase cases[] = {
      {"absolute", 1, 1, "\x1b[10;20H", 20, 10},
      {"f is H", 1, 1, "\x1b[10;20f", 20, 10},
      {"home", 30, 12, "\x1b[H", 1, 1},
      {"empty row parameter", 30, 12, "\x1b[;5H", 5, 1},
      {"zero becomes one", 30, 12, "\x1b[0;0H", 1, 1},
      {"up past the top goes to row 1", 10, 5, "\x1b[99A", 10, 1},
      {"up without parameter", 10, 5, "\x1b[A", 10, 4},
      {"down", 10, 5, "\x1b[3B", 10, 8},
      {"down past the bottom is ignored", 10, 5, "\x1b[99B", 10, 5},
      {"right", 10, 5, "\x1b[5C", 15, 5},
      {"right past the edge is ignored", 10, 5, "\x1b[75C", 10, 5},
      {"left past the edge goes to column 1", 10, 5, "\x1b[40D", 1, 5},
      {"outside the window is ignored", 10, 5, "\x1b[25;1H", 10, 5},
      {"parameter above 255 up", 10, 20, "\x1b[1000A", 10, 1},
      {"values above 255 ignored as outside", 10, 5, "\x1b[999;999H", 10, 5},
  };
  for (const auto& c : cases) {
    Interp t;
    // Rows end at 23 here, so row 25 counts as outside although the screen has it.
    t.screen.set_window(1, 1, 80, 23);
    t.screen.go_to(c.start_col, c.start_row);
    t.write(c.seq);
    EXPECT_EQ(t.screen.where_x(), c.col) << c.name;
    EXPECT_EQ(t.screen.where_y(), c.row) << c.name;
    // Holds for the ignored moves too: the flag reports that a positioning sequence ran, not that
    // the cursor changed place.
    EXPECT_TRUE(t.moved) << c.name;
  }
}

TEST(AnsiInterpreter, SaveAndRestoreCursor) {
  Interp t;
  // A restore with nothing saved goes to the top left corner.
  t.write("\x1b[u");
  EXPECT_EQ(t.screen.where_x(), 1);
  EXPECT_EQ(t.screen.where_y(), 1);
  t.write("\x1b[7;12H\x1b[shello\r\n\nmore\x1b[u");
  EXPECT_EQ(t.screen.where_x(), 12);
  EXPECT_EQ(t.screen.where_y(), 7);
}

TEST(AnsiInterpreter, ClearScreenAndClearToEndOfLine) {
  // The parameter of J makes no difference: each form clears the whole window.
  for (const char* clear : {"\x1b[2J", "\x1b[J", "\x1b[0J"}) {
    Interp t;
    t.screen.set_window(1, 1, 80, 23);
    t.screen.put_cell(1, 24, 'S', 0x70);  // status area, outside the window
    t.write("line one\r\nline two");
    t.write("\x1b[44m");
    t.write(clear);
    EXPECT_EQ(t.row_text(1, 1, 8), "        ") << clear;
    EXPECT_EQ(t.screen.attr_at(1, 1), 0x17) << clear;
    EXPECT_EQ(t.screen.char_at(1, 24), 'S') << clear;
    EXPECT_EQ(t.screen.where_x(), 1);
    EXPECT_EQ(t.screen.where_y(), 1);
    // J brings the cursor home, yet it does not count as a positioning sequence.
    EXPECT_FALSE(t.moved);
  }
  // K likewise ignores its parameter and clears from the cursor rightwards, so "ab" survives even
  // "1K".
  for (const char* eol : {"\x1b[K", "\x1b[1K", "\x1b[2K"}) {
    Interp t;
    t.write("abcdef\x1b[1;3H");
    t.write(eol);
    EXPECT_EQ(t.row_text(1, 1, 6), "ab    ") << eol;
    EXPECT_EQ(t.screen.where_x(), 3) << eol;
  }
}

TEST(AnsiInterpreter, UnknownLettersEndTheSequenceAndOtherCharactersAreIgnored) {
  Interp t;
  // "Z" and "h" end their sequences without effect, and "?" is skipped like "=", so the text after
  // each one prints normally.
  t.write("\x1b[5Zab\x1b[?25hcd\x1b[=3;1mef");
  EXPECT_EQ(t.row_text(1, 1, 6), "abcdef");
  EXPECT_EQ(t.screen.attr_at(5, 1), 0x0F);  // "=" ignored; 3 and 1 read as parameters
}

TEST(AnsiInterpreter, ThreeHundredParametersKeepTheFirstTen) {
  Interp t;
  std::string seq = "\x1b[";
  for (int i = 0; i < 300; ++i) seq += "44;";
  seq += "31mX";
  t.write(seq);
  EXPECT_EQ(t.row_text(1, 1, 1), "X");
  // The count stops at the size of the parameter array, which keeps later parameters from being
  // stored past its end.
  EXPECT_EQ(t.st.param_count, 10);
  EXPECT_EQ(t.screen.attribute(), 0x17);  // ten times 44; the 31 after them never counted
  EXPECT_FALSE(t.st.in_sequence);
}

TEST(AnsiInterpreter, LongDigitRunsStopAt255) {
  Interp t;
  // Each digit is clamped as it arrives: 9, 99, then 999 becomes 255 and stays there. Row 255 lies
  // outside the window, so the cursor does not move.
  t.write("\x1b[" + std::string(5000, '9') + ";1H");
  EXPECT_EQ(t.st.params[0], 255);
  EXPECT_EQ(t.screen.where_y(), 1);
}

TEST(AnsiInterpreter, RandomBytesNeverLeaveTheScreen) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  const char alphabet[] = "\x1b[;0123456789ABCDHJKfmsu\r\n\b\x07xyz";
  Interp t;
  t.screen.set_window(3, 2, 70, 20);
  for (int round = 0; round < 2000; ++round) {
    std::string chunk;
    const int len = next() % 40;
    for (int i = 0; i < len; ++i) {
      const std::uint8_t b = next();
      // Odd values go in raw and even ones pick from the alphabet, less its closing NUL. Its 31
      // characters are an odd number, so even values still reach all of them; with an even length,
      // half could never be picked.
      chunk += (b & 1) != 0 ? static_cast<char>(b) : alphabet[b % (sizeof alphabet - 1)];
    }
    t.write(chunk);
    ASSERT_GE(t.screen.where_x(), 1);
    // The cursor is relative to the window: columns 3 to 70 make 68, and rows 2 to 20 make 19.
    ASSERT_LE(t.screen.where_x(), 68);
    ASSERT_GE(t.screen.where_y(), 1);
    ASSERT_LE(t.screen.where_y(), 19);
  }
  // Cells outside the window were never written.
  for (int c = 1; c <= 80; ++c) {
    // char_at takes whole-screen positions, so rows 1 and 25 lie just above and well below the
    // window.
    EXPECT_EQ(t.screen.char_at(c, 1), ' ');
    EXPECT_EQ(t.screen.char_at(c, 25), ' ');
  }
}

}  // namespace
}  // namespace comm
