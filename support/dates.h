// Today's date and the time of day as the session's texts, and date readings with the defaults
// taken at start-up. Dates and times come from the machine's DOS clock.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/calendar.h"
#include "support/pstr.h"

namespace session {
struct Session;
}

namespace support {

// Keeps the current year and month as the defaults of date_value for the whole run; called once
// at start-up.
void read_today(session::Session& s);

// date_value with the defaults kept by read_today.
std::int32_t date_value(const session::Session& s, std::string_view picture, std::string_view text);

// Today's day, month, and year - 1900, each as two_digits.
PStr<2> day_digits(session::Session& s);
PStr<2> month_digits(session::Session& s);
PStr<2> year_digits(session::Session& s);

// "MM-DD-YY".
PStr<8> date_text(session::Session& s);

// "HH:MM".
PStr<5> time_text(session::Session& s);

}  // namespace support
