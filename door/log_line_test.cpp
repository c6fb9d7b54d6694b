/*
 * Checks how a log line is split into the hit record and how the record is laid out as a hit-list
 * line. Most tests go through record_of, which fills a fresh record, and then compare single
 * fields or the whole line. One test holds the record against log_field, so that the two ways of
 * reading a field cannot drift apart.
 */
#include "door/log_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace door {
namespace {

HitRecord record_of(std::string_view line) {
  HitRecord r;
  // fill_hit_fields leaves the download count alone, so the record is reset to start from a known
  // state.
  r.reset();
  fill_hit_fields(r, line);
  return r;
}

TEST(LogLine, FieldsOfAnUploadLine) {
  const HitRecord r = record_of("UD ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400");
  EXPECT_EQ(r.get(kHitFun), "UD ");
  EXPECT_EQ(r.get(kHitName), "JOHN SMITH");
  EXPECT_EQ(r.get(kHitDate), "01-15-1992");
  EXPECT_EQ(r.get(kHitTime), "12:30");
  EXPECT_EQ(r.get(kHitFile), "FOO.ZIP");
  EXPECT_EQ(r.get(kHitExtraA), "Z");
  EXPECT_EQ(r.get(kHitExtraB), "1");
  EXPECT_EQ(r.get(kHitCps), "2400");
  // The code keeps its own blank, so two blanks follow "UD". FOO.ZIP is padded by 5, then come the
  // separator and one blank that right-justifies 2400: seven in all.
  EXPECT_EQ(hit_list_line(r).view(),
            "UD  JOHN SMITH                01-15-1992 12:30 FOO.ZIP       2400");
}

TEST(LogLine, EmptyFieldsDoNotCount) {
  // Without the sixth and seventh values the speed moves into field 6.
  const HitRecord r = record_of("UD ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,,,2400");
  EXPECT_EQ(r.get(kHitExtraA), "2");  // '2400' cut to the field's one character
  EXPECT_EQ(r.get(kHitExtraB), "");
  EXPECT_EQ(r.get(kHitCps), "");
  // The leading commas are skipped, so a is field 1 and b is field 2. The comma at the end starts
  // no field 3.
  EXPECT_EQ(log_field(",,a,,b,", 2, 10).view(), "b");
  EXPECT_EQ(log_field(",,a,,b,", 3, 10).view(), "");
  EXPECT_EQ(log_field(" a , b", 2, 10).view(), " b");  // blanks belong to the field
}

// Every field of the record is the line's field of its number, cut to its width: lines short
// and long (past 64 and 80 characters), with fields missing, runs of commas, extra fields.
TEST(LogLine, EveryRecordFieldIsTheLinesFieldOfItsNumber) {
  const std::string name40(40, 'N');
  const std::string_view lines[] = {
      "UD ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400",
      "UD ,JOHN SMITH,01-15-1992",
      ",,,UD ,,JOHN SMITH,,,01-15-1992,12:30,,FOO.ZIP,Z,,1,2400,,",
      "a,b,c,d,e,f,g,h,i,j,k",
      "",
      ",,,,",
      "no commas at all",
  };
  std::vector<std::string> all(std::begin(lines), std::end(lines));
  all.push_back("DD ," + name40 + ",01-15-1992,12:30,AVERYLONGFILENAME.ZIP,Z,1,96");
  // The 80-character name puts the date and everything after it past column 80.
  all.push_back("DD ," + name40 + name40 + ",01-15-1992,12:30,A.ZIP,Z,1,96");
  // The first field is far wider than its place in the record, and column 80 falls on f, so fields
  // 7 and 8 lie beyond it.
  all.push_back(std::string(70, 'x') + ",b,c,d,e,f,g,h");
  const std::pair<int, HitField> fields[] = {
      {kLogFun, kHitFun},       {kLogName, kHitName}, {kLogDate, kHitDate},
      {kLogTime, kHitTime},     {kLogFile, kHitFile}, {kLogExtraA, kHitExtraA},
      {kLogExtraB, kHitExtraB}, {kLogCps, kHitCps},
  };
  for (const std::string& line : all) {
    const HitRecord r = record_of(line);
    for (const auto& [n, field] : fields) {
      // log_field copies the field and then truncates it, while the record cuts a view as it
      // stores it; both must give the same text.
      EXPECT_EQ(r.get(field), log_field(line, n, field.width).view()) << line << " field " << n;
    }
  }
}

TEST(LogLine, LongValuesAreCutToTheirWidths) {
  const std::string name30(30, 'N');
  const HitRecord r =
      record_of("DD ," + name30 + ",01-15-1992,12:30:45,AVERYLONGFILENAME.ZIP,Z,1,96");
  EXPECT_EQ(r.get(kHitName), std::string(25, 'N'));
  EXPECT_EQ(r.get(kHitTime), "12:30");
  EXPECT_EQ(r.get(kHitFile), "AVERYLONGFIL");
  const std::string line = hit_list_line(r).str();
  EXPECT_EQ(line.size(), 65u);
  // The name starts at 4, after the three characters of the code and one blank.
  EXPECT_EQ(line.substr(4, 25), std::string(25, 'N'));
  EXPECT_EQ(line.substr(60), "   96");  // speed right-justified to 5
}

TEST(LogLine, ShortValuesShiftTheColumnsLeft) {
  const HitRecord r = record_of("D,AL,1-1-92,1:05,A,x,y,9");
  // The code is 2 characters short of its full width, the date 4 and the time 1, so the line has
  // 58 characters instead of 65.
  EXPECT_EQ(hit_list_line(r).view(), "D AL                        1-1-92 1:05 A                9");
}

TEST(LogLine, TransferCodes) {
  struct Case {
    std::string_view fun;
    bool upload;
    bool download;
  };
  // Only the second character decides: "UD " is a download although it starts with U, and in " U "
  // the leading blank counts as the first character.
  const Case cases[] = {
      {"UD ", false, true}, {"DU ", true, false}, {"U", false, false},
      {"", false, false},   {" U ", true, false}, {"xd", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_upload_code(c.fun), c.upload) << c.fun;
    EXPECT_EQ(is_download_code(c.fun), c.download) << c.fun;
  }
}

}  // namespace
}  // namespace door
