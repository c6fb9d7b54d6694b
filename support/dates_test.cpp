/*
 * Sets a fake host's clock and checks the date texts and the defaults that read_today stores in
 * the session. The clock is moved after read_today to show that date_value keeps using the stored
 * month.
 */
#include "support/dates.h"

#include <gtest/gtest.h>

#include "session/session.h"
#include "session/services.h"
#include "testing/fake_host.h"

namespace support {
namespace {

class DatesTest : public ::testing::Test {
 protected:
  void set_date(int year, int month, int day, int hour = 12, int minute = 0) {
    host.clock.set_now(
        host::WallTime{.year = year, .month = month, .day = day, .hour = hour, .minute = minute});
  }

  rig::FakeHost host;
  pc::Machine machine{host.parts()};
  session::Session s{machine};
  session::Services services{s};
};

TEST_F(DatesTest, ReadTodayKeepsTheStartUpYearAndMonth) {
  set_date(1994, 3, 31, 23, 59);
  read_today(s);
  EXPECT_EQ(s.support.today.year, 1994);
  EXPECT_EQ(s.support.today.month, 3);
  // The text has a two-digit year where the picture wants four, so the result is the first of the
  // kept month, not 15 January 1992.
  EXPECT_EQ(date_value(s, "mm-dd-yyyy", "01-15-92"), day_number(1, 3, 1994));
  // The run crosses midnight into April: the default stays March.
  set_date(1994, 4, 1, 0, 1);
  EXPECT_EQ(date_value(s, "mm-dd-yyyy", ""), day_number(1, 3, 1994));
  // A text that fits the picture is read without the defaults.
  EXPECT_EQ(date_value(s, "mm-dd-yyyy", "01-15-1992"), day_number(15, 1, 1992));
}

TEST_F(DatesTest, DateTextIsMonthFirstWithTwoDigitParts) {
  set_date(1994, 3, 15);
  EXPECT_EQ(date_text(s).view(), "03-15-94");
  EXPECT_EQ(day_digits(s).view(), "15");
  EXPECT_EQ(month_digits(s).view(), "03");
  set_date(2005, 1, 2);
  // 2005 - 1900 is 105, of which the last two digits are kept.
  EXPECT_EQ(year_digits(s).view(), "05");
  EXPECT_EQ(date_text(s).view(), "01-02-05");
}

TEST_F(DatesTest, TimeTextIsHoursAndMinutes) {
  set_date(1994, 3, 15, 9, 5);
  EXPECT_EQ(time_text(s).view(), "09:05");
  set_date(1994, 3, 15, 23, 59);
  EXPECT_EQ(time_text(s).view(), "23:59");
}

}  // namespace
}  // namespace support
