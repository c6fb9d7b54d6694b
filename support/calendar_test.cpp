/*
 * Checks the calendar functions against hand-picked dates, against a running count of days and
 * against the calendar of the standard library. The leap year and month length cases come first
 * because valid_date and day_number build on them, and the date_value cases in turn expect day
 * numbers computed by day_number. picture_field serves as the yardstick for date_value, which
 * reads the same numbers by its own code.
 */
#include "support/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace support {
namespace {

// Days since 1 January 1600 in the proleptic Gregorian calendar of the standard library.
std::int32_t days_since_1600(int d, int m, int y) {
  using namespace std::chrono;
  // The date must exist, since the conversion to days does not reject one that does not.
  const sys_days date{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}};
  const sys_days origin{year{1600} / January / 1};
  return static_cast<std::int32_t>((date - origin).count());
}

// 4000 and 8000 are common years here although they divide by 400; in the Gregorian rule they
// would be leap years.
TEST(IsLeapYear, CenturiesAndTheYear4000) {
  struct Case {
    int year;
    bool leap;
  } cases[] = {{2000, true},  {1900, false}, {2100, false}, {4000, false}, {1996, true},
               {1997, false}, {1600, true},  {8000, false}, {2400, true}};
  for (const auto& c : cases) EXPECT_EQ(is_leap_year(c.year), c.leap) << c.year;
}

TEST(DaysInMonth, LengthsAndTwoDigitYears) {
  EXPECT_EQ(days_in_month(1, 1999), 31);
  EXPECT_EQ(days_in_month(4, 1999), 30);
  EXPECT_EQ(days_in_month(2, 1992), 29);
  EXPECT_EQ(days_in_month(2, 92), 29);  // read as 1992
  // Year 0 is read as 1900, which divides by 100 but not by 400.
  EXPECT_EQ(days_in_month(2, 0), 28);   // 1900
  EXPECT_EQ(days_in_month(2, 2000), 29);
  EXPECT_EQ(days_in_month(13, 1999), 0);
  EXPECT_EQ(days_in_month(0, 1999), 0);
  EXPECT_EQ(days_in_month(-1, 1999), 0);
}

// The cases sit on both sides of each limit: 1600 and 3999 are the outer years, and April stops at
// 30. Year -1 is the error value of a date reading and must not be taken for a two-digit year.
TEST(ValidDate, RangeOfDaysMonthsAndYears) {
  struct Case {
    int d, m, y;
    bool valid;
  } cases[] = {
      {29, 2, 1992, true},   {29, 2, 1993, false}, {31, 12, 3999, true}, {1, 1, 4000, false},
      {31, 12, 1599, false}, {1, 1, 1600, true},   {0, 1, 1992, false},  {32, 1, 1992, false},
      {1, 13, 1992, false},  {1, 0, 1992, false},  {1, 1, 92, true},     {31, 4, 1992, false},
      {1, 1, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_date(c.d, c.m, c.y), c.valid) << c.d << "." << c.m << "." << c.y;
  }
}

TEST(DayNumber, StartsAtZeroOnFirstJanuary1600) {
  EXPECT_EQ(day_number(1, 1, 1600), 0);
  EXPECT_EQ(day_number(31, 1, 1600), 30);
  EXPECT_EQ(day_number(1, 2, 1600), 31);
  EXPECT_EQ(day_number(29, 2, 1600), 59);
  // January and February 1600 are computed apart, as the general formula counts years from March;
  // 1 March is the first day it handles: 0 + 0 + 0 + 1 + 59 = 60.
  EXPECT_EQ(day_number(1, 3, 1600), 60);
  // 1600 is a leap year, so the next one starts after 366 days.
  EXPECT_EQ(day_number(1, 1, 1601), 366);
  EXPECT_EQ(day_number(15, 1, 92), day_number(15, 1, 1992));
  EXPECT_EQ(day_number(30, 2, 1992), kNoDate);
  EXPECT_EQ(day_number(1, 1, 4000), kNoDate);
}

TEST(DayNumber, AgreesWithTheGregorianCalendarOnEveryDay) {
  // The count rises by one for each day, so a gap, a repeated number or a wrong step at a month or
  // year end fails at once. The assertion stops at the first mismatch, since later days would
  // mostly repeat it.
  std::int32_t expected = 0;
  for (int y = 1600; y <= 3999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= days_in_month(m, y); ++d) {
        ASSERT_EQ(day_number(d, m, y), expected) << d << "." << m << "." << y;
        ++expected;
      }
    }
  }
  // The loop takes its month lengths from days_in_month, so an error shared with day_number could
  // pass it; the library's count for the last day is independent of both.
  EXPECT_EQ(day_number(31, 12, 3999), days_since_1600(31, 12, 3999));
  EXPECT_EQ(day_number(15, 1, 1992), days_since_1600(15, 1, 1992));
}

TEST(PictureField, ReadsDigitsUnderTheLetter) {
  struct Case {
    std::string_view picture, text;
    char letter;
    std::int16_t expected;
  } cases[] = {
      {"mm-dd-yyyy", "01-15-1992", 'm', 1},
      {"mm-dd-yyyy", "01-15-1992", 'M', 1},
      {"MM-DD-YYYY", "01-15-1992", 'd', 15},
      {"mm-dd-yyyy", "01-15-1992", 'y', 1992},
      {"mm-dd-yyyy", "1 -15-1992", 'm', 1},  // blanks are skipped
      {"mm-dd-yyyy", "01-15-  92", 'y', 92},
      {"mm-dd-yyyy", "0a-15-1992", 'm', -2},  // not a number: the error value
      {"mm-dd-yyyy", "  -15-1992", 'm', -2},  // nothing taken: the error value
      {"mm-dd-yyyy", "01-15-92", 'm', 7},     // lengths differ: the default
      {"mm-dd-yyyy", "", 'd', 7},
      {"mm-dd-yyyy", "01-15-1992", 'x', 7},   // no such letter: the default
      {"yyyyyyyyyy", "9999999999", 'y', -2},  // too many digits for a 16-bit field
      {"yyyyy", "32767", 'y', 32767},
      {"yyyyy", "32768", 'y', -2},
      {"dd.mm.yy", "15.01.92", 'm', 1},
  };
  for (const auto& c : cases) {
    // The error value -2 and the fallback 7 differ from each other and from the numbers read, so
    // the result tells which way was taken.
    EXPECT_EQ(picture_field(c.picture, c.text, c.letter, -2, 7), c.expected)
        << c.picture << " " << c.text << " " << c.letter;
  }
}

TEST(DateValue, DefaultsAndInvalidDates) {
  const Today today{1994, 3};
  const std::string_view pic = "mm-dd-yyyy";
  EXPECT_EQ(date_value(pic, "01-15-1992", today), day_number(15, 1, 1992));
  // The step over the turn of the century must be one day.
  EXPECT_EQ(date_value(pic, "12-31-1999", today) + 1, date_value(pic, "01-01-2000", today));
  EXPECT_EQ(date_value(pic, "01-15-92", today), day_number(1, 3, 1994));  // all defaults
  EXPECT_EQ(date_value(pic, "", today), day_number(1, 3, 1994));
  EXPECT_EQ(date_value(pic, "02-30-1992", today), kNoDate);
  EXPECT_EQ(date_value(pic, "13-01-1992", today), kNoDate);
  EXPECT_EQ(date_value(pic, "01-15-1599", today), kNoDate);
  EXPECT_EQ(date_value(pic, "1 -15-1992", today), day_number(15, 1, 1992));
  EXPECT_EQ(date_value(pic, "0a-15-1992", today), kNoDate);
  EXPECT_EQ(date_value(pic, "01-15-19a2", today), kNoDate);  // a bad year is no year
  EXPECT_EQ(date_value(pic, "01-xx-1992", today), kNoDate);
  EXPECT_EQ(date_value(pic, "01-15-  92", today), day_number(15, 1, 1992));
  EXPECT_EQ(date_value("mm-dd", "01-15", today), day_number(15, 1, 1994));  // year of today
  EXPECT_EQ(date_value("yyyy", "1992", today), day_number(1, 3, 1992));
  EXPECT_EQ(date_value("dd.mm.yy", "15.01.92", today), day_number(15, 1, 1992));
}

// date_value reads all three numbers in one pass; each must be the number picture_field reads.
TEST(DateValue, ReadsEachNumberAsPictureFieldDoes) {
  // The month and year stand in when the picture lacks them; a missing day is 1.
  const Today today{1994, 3};
  struct Case {
    // The lower-case "mm-dd-yyyy" with a ten-character text takes the fixed-place path of
    // date_value, the other pairs of equal length take the general pass. In "yymmddyy" the first
    // run counts, so the year is 92 and the final 99 is ignored; 99999 is too large for a 16-bit
    // field and makes the date invalid.
    std::string_view picture, text;
  } cases[] = {
      {"mm-dd-yyyy", "01-15-1992"},
      {"MM-DD-YYYY", "12-31-1999"},
      {"Mm-dD-yYyY", "02-29-1992"},
      {"mm-dd-yyyy", "02-29-1900"},
      {"mm-dd-yyyy", " 1- 5-1992"},
      {"mm-dd-yyyy", "  -15-1992"},
      {"mm-dd-yyyy", "01-15-1,92"},
      {"mmddmm", "011299"},
      {"yymmddyy", "92011599"},
      {"dd/mm", "31/12"},
      {"yyyyyy", "001992"},
      {"yyyyyy", "099999"},
      {"mm-dd-yy", "01-15-92"},
      {"mm-dd-yyyy", "01-15-92"},
      {"xx-dd", "ab-15"},
      {"", ""},
      {"m", "9"},
      {"d m y", "1 2 3"},
  };
  for (const auto& c : cases) {
    // An error value of -1 is out of range for a day, a month and a year alike, so valid_date
    // turns any failed reading into kNoDate.
    const int month = picture_field(c.picture, c.text, 'm', -1, today.month);
    const int day = picture_field(c.picture, c.text, 'd', -1, 1);
    const int year = picture_field(c.picture, c.text, 'y', -1, today.year);
    const std::int32_t expected =
        valid_date(day, month, year) ? day_number(day, month, year) : kNoDate;
    EXPECT_EQ(date_value(c.picture, c.text, today), expected) << c.picture << " " << c.text;
  }
}

TEST(DateValue, PictureAndTextAreCutTo20) {
  const Today today{1994, 3};
  // Lengths 25 and 22 differ, but both are cut to 20 characters first.
  const std::string pic = "mm-dd-yyyy" + std::string(15, 'x');
  const std::string text = "01-15-1992" + std::string(12, ' ');
  // If the lengths were compared before the cut, the result would be the default, 1 March 1994.
  // The x places and the blanks below them belong to no number.
  EXPECT_EQ(date_value(pic, text, today), day_number(15, 1, 1992));
}

TEST(TwoDigits, ExactlyTwoCharacters) {
  EXPECT_EQ(two_digits(7).view(), "07");
  // The tens digit is (123 / 10) % 10 = 2, so the hundreds drop out.
  EXPECT_EQ(two_digits(123).view(), "23");
  EXPECT_EQ(two_digits(0).view(), "00");
  EXPECT_EQ(two_digits(105).view(), "05");
  EXPECT_EQ(two_digits(-5).view(), "05");
}

}  // namespace
}  // namespace support
