#include "door/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace door {
namespace {

TEST(Wildcard, PatternTable) {
  struct Case {
    std::string_view pattern;
    std::string_view name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "FOO.ZIP", true},
      {"*.*", "", true},
      {"FOO*.ZIP", "FOOBAR.ZIP", true},
      {"FOO*", "FOOBAR.ZIP", false},  // the star stops at the '.'
      {"*", "FOO.ZIP", false},
      {"*", "FOO", true},  // the star leaves the last character, which may remain
      {"F?O.ZIP", "FOO.ZIP", true},
      {"FOO?.ZI", "FOO1.ZIP", true},  // one character of the name may be left over
      {"FOO?.Z", "FOO1.ZIP", false},
      {"F*O.ZIP", "FOO.ZIP", false},
      {"FOO.ZIP", "FOO.ZIP", true},
      {"FOO.ZIP", "foo.zip", true},   // name characters are upper-cased
      {"foo.zip", "FOO.ZIP", false},  // pattern characters are not
      {"FOO.ZIP", "FOO.ZIPX", true},  // one character may remain
      {"FOO.ZIP", "FOO.ZIPXY", false},
      {"FOO.ZIP", "FOO.ZIP  ", true},   // a blank ends the name
      {"F?O.ZIP", "F.O.ZIP", true},     // '?' takes a '.'
      {"*.ZIP", "FOO BAR.ZIP", false},  // the star stops at a blank
      {"?", "", false},
      {"", "A", true},
      {"", "AB", false},
      {"*.TXT", "README.TXT", true},
      {"\x82*", "\x90X", false},  // pattern not upper-cased: 0x82 never equals a name character
      {"\x90*", "\x82X", true},   // the name's accented letter is upper-cased
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match)
        << "'" << c.pattern << "' vs '" << c.name << "'";
  }
}

TEST(Wildcard, StaysInsideLongTexts) {
  const std::string long_name(300, 'A');
  EXPECT_FALSE(wildcard_match("A", long_name));
  EXPECT_TRUE(wildcard_match(std::string(127, 'A'), long_name.substr(0, 128)));
  EXPECT_FALSE(wildcard_match(std::string(300, '*'), "AB.C"));
  EXPECT_FALSE(wildcard_match("*?*?*", "AB"));  // the first star already took the A
}

}  // namespace
}  // namespace door
