#include "door/matchers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "door/test_door.h"
#include "session/program_end.h"

namespace door {
namespace {

using testing::TestDoor;

TEST(Matchers, FileFieldWithoutWildcardsIsExactAfterUpperCasing) {
  struct Case {
    std::string_view target;
    std::string_view field;
    bool match;
  };
  const Case cases[] = {
      {"FOO.ZIP", "FOO.ZIP", true},     {"FOO.ZIP", "foo.zip", true},
      {"FOO.ZIP", "FOO.ZIPX", false},   {"FOO.ZIP", "FOO.ZIP ", false},
      {"FOO*.ZIP", "FOOBAR.ZIP", true}, {"*.*", "ANYTHING", true},
      {"FOO.ZIP", "", false},           {"CAF\x90.ZIP", "caf\x82.zip", true},
      {"FOO", "FOOO", false},           {"FOO*.ZIP", "foobar.zip", true},
      {"F?O.ZIP", "f\x82o.zip", true},  {"FOO*", "foobar.zip", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_field_matches(c.target, c.field), c.match) << c.target << " " << c.field;
  }
}

TEST(Matchers, FileNameComesFromTheFirst80CharactersOfTheLine) {
  struct Case {
    std::size_t name_length;  // of the user field, which moves the file field along
    std::string_view target;
    bool match;
  };
  const Case cases[] = {
      {20, "A.ZIP", true},  {48, "A.ZIP", true},  // the file field ends at character 80
      {54, "A.ZIP", false},  // ... one further, and the matcher sees only "A.ZI"
      {54, "A.ZI", true},   {70, "A.ZIP", false},  // past character 80 there is no file field
  };
  for (const Case& c : cases) {
    TestDoor t;
    t->door_config.cutoff_date = "";
    t->door.target_name = c.target;
    const std::string line =
        "DD ," + std::string(c.name_length, 'N') + ",01-01-1992,10:00,a.zip,Z,1,1";
    EXPECT_EQ(match_file_line(*t, line), c.match) << c.name_length << " " << c.target;
  }
}

TEST(Matchers, UserFieldAndTheSysopsOwnNames) {
  const std::string john = "JOHN SMITH" + std::string(15, ' ');
  const std::string sysop = "SYSOP" + std::string(20, ' ');
  struct Case {
    std::string_view field;
    std::string_view record;
    bool sysop_scan;
    bool match;
  };
  const Case cases[] = {
      {"JOHN SMITH", john, false, true},
      {"john smith", john, false, true},
      {"JOHN SMITHE", john, false, false},
      {" JOHN SMITH", john, false, false},  // blanks in the log's field are not trimmed
      {"SYSOP", john, false, false},
      {"SYSOP", john, true, true},
      {"Sysop", john, true, true},
      {john, john, true, true},  // the record's name with its trailing blanks
      {john, john, false, false},
      {"SYSOP", sysop, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user_field_matches(c.field, c.record, c.sysop_scan), c.match)
        << "'" << c.field << "' sysop=" << c.sysop_scan;
  }
}

TEST(Matchers, SysopUserScanCountsSysopLinesOnce) {
  TestDoor t;
  t->sys.set_user_number(1);
  t->user.set_name("SYSOP");
  EXPECT_TRUE(match_user_line(*t, "DD ,SYSOP,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_TRUE(match_user_line(*t, "DD ,sysop,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_FALSE(match_user_line(*t, "DD ,OTHER,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_EQ(t->door.hit_count, 2);
  EXPECT_TRUE(t->door.sysop_scan);

  TestDoor caller;  // user record 5: SYSOP lines are somebody else's
  EXPECT_FALSE(match_user_line(*caller, "DD ,SYSOP,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_TRUE(match_user_line(*caller, "DD ,John Smith,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_FALSE(caller->door.sysop_scan);
}

TEST(Matchers, ZippyTextComparesExactly) {
  TestDoor t;
  t->door.zippy_text = "SMITH";  // typed 'smith', upper-cased
  EXPECT_FALSE(match_text_line(*t, "DD ,John Smith,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_TRUE(match_text_line(*t, "DD ,JOHN SMITH,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_TRUE(match_text_line(*t, "DD ,X,01-01-1992,10:00,SMITH.ZIP,Z,1,1"));
  EXPECT_EQ(t->door.hit_count, 2);
}

TEST(Matchers, CutOffDate) {
  struct Case {
    std::string_view cutoff;
    std::string_view date;
    bool passes;
  };
  const Case cases[] = {
      {"01-15-1992", "01-15-1992", true}, {"01-15-1992", "01-14-1992", false},
      {"01-15-1992", "12-31-1993", true}, {"01-15-1992", "bad date!!", false},
      {"", "bad date!!", true},  // an unreadable cut-off lets everything pass
      {"13-45-1992", "01-01-1900", true}, {"", "01-01-1600", true},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t->door_config.cutoff_date = c.cutoff;
    t->door.target_name = "A.ZIP";
    t->door.zippy_text = "A.ZIP";
    const std::string line = "DD ,JOHN SMITH," + std::string(c.date) + ",10:00,A.ZIP,Z,1,1";
    EXPECT_EQ(match_file_line(*t, line), c.passes) << c.cutoff << " " << c.date;
    EXPECT_EQ(match_text_line(*t, line), c.passes) << c.cutoff << " " << c.date;
    EXPECT_TRUE(match_user_line(*t, line));  // the user scan does not look at the date
    EXPECT_EQ(t->hit.get(kHitDate), c.date.substr(0, 10));
  }
}

TEST(Matchers, CutOffDateIsReadAgainWhenItChanges) {
  TestDoor t;
  t->door.target_name = "A.ZIP";
  const std::string line = "DD ,JOHN SMITH,06-15-1992,10:00,A.ZIP,Z,1,1";
  t->door_config.cutoff_date = "01-01-1992";
  EXPECT_TRUE(match_file_line(*t, line));
  t->door_config.cutoff_date = "01-01-1993";
  EXPECT_FALSE(match_file_line(*t, line));
  t->door_config.cutoff_date = "06-15-1992";
  EXPECT_TRUE(match_file_line(*t, line));
}

// A line's date is read again whenever it differs from the line before, and when the defaults a
// short date takes from today have changed.
TEST(Matchers, EachLinesOwnDateCountsInOneSession) {
  TestDoor t;
  t->door.target_name = "A.ZIP";
  t->door_config.cutoff_date = "06-01-1992";
  const auto line = [](std::string_view date) {
    return "DD ,JOHN SMITH," + std::string(date) + ",10:00,A.ZIP,Z,1,1";
  };
  const std::pair<std::string_view, bool> dates[] = {
      {"05-31-1992", false}, {"06-01-1992", true},  {"06-01-1992", true},
      {"05-31-1992", false}, {"12-31-1991", false}, {"01-01-1993", true},
  };
  for (const auto& [date, passes] : dates) {
    EXPECT_EQ(match_file_line(*t, line(date)), passes) << date;
    EXPECT_EQ(t->hit.get(kHitDate), date);
  }
  // "01-15-92" does not fit the picture: it reads as the first of the current month.
  t->support.today = {1992, 1};
  EXPECT_FALSE(match_file_line(*t, line("01-15-92")));
  t->support.today = {1992, 7};
  EXPECT_TRUE(match_file_line(*t, line("01-15-92")));
}

TEST(Matchers, SessionOverEndsTheDoor) {
  TestDoor t;
  t->state.session_over = true;
  EXPECT_THROW(match_file_line(*t, "x"), session::ProgramEnd);
  EXPECT_THROW(match_user_line(*t, "x"), session::ProgramEnd);
  EXPECT_THROW(match_text_line(*t, "x"), session::ProgramEnd);
  EXPECT_THROW(capture_hit(*t, "x"), session::ProgramEnd);
}

TEST(Matchers, CapturedStatisticsShowAsLogged) {
  TestDoor t;
  t->hit.reset();
  capture_hit(*t, "ZU ,$RED$@X1F\x1b[2J,01-15-1992,10:00,A.ZIP,Z,1,1");
  // Kept in the form the screens show literally: no token, no control byte.
  EXPECT_EQ(t->door.uploader.str().find('$'), std::string::npos);
  EXPECT_EQ(t->door.uploader.str().find('@'), std::string::npos);
  EXPECT_EQ(t->door.uploader.str().find('\x1b'), std::string::npos);
  EXPECT_EQ(t->door.uploader.size(), 13u);
  EXPECT_EQ(t->hit.get(kHitName), "$RED$@X1F\x1b[2J");  // the record keeps the bytes
}

}  // namespace
}  // namespace door
