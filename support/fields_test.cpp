#include "support/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>

#include "testing/exact_text.h"

namespace support {
namespace {

struct FieldCase {
  int n;
  std::string_view text;
  std::string_view delimiters;
  std::string_view expected;
};

TEST(GetField, RunsOfDelimitersCountAsOneAndNothingIsTrimmed) {
  const FieldCase cases[] = {
      {2, ",,a,,b,", ",", "b"},   {1, ",,a,,b,", ",", "a"},
      {3, ",,a,,b,", ",", ""},    {1, " a , b", ",", " a "},
      {2, " a , b", ",", " b"},   {2, "a;b,c", ",;", "b"},
      {3, "a;;,;b,c", ",;", "c"}, {1, "abc", "", "abc"},
      {2, "abc", "", ""},         {0, "a,b", ",", ""},
      {-1, "a,b", ",", ""},       {1, "", ",", ""},
      {1, ",,,", ",", ""},        {5, "01-15-92,10:00,U,JOHN SMITH,FOO.ZIP,1234", ",", "FOO.ZIP"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_field(c.n, c.text, c.delimiters).view(), c.expected)
        << c.n << " of [" << c.text << "]";
    EXPECT_EQ(field_view(c.n, c.text, c.delimiters), c.expected) << c.n << " of [" << c.text << "]";
  }
}

TEST(GetField, LongFieldIsCutTo255) {
  const std::string text = "x," + std::string(300, 'a') + ",y";
  EXPECT_EQ(get_field(2, text, ",").view(), std::string(255, 'a'));
  EXPECT_EQ(get_field(3, text, ",").view(), "y");
  EXPECT_EQ(field_view(2, text, ","), std::string(300, 'a'));  // a view is not cut
}

// One delimiter is split sixteen characters at a time; it must find what the general walk finds
// on texts whose fields and runs of delimiters fall across every block boundary.
TEST(GetField, OneDelimiterAndSplittingFindWhatTheGeneralWalkFinds) {
  std::uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = (seed >> 8) % 140;  // across the 64 one mask holds
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += (seed >> 16) % 4 == 0 ? ',' : static_cast<char>('a' + (seed >> 20) % 26);
    }
    for (int n = 0; n <= 12; ++n) {
      // ",\x01" takes the general walk; \x01 never occurs in the text.
      ASSERT_EQ(field_view(n, text, ","), field_view(n, text, ",\x01"))
          << n << " of [" << text << "]";
    }
    std::array<std::string_view, 8> fields;
    const std::size_t count = split_fields(text, ',', fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string_view expected = field_view(static_cast<int>(i) + 1, text, ",\x01");
      ASSERT_EQ(i < count ? fields[i] : std::string_view(), expected)
          << i << " of [" << text << "]";
      ASSERT_EQ(i < count, !expected.empty()) << i << " of [" << text << "]";
    }
  }
}

// Texts of a log line's size, with fields as short as a log's and longer than 16, fields that
// start past the 48th place or end at the very end: get_field, field_view and split_fields with
// one delimiter find what the general walk finds, and read nothing past the end.
TEST(GetField, OneDelimiterCopiesAndSplitsWhatTheGeneralWalkFindsInLinesOfLogSize) {
  std::uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 4000; ++round) {
    const std::size_t length = 40 + next() % 30;
    const auto spread = static_cast<std::uint32_t>(2 + round % 5 * 6);  // 1 in 2 to 1 in 26
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += next() % spread == 0 ? ',' : static_cast<char>('A' + next() % 26);
    }
    const rig::ExactText exact(text);
    for (int n = 0; n <= 34; ++n) {
      const std::string_view expected = field_view(n, text, ",\x01");
      ASSERT_EQ(get_field(n, exact.view(), ",").view(), expected) << n << " of [" << text << "]";
      ASSERT_EQ(field_view(n, exact.view(), ","), expected) << n << " of [" << text << "]";
    }
    // Split into each number of fields.
    for (std::size_t wanted = 1; wanted <= 9; ++wanted) {
      std::array<std::string_view, 9> fields;
      const std::size_t count = split_fields(exact.view(), ',', std::span(fields).first(wanted));
      for (std::size_t i = 0; i < wanted; ++i) {
        const std::string_view expected = field_view(static_cast<int>(i) + 1, text, ",\x01");
        ASSERT_EQ(i < count ? fields[i] : std::string_view(), expected)
            << i << " of " << wanted << " of [" << text << "]";
        ASSERT_EQ(i < count, !expected.empty()) << i << " of " << wanted << " of [" << text << "]";
      }
    }
  }
}

TEST(GetField, FieldsAtTheEdgesOfALineOfLogSize) {
  struct Case {
    int n;
    std::string text;
    std::string expected;
  };
  const std::string commas(46, ',');
  std::string pairs;
  for (int i = 0; i < 32; ++i) pairs += "a,";
  const Case cases[] = {
      {2, "x" + commas + "y", "y"},     // 48 characters, the last a field
      {2, "x" + commas + ",yz", "yz"},  // the field starts at the 49th
      {3, "x" + commas + "y,z", "z"},   // a field of the very last character
      {1, std::string(64, 'q'), std::string(64, 'q')},
      {2, "ab," + std::string(16, 'c') + "," + std::string(40, 'd'), std::string(16, 'c')},
      {2, "ab," + std::string(15, 'c') + "," + std::string(40, 'd'), std::string(15, 'c')},
      {2, std::string(40, 'a') + "," + std::string(16, 'b'), std::string(16, 'b')},
      {2, std::string(40, 'a') + "," + std::string(15, 'b'), std::string(15, 'b')},
      {32, pairs, "a"},
      {33, pairs, ""},
      {1, std::string(64, ','), ""},
      {5, "UD ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400", "FOO.ZIP"},
  };
  for (const auto& c : cases) {
    const rig::ExactText exact(c.text);
    EXPECT_EQ(get_field(c.n, exact.view(), ",").view(), c.expected)
        << c.n << " of [" << c.text << "]";
    EXPECT_EQ(field_view(c.n, exact.view(), ","), c.expected) << c.n << " of [" << c.text << "]";
  }
}

TEST(GetField, DelimitersAreComparedAsBytes) {
  const std::string text =
      "a\xC4"
      "b\xC4\xC4"
      "c";
  EXPECT_EQ(get_field(3, text, "\xC4").view(), "c");
}

TEST(FindText, ComparesExactlyAndCountsFromOne) {
  struct Case {
    std::string_view needle, text;
    int expected;
  } cases[] = {
      {"SMITH", "JOHN Smith", 0},
      {"Smith", "JOHN Smith", 6},
      {"b", "abcb", 2},
      {"", "abc", 1},
      {"a", "", 0},
      {"abc", "ab", 0},
      {"abc", "abc", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_text(c.needle, c.text), c.expected) << c.needle << " in " << c.text;
  }
}

TEST(CharPos, FirstPositionOrZero) {
  EXPECT_EQ(char_pos('c', "abcc"), 3);
  EXPECT_EQ(char_pos('x', "abc"), 0);
  EXPECT_EQ(char_pos('a', ""), 0);
}

TEST(HasWildcards, LooksAtFirst128Characters) {
  EXPECT_TRUE(has_wildcards("FOO*.ZIP"));
  EXPECT_TRUE(has_wildcards("F?O"));
  EXPECT_FALSE(has_wildcards("FOO.ZIP"));
  EXPECT_FALSE(has_wildcards(""));
  EXPECT_TRUE(has_wildcards(std::string(127, 'a') + "*"));
  EXPECT_FALSE(has_wildcards(std::string(128, 'a') + "*"));
}

}  // namespace
}  // namespace support
