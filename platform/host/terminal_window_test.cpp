/*
 * Checks the choice between screen and notice for a PC screen of 25 rows by 80 columns. Fixed
 * cases pin the exact wording and placement of the notice, and a sweep over small sizes then
 * checks the bounds that hold whatever the wording.
 */
#include "platform/host/terminal_window.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

// Used only as the failure message when the number of lines is wrong, to show the notice that was
// actually produced.
std::string joined(const WindowView& view) {
  std::string text;
  for (const PlacedLine& line : view.notice) {
    if (!text.empty()) text += ' ';
    text += line.text;
  }
  return text;
}

// Covers an exact fit as well as windows larger in one or both dimensions; equality counts as
// large enough.
TEST(TerminalWindow, AWindowThatHoldsTheScreenShowsIt) {
  const std::pair<int, int> sizes[] = {{25, 80}, {30, 100}, {25, 200}, {60, 80}};
  for (const auto& [lines, columns] : sizes) {
    const WindowView view = window_view(lines, columns, 25, 80);
    EXPECT_TRUE(view.shows_screen) << columns << "x" << lines;
    EXPECT_TRUE(view.notice.empty()) << columns << "x" << lines;
  }
}

TEST(TerminalWindow, ASmallerWindowAsksToBeMadeLarger) {
  struct Case {
    int lines;
    int columns;
    std::vector<PlacedLine> notice;
  };
  // In the 3 x 5 case each word is cut to five characters. "a" stands alone because "a windo"
  // would need seven, and its column is (5 - 1) / 2 = 2. The height then drops everything after
  // the third line.
  const Case cases[] = {
      {24,
       80,
       {{11, 0,
         "Tallyscope needs a window of at least 80x25; this one is 80x24. Make it larger."}}},
      {25,
       79,
       {{12, 0,
         "Tallyscope needs a window of at least 80x25; this one is 79x25. Make it larger."}}},
      // Too narrow for one line: a line for each phrase.
      {20,
       70,
       {{8, 13, "Tallyscope needs a window of at least 80x25;"},
        {9, 26, "this one is 70x20."},
        {10, 27, "Make it larger."}}},
      {10,
       30,
       {{3, 1, "Tallyscope needs a window of"},
        {4, 7, "at least 80x25;"},
        {5, 6, "this one is 30x10."},
        {6, 7, "Make it larger."}}},
      // Cut to what the window holds.
      {2, 12, {{0, 1, "Tallyscope"}, {1, 2, "needs a"}}},
      {3, 5, {{0, 0, "Tally"}, {1, 0, "needs"}, {2, 2, "a"}}},
  };
  for (const Case& c : cases) {
    const WindowView view = window_view(c.lines, c.columns, 25, 80);
    EXPECT_FALSE(view.shows_screen);
    // This has to stop the test on a mismatch, because the loop below indexes view.notice by the
    // expected count and could run past its end.
    ASSERT_EQ(view.notice.size(), c.notice.size()) << joined(view);
    for (std::size_t i = 0; i < c.notice.size(); ++i) {
      EXPECT_EQ(view.notice[i].text, c.notice[i].text) << c.columns << "x" << c.lines;
      EXPECT_EQ(view.notice[i].row, c.notice[i].row) << view.notice[i].text;
      EXPECT_EQ(view.notice[i].column, c.notice[i].column) << view.notice[i].text;
    }
  }
}

// The sweep starts at zero to include empty windows and goes up to 25 lines and 89 columns, so the
// sizes from 25 x 80 on reach the branch that shows the screen.
TEST(TerminalWindow, EveryLineFitsTheWindow) {
  for (int lines = 0; lines < 26; ++lines) {
    for (int columns = 0; columns < 90; ++columns) {
      const WindowView view = window_view(lines, columns, 25, 80);
      EXPECT_EQ(view.shows_screen, lines >= 25 && columns >= 80);
      for (const PlacedLine& line : view.notice) {
        EXPECT_GE(line.row, 0);
        EXPECT_LT(line.row, lines);
        EXPECT_GE(line.column, 0);
        // The sum is the column just after the last character, so it may equal the width, unlike
        // the row, which must stay below the height.
        EXPECT_LE(line.column + static_cast<int>(line.text.size()), columns);
      }
      // From 10 columns on, "Tallyscope" fits uncut, and a window with at least one row must then
      // show some text.
      if (lines > 0 && columns >= 10 && !view.shows_screen) {
        EXPECT_FALSE(view.notice.empty());
      }
    }
  }
}

}  // namespace
}  // namespace host
