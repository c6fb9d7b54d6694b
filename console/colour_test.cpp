/*
 * Checks how @X codes and colour numbers become SGR text, and what each call leaves in
 * current_colour. Every test builds its own session and sets graphics_mode first, since that flag
 * decides between a sequence and empty text. Where local output is checked, an earlier take_local
 * discards what came before.
 */
#include "console/colour.h"

#include <gtest/gtest.h>

#include <string>

#include "console/macros.h"
#include "console/output.h"
#include "console/test_session.h"

namespace console {
namespace {

using rig::TestSession;

TEST(Colour, AttrCodesForAGraphicsCaller) {
  struct Case {
    const char* code;
    const char* sequence;
  };
  // The digit arithmetic subtracts 48, then 7 more above 9: 'G' gives 16 and 'a' gives 42, both
  // out of range.
  const Case cases[] = {
      {"@X70", "\x1b[0;30;47m"},  // black on light grey
      {"@X0A", "\x1b[0;1;32m"},   // light green on black
      {"@X07", "\x1b[0m"},        // the terminal's default
      {"@X1F", "\x1b[0;1;44m"},   // bright white on blue
      {"@X8F", "\x1b[0;1;5m"},    // bright white, blinking
      {"@X1E", "\x1b[0;1;33;44m"},
      {"@XF0", "\x1b[0;30;5;47m"},
      {"@X:0", "\x1b[0;30;46m"},  // ':' counts as 3 by its arithmetic
      {"@XG0", ""},               // beyond 15
      {"@X0a", ""},
  };
  TestSession t;
  t->state.graphics_mode = true;
  for (const Case& c : cases) {
    // A marker text tells an untouched current_colour from one that sgr_sequence cleared or
    // replaced.
    t->console.current_colour = "unchanged";
    ColourText got = attr_code_sequence(*t, c.code);
    EXPECT_EQ(got.str(), c.sequence) << c.code;
    EXPECT_EQ(t->console.current_colour.str(), *c.sequence ? c.sequence : "unchanged") << c.code;
  }
}

TEST(Colour, NothingForACallerWithoutGraphics) {
  TestSession t;
  t->state.graphics_mode = false;
  EXPECT_EQ(attr_code_sequence(*t, "@X1F").str(), "");
  EXPECT_EQ(colour_sequence(*t, kRed).str(), "");
  EXPECT_EQ(t->console.current_colour.str(), "");
  t.take_local();
  clear_screen(*t);
  EXPECT_EQ(t.take_local(), "\x1b[2J");
}

TEST(Colour, SavedAttributeComesBackWithFF) {
  TestSession t;
  t->state.graphics_mode = true;
  // The local screen is yellow on blue when '@X00' is met.
  emit_text(*t, "\x1b[0;1;33;44m");
  t.take_local();
  t->console.current_colour = "kept";
  EXPECT_EQ(attr_code_sequence(*t, "@X00").str(), "");
  EXPECT_EQ(t->console.current_colour.str(), "kept");
  EXPECT_EQ(t.take_local(), "");  // nothing is sent for '@X00'
  // Moves the local attribute away from yellow on blue, so the next answer can only come from the
  // saved 0x1E: foreground 14, background 1.
  emit_text(*t, "\x1b[0;31m");
  EXPECT_EQ(attr_code_sequence(*t, "@XFF").str(), "\x1b[0;1;33;44m");
}

TEST(Colour, DefaultColourFollowsTheBoardWhileGrayStays) {
  TestSession t;
  t->state.graphics_mode = true;
  EXPECT_EQ(colour_sequence(*t, kDefaultColour).str(), "\x1b[0m");
  EXPECT_EQ(colour_sequence(*t, kGray).str(), "\x1b[0m");
  t->config.default_colour = "0;1;37";
  EXPECT_EQ(colour_sequence(*t, kDefaultColour).str(), "\x1b[0;1;37m");
  EXPECT_EQ(colour_sequence(*t, kGray).str(), "\x1b[0m");
  // The table ends at 8, so 9 is refused before current_colour is touched.
  EXPECT_EQ(colour_sequence(*t, 9).str(), "");
  t.take_local();
  reset_colour(*t);
  EXPECT_EQ(t.take_local(), "\x1b[0;1;37m");
}

}  // namespace
}  // namespace console
