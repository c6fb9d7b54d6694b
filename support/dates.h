// Today's date and the time of day as the session's texts, and date readings with the defaults
// taken at start-up. Dates and times come from the machine's DOS clock.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/calendar.h"
#include "support/pstr.h"

namespace support {

struct Context;

// Keeps the current year and month as the defaults of date_value for the whole run; called once
// at start-up.
void read_today(Context& s);

// date_value with the defaults kept by read_today.
std::int32_t date_value(const Context& s, std::string_view picture, std::string_view text);

// Today's day, month, and year - 1900, each as two_digits.
PStr<2> day_digits(Context& s);
PStr<2> month_digits(Context& s);
PStr<2> year_digits(Context& s);

// "MM-DD-YY".
PStr<8> date_text(Context& s);

// "HH:MM".
PStr<5> time_text(Context& s);

}  // namespace support
