/*
 * Checks the result screens in two ways. The title, rule and highlight builders return plain text,
 * which is compared as it stands, colour codes included. The screens that talk to the caller run
 * on a TestDoor: state and hit list are filled first, the keys are queued and the input is closed
 * before the call, and the text the local console received is examined afterwards. The activity
 * list is compared with a second run built on the console's own file display, not with stored
 * text.
 */
#include "door/screens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/display_file.h"
#include "console/macros.h"
#include "console/output.h"
#include "console/paging.h"
#include "door/hit_files.h"
#include "door/test_door.h"
#include "session/program_end.h"

namespace door {
namespace {

TEST(Screens, TitleIsCentredCountingColourTokens) {
  // 32 + 7 ("$WHITE$") + 25 = 64 characters: 7 blanks each side.
  const std::string name = std::string("john smith") + std::string(15, ' ');
  const std::string title = centred_title("Transfer profile statistics for $WHITE$", name).str();
  EXPECT_EQ(title, "$RED$" + std::string(7, ' ') + "Transfer profile statistics for $WHITE$" +
                       "JOHN SMITH" + std::string(15 + 7, ' '));
  // The leading $RED$ stands outside the centred width, so its 5 characters come on top of the 78,
  // while $WHITE$ is inside and uses up 7 of them.
  EXPECT_EQ(title.size(), 5u + 78u);

  // A 40-character file name makes a 79-character text, which is not padded.
  const std::string file(40, 'f');
  EXPECT_EQ(centred_title("Transfer profile statistics for $WHITE$", file).str(),
            "$RED$Transfer profile statistics for $WHITE$" + std::string(40, 'F'));
}

TEST(Screens, TitleSubjectIsShownLiterally) {
  const std::string title = centred_title("Transfer profile activity for ", "@X1F$RED$").str();
  EXPECT_EQ(title.find("@X1F"), std::string::npos);
  // The search starts at 5 to step over the $RED$ that the title puts in front; a second one could
  // come only from the subject.
  EXPECT_EQ(title.find("$RED$", 5), std::string::npos);
  support::Str255 shown(title);
  // Turning the held marks back must give the subject unchanged, which shows that no character was
  // dropped to make it literal.
  console::restore_literal_marks(shown);
  EXPECT_NE(shown.str().find("@X1F$RED$"), std::string::npos);
}

TEST(Screens, RuleIs78DoubleLines) {
  const std::string rule = list_rule().str();
  EXPECT_EQ(rule, "$WHITE$" + std::string(78, '\xCD'));
}

TEST(Screens, ZippyHighlight) {
  struct Case {
    std::string_view line;
    std::string_view text;
    std::string_view shown;
  };
  // In "ABX7 X70" the match is at index 2, so the result is AB, the codes around X7, then the
  // rest; a second search over the marked line would hit the X7 inside @X70. In "@X70 A" the
  // line's own @ comes out as byte 0x0F, while the added codes keep a real @.
  const Case cases[] = {
      {"UD  JOHN SMITH ...", "SMITH", "UD  JOHN @X70SMITH@X0A ..."},
      // Absent (it matched a field the list does not show): the first characters.
      {"UD  JOHN SMITH", "ZZZ", "@X70UD @X0A JOHN SMITH"},
      {"AB", "ABCDE", "@X70AB@X0A"},
      // Search texts that occur in the highlight codes themselves.
      {"ABX7 X70", "X7", "AB@X70X7@X0A X70"},
      {"@X70 A", "@X7", "@X70\x0FX7@X0A0 A"},
      {"OK 0A", "0A", "OK @X700A@X0A"},
      {"end", "END", "@X70end@X0A"},  // exact comparison: no match, the start is marked
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zippy_highlight(c.line, c.text).view(), c.shown) << c.line << " / " << c.text;
  }
}

TEST(Screens, ZippyHighlightKeepsLogTextInert) {
  const std::string shown = zippy_highlight("UD  $RED$ @X1F \x1B[2J", "RED").str();
  EXPECT_EQ(shown.find('\x1B'), std::string::npos);
  EXPECT_EQ(shown.find("$RED$"), std::string::npos);
  EXPECT_EQ(shown.find("@X1F"), std::string::npos);
  EXPECT_NE(shown.find("@X70RED@X0A"), std::string::npos);
}

}  // namespace
}  // namespace door

namespace door {
namespace {

using rig::TestDoor;

// What the caller gets for an activity list: the title, heading and rule, the hit list, the
// Enter pause.
std::string activity_as_shown(bool graphics, int page_length, std::string_view list,
                              std::string_view keys, bool reference) {
  TestDoor t;
  t->state.graphics_mode = graphics;
  t->user.set_page_length(static_cast<std::uint8_t>(page_length));
  t.door->state.target_name = "FOO.ZIP";
  t.host.write_file(kHitListName, list);
  t.screen.type(keys);
  t.screen.end_input();
  // A session that ends inside the call throws ProgramEnd; it is swallowed so that the text shown
  // up to then is still returned and compared.
  try {
    // Repeats the steps of show_activity with display_file in place of the hit list reader, so a
    // change to the title, heading or order there has to be made here too.
    if (reference) {
      console::clear_screen(*t);
      console::displn(*t, centred_title("Transfer profile activity for ", "FOO.ZIP"));
      console::newline(*t);
      console::displn(*t, kListHeading);
      console::displn(*t, list_rule());
      console::display_file(*t, kHitListName);
      console::wait_for_enter(*t);
    } else {
      show_file_activity(*t.door);
    }
  } catch (const session::ProgramEnd&) {
  }
  return t.take_local();
}

TEST(Screens, FileStatisticsShowTheDownloadCountInFull) {
  // The values lie around the signed and unsigned 16-bit limits and at the 32-bit maximum. For
  // 65536 the record's two-byte field holds 65535, so the expected text can come only from the
  // separate 32-bit count.
  for (const std::uint32_t count : {32767u, 32768u, 65535u, 65536u, 65537u, 4294967295u}) {
    TestDoor t;
    t.door->state.target_name = "FOO.ZIP";
    t.door->hit.reset();
    t.door->hit.set_download_count(count);
    t.screen.type("\r");
    t.screen.end_input();
    try {
      show_file_stats(*t.door);
    } catch (const session::ProgramEnd&) {
    }
    // The line end belongs to the searched text, so a number with further digits behind it does
    // not pass.
    EXPECT_NE(t.take_local().find("Number of times Downloaded : " + std::to_string(count) + "\r\n"),
              std::string::npos)
        << count;
  }
}

TEST(Screens, ActivityListPagesLikeADisplayedFile) {
  std::string list;
  // Thirty rows overrun the page lengths 10 and 23, so paging happens inside the list. The rows
  // hold no colour token or macro, since the activity list would show one literally and a
  // displayed file may not.
  for (int i = 0; i < 30; ++i) {
    list += "DD  JOHN SMITH                01-15-1992 12:30 F" + std::to_string(i) +
            ".ZIP        2400\r\n";
  }
  struct Case {
    bool graphics;
    int page_length;
    std::string_view keys;
  };
  const Case cases[] = {
      {true, 10, "\r\r\r\r\r"}, {false, 10, "\r\r\r\r\r"}, {true, 10, "N\r\r"},
      {true, 10, "NS\r\r"},     {true, 0, "\r"},           {true, 23, "Y\r\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(activity_as_shown(c.graphics, c.page_length, list, c.keys, false),
              activity_as_shown(c.graphics, c.page_length, list, c.keys, true))
        << c.graphics << " " << c.page_length << " " << c.keys;
  }
}

}  // namespace
}  // namespace door
