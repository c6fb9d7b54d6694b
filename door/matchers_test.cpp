#include "door/matchers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "door/hit_files.h"
#include "door/test_door.h"
#include "session/program_end.h"
#include "support/case.h"
#include "support/coding.h"
#include "support/fields.h"
#include "support/trim.h"

namespace door {
namespace {

using rig::TestDoor;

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

// Names of the same length whose bytes differ but whose capitals agree, and the other way round:
// both sides are upper-cased, accented letters through the table, before they are compared.
TEST(Matchers, NamesOfEqualLengthCompareByTheirCapitals) {
  struct Case {
    std::string_view target;
    std::string_view field;
    bool match;
  };
  const Case cases[] = {
      {"ABC.ZIP",
       "\x85"
       "bc.zip",
       true},  // a grave to A
      {"\x85"
       "BC.ZIP",
       "abc.zip", true},  // the target is upper-cased as well
      {"\x80"
       "A.ZIP",
       "\x87"
       "a.zip",
       true},                          // c cedilla to its own capital
      {"\x9A.ZIP", "\x81.zip", true},  // u umlaut
      {"\xA5.ZIP", "\xA4.zip", true},  // n tilde
      {"\xA8.ZIP", "\xA8.zip", true},  // past the table: unchanged, equal
      {"\xA8.ZIP", "\xA9.zip", false},
      {"\x8E.ZIP", "\x85.zip", false},  // A umlaut is not the A that a grave becomes
      {"XBC.ZIP", "abc.zip", false},    // differ in the first character
      {"ABC.ZIP", "abd.zip", false},    // ... in the middle
      {"ABC.ZIP", "abc.zix", false},    // ... in the last
      {"A[C.ZIP", "a{c.zip", false},    // only letters have capitals
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_field_matches(c.target, c.field), c.match) << c.target << " " << c.field;
    const std::string record = std::string(c.target) + std::string(25 - c.target.size(), ' ');
    EXPECT_EQ(user_field_matches(c.field, record, false), c.match) << c.target << " " << c.field;
  }
}

// Only the first 80 characters of either name count.
TEST(Matchers, NamesLongerThan80CharactersCompareByTheirFirst80) {
  const std::string a80(80, 'A');
  struct Case {
    std::string target;
    std::string field;
    bool match;
  };
  const Case cases[] = {
      {std::string(100, 'A'), std::string(90, 'a'), true},
      {a80 + "B", std::string(80, 'a') + "C", true},
      {a80, a80 + "XYZ", true},
      {a80, std::string(79, 'A'), false},
      {std::string(79, 'A') + "B", std::string(79, 'A') + "C", false},
      {std::string(120, 'A'), std::string(79, 'A') + "B" + std::string(40, 'A'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_field_matches(c.target, c.field), c.match)
        << c.target.size() << " " << c.field.size();
    EXPECT_EQ(user_field_matches(c.field, c.target + "   ", false), c.match)
        << c.target.size() << " " << c.field.size();
  }
}

// The caller's name is the record's name without blanks at either end, however many there are
// and wherever the name ends; fields one longer or shorter, or blank-padded, do not match.
TEST(Matchers, UserFieldAgainstRecordNamesOfEveryLength) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (const std::size_t width : {std::size_t{25}, std::size_t{7}, std::size_t{40}}) {
    for (std::size_t lead = 0; lead <= 3; ++lead) {
      for (std::size_t length = 0; lead + length <= width; ++length) {
        const std::string name = letters.substr(0, length);
        const std::string record =
            std::string(lead, ' ') + name + std::string(width - lead - length, ' ');
        const std::string fields[] = {name,       support::upper_copy(name).str(),
                                      name + "Q", name.substr(0, length == 0 ? 0 : length - 1),
                                      name + " ", " " + name};
        for (const std::string& field : fields) {
          const bool expected =
              support::upper_copy(field) == support::upper_copy(support::trim_spaces(record));
          EXPECT_EQ(user_field_matches(field, record, false), expected)
              << "'" << field << "' in '" << record << "'";
        }
        EXPECT_TRUE(user_field_matches(name, record, false)) << "'" << record << "'";
      }
    }
  }
  EXPECT_TRUE(user_field_matches("JOHN  SMITH", "JOHN  SMITH" + std::string(14, ' '), false));
  EXPECT_FALSE(user_field_matches("JOHN SMITH", "JOHN  SMITH" + std::string(14, ' '), false));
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
    t.door->config.cutoff_date = "";
    t.door->state.target_name = c.target;
    const std::string line =
        "DD ," + std::string(c.name_length, 'N') + ",01-01-1992,10:00,a.zip,Z,1,1";
    EXPECT_EQ(match_file_line(*t.door, line), c.match) << c.name_length << " " << c.target;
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
  EXPECT_TRUE(match_user_line(*t.door, "DD ,SYSOP,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_TRUE(match_user_line(*t.door, "DD ,sysop,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_FALSE(match_user_line(*t.door, "DD ,OTHER,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_EQ(t.door->state.hit_count, 2);
  EXPECT_TRUE(t.door->state.sysop_scan);

  TestDoor caller;  // user record 5: SYSOP lines are somebody else's
  EXPECT_FALSE(match_user_line(*caller.door, "DD ,SYSOP,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_TRUE(match_user_line(*caller.door, "DD ,John Smith,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_FALSE(caller.door->state.sysop_scan);
}

TEST(Matchers, ZippyTextComparesExactly) {
  TestDoor t;
  t.door->state.zippy_text = "SMITH";  // typed 'smith', upper-cased
  EXPECT_FALSE(match_text_line(*t.door, "DD ,John Smith,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_TRUE(match_text_line(*t.door, "DD ,JOHN SMITH,01-01-1992,10:00,A.ZIP,Z,1,1"));
  EXPECT_TRUE(match_text_line(*t.door, "DD ,X,01-01-1992,10:00,SMITH.ZIP,Z,1,1"));
  EXPECT_EQ(t.door->state.hit_count, 2);
}

// The text search holds to find_text wherever the text lies in a line, at its start, across the
// places where a line is looked at sixteen characters at a time, and at its very end; lines only
// as long as they are (on the heap, so that a look past the end is caught) of every length a
// scan reads, with many places where the text's first and last characters both fit.
TEST(Matchers, ZippyTextIsFoundWhereverItLies) {
  TestDoor t;
  t.door->config.cutoff_date = "";
  const std::string_view texts[] = {"", "S", "SH", "SMITH", "SHS", "SMITH.ZIP,Z,1,2400,SSSSSH"};
  const std::string_view filler = "SHSXHS.H,S.HSMITHHS";
  for (const std::string_view text : texts) {
    t.door->state.zippy_text = text;
    ASSERT_EQ(t.door->state.zippy_text.view(), text);
    for (std::size_t length = 0; length <= 80; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        // The filler alone, or with the text put in at `at` when it fits there.
        std::string line;
        for (std::size_t i = 0; i < length; ++i) line += filler[(i * 7 + length) % filler.size()];
        if (at + text.size() <= length) line.replace(at, text.size(), text);
        const std::unique_ptr<char[]> exact(new char[length + 1]);
        line.copy(exact.get() + 1, length);
        const std::string_view view(exact.get() + 1, length);
        const bool expected = support::find_text(text, view) > 0;
        ASSERT_EQ(match_text_line(*t.door, view), expected)
            << "'" << text << "' in '" << line << "' at " << at;
      }
    }
  }
}

// Every line a file or text scan reads gives the hit record its date, whether it matches or not;
// a line whose other fields match is judged by its own date, whatever lines came between.
TEST(Matchers, EveryLineGivesTheHitItsDate) {
  TestDoor t;
  t.door->state.target_name = "A.ZIP";
  t.door->state.zippy_text = "A.ZIP";
  t.door->config.cutoff_date = "06-01-1992";
  struct Case {
    std::string_view line;
    std::string_view date;
    bool match;
  };
  const Case cases[] = {
      {"DD ,JOHN SMITH,07-01-1992,10:00,B.ZIP,Z,1,1", "07-01-1992", false},
      {"DD ,JOHN SMITH,05-31-1992,10:00,A.ZIP,Z,1,1", "05-31-1992", false},
      {"DD ,JOHN SMITH,06-15-1992,10:00,B.ZIP,Z,1,1", "06-15-1992", false},
      {"DD ,JOHN SMITH,05-31-1992,10:00,A.ZIP,Z,1,1", "05-31-1992", false},
      {"DD ,JOHN SMITH,06-15-1992,10:00,A.ZIP,Z,1,1", "06-15-1992", true},
      {"DD ,JOHN SMITH,05-31-1992,10:00,B.ZIP,Z,1,1", "05-31-1992", false},
      {"DD ,JOHN SMITH,06-15-1992,10:00,A.ZIP,Z,1,1", "06-15-1992", true},
      {"DD ,JOHN SMITH,6-15-1992,10:00,A.ZIP,Z,1,1", "6-15-1992", false},  // first of 1/1980
      {"DD ,JOHN SMITH,06-15-1992XYZ,10:00,B.ZIP,Z,1,1", "06-15-1992", false},
      {"DD ,JOHN SMITH", "", false},
      {"DD ,JOHN SMITH,06-15-1992,10:00,A.ZIP,Z,1,1", "06-15-1992", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(match_file_line(*t.door, c.line), c.match) << c.line;
    EXPECT_EQ(t.door->hit.get(kHitDate), c.date) << c.line;
    t.door->hit.set(kHitDate, "xx-xx-xxxx");
    EXPECT_EQ(match_text_line(*t.door, c.line), c.match) << c.line;
    EXPECT_EQ(t.door->hit.get(kHitDate), c.date) << c.line;
  }
}

// A cut-off that does not fit the picture reads as the first of the current month: when today's
// month changes, so does the cut-off, for the same line read again.
TEST(Matchers, CutOffIsReadAgainWhenTodaysMonthChanges) {
  TestDoor t;
  t.door->state.target_name = "A.ZIP";
  t.door->state.zippy_text = "A.ZIP";
  t.door->config.cutoff_date = "6-15-1992";
  const std::string line = "DD ,JOHN SMITH,06-10-1992,10:00,A.ZIP,Z,1,1";
  const std::pair<support::Today, bool> months[] = {
      {{1992, 6}, true},  {{1992, 7}, false}, {{1992, 6}, true},
      {{1993, 6}, false}, {{1991, 12}, true}, {{1992, 6}, true},
  };
  for (const auto& [today, passes] : months) {
    t->support.today = today;
    EXPECT_EQ(match_file_line(*t.door, line), passes) << today.year << "-" << int{today.month};
    EXPECT_EQ(match_text_line(*t.door, line), passes) << today.year << "-" << int{today.month};
  }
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
    t.door->config.cutoff_date = c.cutoff;
    t.door->state.target_name = "A.ZIP";
    t.door->state.zippy_text = "A.ZIP";
    const std::string line = "DD ,JOHN SMITH," + std::string(c.date) + ",10:00,A.ZIP,Z,1,1";
    EXPECT_EQ(match_file_line(*t.door, line), c.passes) << c.cutoff << " " << c.date;
    EXPECT_EQ(match_text_line(*t.door, line), c.passes) << c.cutoff << " " << c.date;
    EXPECT_TRUE(match_user_line(*t.door, line));  // the user scan does not look at the date
    EXPECT_EQ(t.door->hit.get(kHitDate), c.date.substr(0, 10));
  }
}

TEST(Matchers, CutOffDateIsReadAgainWhenItChanges) {
  TestDoor t;
  t.door->state.target_name = "A.ZIP";
  const std::string line = "DD ,JOHN SMITH,06-15-1992,10:00,A.ZIP,Z,1,1";
  t.door->config.cutoff_date = "01-01-1992";
  EXPECT_TRUE(match_file_line(*t.door, line));
  t.door->config.cutoff_date = "01-01-1993";
  EXPECT_FALSE(match_file_line(*t.door, line));
  t.door->config.cutoff_date = "06-15-1992";
  EXPECT_TRUE(match_file_line(*t.door, line));
}

// A line's date is read again whenever it differs from the line before, and when the defaults a
// short date takes from today have changed.
TEST(Matchers, EachLinesOwnDateCountsInOneSession) {
  TestDoor t;
  t.door->state.target_name = "A.ZIP";
  t.door->config.cutoff_date = "06-01-1992";
  const auto line = [](std::string_view date) {
    return "DD ,JOHN SMITH," + std::string(date) + ",10:00,A.ZIP,Z,1,1";
  };
  const std::pair<std::string_view, bool> dates[] = {
      {"05-31-1992", false}, {"06-01-1992", true},  {"06-01-1992", true},
      {"05-31-1992", false}, {"12-31-1991", false}, {"01-01-1993", true},
  };
  for (const auto& [date, passes] : dates) {
    EXPECT_EQ(match_file_line(*t.door, line(date)), passes) << date;
    EXPECT_EQ(t.door->hit.get(kHitDate), date);
  }
  // "01-15-92" does not fit the picture: it reads as the first of the current month.
  t->support.today = {1992, 1};
  EXPECT_FALSE(match_file_line(*t.door, line("01-15-92")));
  t->support.today = {1992, 7};
  EXPECT_TRUE(match_file_line(*t.door, line("01-15-92")));
}

TEST(Matchers, SessionOverEndsTheDoor) {
  TestDoor t;
  t->state.session_over = true;
  EXPECT_THROW(match_file_line(*t.door, "x"), session::ProgramEnd);
  EXPECT_THROW(match_user_line(*t.door, "x"), session::ProgramEnd);
  EXPECT_THROW(match_text_line(*t.door, "x"), session::ProgramEnd);
  EXPECT_THROW(capture_hit(*t.door, "x"), session::ProgramEnd);
}

TEST(Matchers, CapturedStatisticsShowAsLogged) {
  TestDoor t;
  t.door->hit.reset();
  capture_hit(*t.door, "ZU ,$RED$@X1F\x1b[2J,01-15-1992,10:00,A.ZIP,Z,1,1");
  // Kept in the form the screens show literally: no token, no control byte.
  EXPECT_EQ(t.door->state.uploader.str().find('$'), std::string::npos);
  EXPECT_EQ(t.door->state.uploader.str().find('@'), std::string::npos);
  EXPECT_EQ(t.door->state.uploader.str().find('\x1b'), std::string::npos);
  EXPECT_EQ(t.door->state.uploader.size(), 13u);
  EXPECT_EQ(t.door->hit.get(kHitName), "$RED$@X1F\x1b[2J");  // the record keeps the bytes
}

// A busy file's downloads are counted on past 32,767 and 65,535; the count in the last-hit file
// stops at the largest its 16 bits hold.
TEST(Matchers, DownloadCountGoesOnPastSixteenBitsWhileTheSavedCountStops) {
  TestDoor t;
  t.door->hit.reset();
  const std::string_view line = "DD ,MARY JONES,02-01-1992,08:00,FOO.ZIP,Z,0,9600";
  struct Step {
    std::uint32_t downloads;
    std::uint16_t saved;
  };
  const Step steps[] = {
      {32767, 32767}, {32768, 32768}, {65535, 65535}, {65536, 65535}, {65537, 65535},
  };
  std::uint32_t counted = 0;
  for (const Step& step : steps) {
    for (; counted < step.downloads; ++counted) capture_hit(*t.door, line);
    EXPECT_EQ(t.door->hit.download_count(), step.downloads);
    EXPECT_EQ(support::get_u16(t.door->hit.bytes, kHitDownloadCount), step.saved) << step.downloads;
  }
  save_last_hit(*t.door);
  const std::string saved = t.host.read_file(kLastHitName);
  ASSERT_EQ(saved.size(), 2 * kHitRecordSize);
  EXPECT_EQ(saved.substr(kHitRecordSize + kHitDownloadCount), "\xFF\xFF");
}

}  // namespace
}  // namespace door
