/*
 * Turns readings of the machine's DOS clock into short texts, and keeps the year and month that
 * date_value falls back on. read_today has to run first, because date_value uses the kept values
 * and does not read the clock.
 */
#include "support/dates.h"

#include "support/context.h"

namespace support {

void read_today(Context& s) {
  const pc::DosDate d = s.machine.dos.get_date();
  s.support.today.year = static_cast<std::int16_t>(d.year);
  s.support.today.month = static_cast<std::int8_t>(d.month);
}

std::int32_t date_value(const Context& s, std::string_view picture, std::string_view text) {
  return date_value(picture, text, s.support.today);
}

PStr<2> day_digits(Context& s) {
  return two_digits(s.machine.dos.get_date().day);
}

PStr<2> month_digits(Context& s) {
  return two_digits(s.machine.dos.get_date().month);
}

PStr<2> year_digits(Context& s) {
  // In 2005 this passes 105, which comes out as 05.
  return two_digits(s.machine.dos.get_date().year - 1900);
}

PStr<8> date_text(Context& s) {
  // One reading, so the three parts belong to the same day.
  const pc::DosDate d = s.machine.dos.get_date();
  PStr<8> out(two_digits(d.month));
  out += '-';
  out += two_digits(d.day);
  out += '-';
  out += two_digits(d.year - 1900);
  return out;
}

PStr<5> time_text(Context& s) {
  // One reading for both parts: an hour from 09:59 with a minute from 10:00 would show 09:00.
  const pc::DosTime t = s.machine.dos.get_time();
  PStr<5> out(two_digits(t.hour));
  out += ':';
  out += two_digits(t.minute);
  return out;
}

}  // namespace support
