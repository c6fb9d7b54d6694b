#include "support/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "testing/exact_text.h"

namespace support {
namespace {

// Letters that change from place to place, so that a field found at the wrong place shows.
std::string letters(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

TEST(CharField, PlainVersionFindsRunsBetweenDelimiters) {
  struct Case {
    int n;
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {1, "", ""},      {1, ",,,", ""},      {0, "a,b", ""},     {-1, "a,b", ""},
      {1, "a", "a"},    {2, ",,a,,b,", "b"}, {3, ",,a,,b,", ""}, {1, " a , b", " a "},
      {2, "a,b,", "b"}, {3, "a,b,c", "c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(char_field_plain(c.n, c.text, ','), c.expected) << c.n << " of [" << c.text << "]";
    EXPECT_EQ(char_field(c.n, c.text, ','), c.expected) << c.n << " of [" << c.text << "]";
  }
}

// Every length up to 80 (across the 48 places and the 64 the block version looks at), with one
// or two delimiters at every pair of places, a run of them where the two are neighbours.
template <class Check>
void for_texts_of_two_delimiters(Check check) {
  for (std::size_t length = 0; length <= 80; ++length) {
    for (std::size_t i = 0; i <= length; ++i) {
      for (std::size_t j = i; j <= length; ++j) {
        std::string text = letters(length);
        if (i < length) text[i] = ',';
        if (j < length) text[j] = ',';
        check(text);
      }
    }
  }
}

// Many fields: a delimiter every period places from an offset, so that field starts and ends
// fall at every place, and field numbers beyond what 48 places can hold; texts past 80
// characters, whose last block overlaps the one before.
template <class Check>
void for_texts_of_many_fields(Check check) {
  for (std::size_t length = 0; length <= 100; ++length) {
    for (std::size_t period = 1; period <= 7; ++period) {
      for (std::size_t offset = 0; offset < period; ++offset) {
        for (std::size_t run = 1; run < period || run == 1; ++run) {
          std::string text = letters(length);
          for (std::size_t at = offset; at < length; at += period) {
            for (std::size_t k = 0; k < run && at + k < length; ++k) text[at + k] = ',';
          }
          check(text);
        }
      }
    }
  }
}

// Fields 0 to last of text, by the kernel and by the plain version.
void expect_fields_as_plain(const std::string& text, int last) {
  const rig::ExactText exact(text);
  for (int n = 0; n <= last; ++n) {
    ASSERT_EQ(char_field(n, exact.view(), ','), char_field_plain(n, text, ','))
        << n << " of [" << text << "]";
  }
}

TEST(CharField, KernelFindsWhatThePlainVersionFindsWithDelimitersAtEachPlace) {
  for_texts_of_two_delimiters([](const std::string& text) { expect_fields_as_plain(text, 4); });
}

TEST(CharField, KernelFindsWhatThePlainVersionFindsInTextsOfManyFields) {
  for_texts_of_many_fields([](const std::string& text) { expect_fields_as_plain(text, 42); });
}

// The pair is the two fields char_field finds, as views of the same places: also where only the
// first lies in the first 48 places, where neither does, and for numbers below 1.
TEST(CharFieldPair, FindsTheSameTwoFieldsAsTwoLookups) {
  const auto check = [](const std::string& text, int last) {
    const rig::ExactText exact(text);
    for (int n = -1; n <= last; ++n) {
      for (const int m : {n + 1, n + 2, last + 1}) {
        const FieldPair got = char_field_pair(n, m, exact.view(), ',');
        const std::string_view first = char_field(n, exact.view(), ',');
        const std::string_view second = char_field(m, exact.view(), ',');
        ASSERT_TRUE(got.first.data() == first.data() || (got.first.empty() && first.empty()))
            << n << " of [" << text << "]";
        ASSERT_EQ(got.first, first) << n << " of [" << text << "]";
        ASSERT_TRUE(got.second.data() == second.data() || (got.second.empty() && second.empty()))
            << m << " of [" << text << "]";
        ASSERT_EQ(got.second, second) << m << " of [" << text << "]";
      }
    }
  };
  // Long fields, which end past the 16 places from their start or past the first 48, at the
  // lengths around the ones a line's first places are looked at for, and at a stretch's pieces.
  for_texts_of_two_delimiters([&](const std::string& text) {
    const std::size_t length = text.size();
    if ((length >= 47 && length <= 49) || (length >= 63 && length <= 65) || length == 80) {
      check(text, 2);
    }
  });
  for_texts_of_many_fields([&](const std::string& text) { check(text, 26); });
}

TEST(CharField, DelimiterIsComparedAsAByte) {
  const std::string text = "a\xC4" + letters(50) + "\xC4\xC4" + "c";
  const rig::ExactText exact(text);
  EXPECT_EQ(char_field(3, exact.view(), '\xC4'), "c");
  EXPECT_EQ(char_field(2, exact.view(), '\xC4'), letters(50));
}

TEST(TextFind, PlainVersionIsTheLibrarySearch) {
  struct Case {
    std::string_view needle, text;
    std::size_t expected;
  };
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 0},
      {"a", "", std::string_view::npos},
      {"b", "abcb", 1},
      {"abc", "ab", std::string_view::npos},
      {"Smith", "JOHN Smith", 5},
      {"SMITH", "JOHN Smith", std::string_view::npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_find_plain(c.needle, c.text), c.expected) << c.needle << " in " << c.text;
    EXPECT_EQ(text_find(c.needle, c.text), c.expected) << c.needle << " in " << c.text;
  }
}

// Needles of every length up to 20 at every place of texts of every length up to 80, behind a
// near miss (the first and last characters fit, one between does not), and absent.
TEST(TextFind, KernelFindsWhatThePlainVersionFindsAtEachPlace) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t size = 1; size <= 20; ++size) {
    const std::string needle = alphabet.substr(0, size);
    std::string miss = needle;
    if (size >= 3) miss[size / 2] = '-';
    for (std::size_t length = 0; length <= 80; ++length) {
      for (std::size_t place = 0; place <= length; ++place) {
        std::string text(length, 'x');
        if (place + size <= length) text.replace(place, size, needle);
        if (size >= 3 && place >= size) text.replace(place - size, size, miss);
        const rig::ExactText exact(text);
        const rig::ExactText exact_needle(needle);
        ASSERT_EQ(text_find(exact_needle.view(), exact.view()), text_find_plain(needle, text))
            << needle << " in [" << text << "]";
        ASSERT_EQ(text_find(miss, exact.view()), text_find_plain(miss, text))
            << miss << " in [" << text << "]";
      }
    }
  }
}

TEST(TextFind, KernelFindsTheFirstOfRepeatedCandidates) {
  for (std::size_t length = 0; length <= 80; ++length) {
    for (const std::string_view needle : {"aa", "aaa", "aab", "aba", "abab", "aaaaaaaaaaaaaaaab"}) {
      for (std::size_t place = 0; place <= length; ++place) {
        std::string text(length, 'a');
        if (place < length) text[place] = 'b';
        const rig::ExactText exact(text);
        ASSERT_EQ(text_find(needle, exact.view()), text_find_plain(needle, text))
            << needle << " in [" << text << "]";
      }
    }
  }
}

// Each copy goes into exactly as many bytes as the kernel copies and reads from exactly as many.
template <typename Ends>
std::uint64_t copied_ends(Ends (*kernel)(const char*, char*), const std::string& block,
                          std::string& copy) {
  const rig::ExactText from(block);
  const std::unique_ptr<char[]> to(new char[block.size()]);
  const std::uint64_t ends = kernel(from.view().data(), to.get());
  copy.assign(to.get(), block.size());
  return ends;
}

template <typename Ends>
void check_line_end_kernels(std::size_t width, Ends (*kernel)(const char*, char*),
                            Ends (*plain)(const char*, char*)) {
  // Line ends, and characters one bit away from them that are none.
  const char ends[] = {'\n', '\r', '\x1A'};
  const char others[] = {'\x0B', '\x1B', '\x1D', '\x8A', '\x9A', '\x8D', '\x00', '\x2A', '\x0E'};
  for (std::size_t place = 0; place < width; ++place) {
    for (const char end : ends) {
      for (std::size_t second = place; second < width; ++second) {
        std::string block = letters(width);
        block[place] = end;
        block[second] = '\n';
        std::string copy, plain_copy;
        const std::uint64_t kernel_ends = copied_ends(kernel, block, copy);
        const std::uint64_t plain_ends = copied_ends(plain, block, plain_copy);
        ASSERT_EQ(kernel_ends, plain_ends) << width << ": " << place << " " << second;
        ASSERT_EQ(plain_ends, std::uint64_t{1} << place | std::uint64_t{1} << second);
        ASSERT_EQ(copy, block);
        ASSERT_EQ(plain_copy, block);
      }
    }
    for (const char other : others) {
      std::string block = letters(width);
      block[place] = other;
      std::string copy, plain_copy;
      ASSERT_EQ(copied_ends(kernel, block, copy), 0u)
          << width << ": " << place << " " << int{other};
      ASSERT_EQ(copied_ends(plain, block, plain_copy), 0u) << width << ": " << place;
      ASSERT_EQ(copy, block);
      ASSERT_EQ(plain_copy, block);
    }
  }
}

TEST(CopyLineEnds, KernelCopiesAndMarksWhatThePlainVersionDoesAtEachPlace) {
  check_line_end_kernels<std::uint64_t>(64, copy_64_line_ends, copy_64_line_ends_plain);
  check_line_end_kernels<std::uint32_t>(16, copy_16_line_ends, copy_16_line_ends_plain);
}

}  // namespace
}  // namespace support
