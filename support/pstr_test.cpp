/*
 * Checks cutting at capacity, copying from a text's own bytes, and carrying arbitrary byte values.
 */
#include "support/pstr.h"

#include <gtest/gtest.h>

namespace support {
namespace {

TEST(PStr, AssignAndAppendCutAtCapacity) {
  PStr<5> s("abcdefgh");
  EXPECT_EQ(s.view(), "abcde");
  s = "ab";
  s += "cdef";
  EXPECT_EQ(s.view(), "abcde");
  s.append('x');
  EXPECT_EQ(s.size(), 5u);
}

TEST(PStr, SelfAssignFromOwnViewKeepsBytes) {
  PStr<10> s("0123456789");
  s = s.view().substr(3);
  EXPECT_EQ(s.view(), "3456789");
  // Room is 10 - 7 = 3, so only "345" is added.
  s += s.view();
  EXPECT_EQ(s.view(), "3456789345");
}

TEST(PStr, CarriesNulAndHighBytes) {
  const char raw[] = {'a', '\0', static_cast<char>(0xCD), 'b'};
  // The explicit length carries the NUL; a const char* would end there.
  PStr<8> s(std::string_view(raw, 4));
  EXPECT_EQ(s.size(), 4u);
  EXPECT_EQ(s.byte(2), 0xCD);
}

}  // namespace
}  // namespace support
