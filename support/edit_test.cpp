#include "support/edit.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace support {
namespace {

TEST(InsertText, PositionIsClampedToTheText) {
  struct Case {
    std::string_view insert, dest;
    int position, limit;
    std::string_view expected;
  } cases[] = {
      {"@X70", "hello", 0, 255, "@X70hello"},  // below 1 counts as 1
      {"@X70", "hello", -9, 255, "@X70hello"}, {"XY", "hello", 1, 255, "XYhello"},
      {"XY", "hello", 3, 255, "heXYllo"},      {"XY", "hello", 6, 255, "helloXY"},
      {"XY", "hello", 99, 255, "helloXY"},  // past the end appends
      {"", "hello", 2, 255, "hello"},          {"XY", "", 1, 255, "XY"},
  };
  for (const auto& c : cases) {
    Str255 d(c.dest);
    insert_text(c.insert, d, c.position, c.limit);
    EXPECT_EQ(d.view(), c.expected) << c.insert << " at " << c.position;
  }
}

TEST(InsertText, InsertedTextIsCutFirstToFitTheLimit) {
  Str255 d("hello");
  insert_text("XYZ", d, 2, 6);
  EXPECT_EQ(d.view(), "hXello");

  Str255 full("hello");
  insert_text("X", full, 1, 3);  // already over the limit: nothing fits, the text is cut
  EXPECT_EQ(full.view(), "hel");

  PStr<6> small("hello");
  insert_text("XYZ", small, 1, 255);  // the capacity is a limit as well
  EXPECT_EQ(small.view(), "Xhello");
}

TEST(InsertText, TextToInsertMayBeAViewOfTheDestination) {
  Str255 d("abcd");
  insert_text(d.view().substr(0, 2), d, 3, 255);
  EXPECT_EQ(d.view(), "ababcd");
}

TEST(DeleteText, RemovesOnlyWhatTheRangeReaches) {
  struct Case {
    std::string_view text;
    int position, count;
    std::string_view expected;
  } cases[] = {
      {"hello", 2, 2, "hlo"},
      {"hello", 4, 10, "hel"},
      {"hello", 1, 5, ""},
      {"hello", 0, 2, "ello"},  // only the part from 1 on
      {"hello", -1, 2, "hello"},
      {"hello", 6, 1, "hello"},
      {"hello", 1, 0, "hello"},
      {"hello", 1, -3, "hello"},
      {"hello", 2, INT_MAX, "h"},
      {"hello", INT_MIN, INT_MAX, "hello"},
      {"hello", INT_MAX, INT_MAX, "hello"},
      {"", 1, 1, ""},
  };
  for (const auto& c : cases) {
    Str255 t(c.text);
    delete_text(t, c.position, c.count);
    EXPECT_EQ(t.view(), c.expected) << c.position << "," << c.count;
  }
}

TEST(ReplaceAll, ReplacesAtMostTenTimesFromTheStart) {
  struct Case {
    std::string_view text, search, replacement, expected;
  } cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"xxxxxxxxxxxx", "x", "y", "yyyyyyyyyyxx"},
      {"abc", "z", "y", "abc"},
      {"@FIRST@ and @FIRST@", "@FIRST@", "JOHN", "JOHN and JOHN"},
      {"ab", "a", "aa", "aaaaaaaaaaab"},  // each search starts again at the front
      {"abc", "b", "", "ac"},
      {"abc", "", "y", "abc"},
  };
  for (const auto& c : cases) {
    Str255 t(c.text);
    replace_all(t, c.search, c.replacement);
    EXPECT_EQ(t.view(), c.expected) << c.text << " / " << c.search;
  }
}

TEST(ReplaceAll, GrowthIsCutAtCapacity) {
  // Each replacement is cut to the room left, so the second token is still replaced.
  PStr<8> t("$1$$1$");
  replace_all(t, "$1$", "LONGVALUE");
  EXPECT_EQ(t.view(), "LONGVLON");
}

TEST(ReplaceAll, SearchAndReplacementAreCutTo128) {
  const std::string long_search(129, 'a');
  Str255 t(std::string(128, 'a') + "b");
  replace_all(t, long_search, "x");  // the first 128 characters of the search are found
  EXPECT_EQ(t.view(), "xb");

  Str255 u("Q");
  replace_all(u, "Q", std::string(200, 'r'));
  EXPECT_EQ(u.view(), std::string(128, 'r'));
}

}  // namespace
}  // namespace support
