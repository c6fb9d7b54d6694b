// Calendar arithmetic: leap years, month lengths, day numbers and reading dates through a picture
// such as "mm-dd-yyyy". A day number counts days since 1 January 1600 (day 0); only the years
// 1600 to 3999 have one, and -1 stands for no valid date. A year below 100 means 1900 + year.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/pstr.h"
#include "support/state.h"

namespace support {

constexpr std::int32_t kNoDate = -1;

bool is_leap_year(int year);

// 28 to 31, or 0 for a month outside 1-12.
int days_in_month(int month, int year);

bool valid_date(int day, int month, int year);

// The day number of the date, or -1 when it is not valid.
std::int32_t day_number(int day, int month, int year);

// The number that text holds where picture holds letter (in either case), blanks skipped:
// fallback when picture has no such letter or text and picture differ in length; error_value
// when the characters there are not all digits (or none are left).
std::int16_t picture_field(std::string_view picture, std::string_view text, char letter,
                           std::int16_t error_value, std::int16_t fallback);

// The day number of the date text read through picture (both cut to 20 characters); a missing
// month or year comes from today, a missing day is 1; -1 when the date is not valid.
std::int32_t date_value(std::string_view picture, std::string_view text, const Today& today);

// Exactly two digits: (number div 10) mod 10 and number mod 10.
PStr<2> two_digits(int number);

}  // namespace support
