/*
 * Checks the padding functions at their edges: widths that are zero, negative or above the
 * capacity, and texts longer than the width. The expected texts are built from counted runs, so a
 * result one character too long or too short fails.
 */
#include "support/pad.h"

#include <gtest/gtest.h>

#include <string>

namespace support {
namespace {

TEST(PadRight, PadsOrCutsToExactlyWidth) {
  EXPECT_EQ(pad_right("JOHN", 6).view(), "JOHN  ");
  const std::string thirty(30, 'x');
  EXPECT_EQ(pad_right(thirty, 25).view(), thirty.substr(0, 25));
  EXPECT_EQ(pad_right("abc", 0).view(), "");
  EXPECT_EQ(pad_right("abc", -4).view(), "");
  EXPECT_EQ(pad_right("abc", 200).view(), "abc" + std::string(77, ' '));  // width at most 80
  EXPECT_EQ(pad_right(std::string(100, 'y'), 90).view(), std::string(80, 'y'));
}

TEST(PadLeft, PadsInFrontButNeverCuts) {
  EXPECT_EQ(pad_left("96", 5).view(), "   96");
  EXPECT_EQ(pad_left("1234567", 5).view(), "1234567");
  EXPECT_EQ(pad_left("", 3).view(), "   ");
  // Width 200 counts as 80: 79 blanks and the 7.
  EXPECT_EQ(pad_left("7", 200).view(), std::string(79, ' ') + "7");
  // The cut to 80 comes from the result's capacity, not from the width of 5.
  EXPECT_EQ(pad_left(std::string(100, 'y'), 5).view(), std::string(80, 'y'));
}

TEST(CenterText, PutsTheOddBlankAfter) {
  const std::string t64(64, 'a');
  EXPECT_EQ(center_text(t64, 78).view(), std::string(7, ' ') + t64 + std::string(7, ' '));
  const std::string t65(65, 'a');
  // 13 blanks are left over: 13 / 2 = 6 go in front and 7 behind.
  EXPECT_EQ(center_text(t65, 78).view(), std::string(6, ' ') + t65 + std::string(7, ' '));
  EXPECT_EQ(center_text("abc", 3).view(), "abc");
  EXPECT_EQ(center_text("abcd", 2).view(), "abcd");
  EXPECT_EQ(center_fill("ab", '*', 6).view(), "**ab**");
  // A width of -1 counts as 0, which no text is shorter than, so the text comes back as it is.
  EXPECT_EQ(center_fill("ab", '*', -1).view(), "ab");
}

TEST(RepeatChar, GivesNCopiesUpTo255) {
  EXPECT_EQ(repeat_char('-', 3).view(), "---");
  EXPECT_EQ(repeat_char('-', 0).view(), "");
  EXPECT_EQ(repeat_char('-', -5).view(), "");
  EXPECT_EQ(repeat_char('=', 300).size(), 255u);
}

}  // namespace
}  // namespace support
