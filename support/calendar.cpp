#include "support/calendar.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace support {

namespace {

// Two-digit years are read against this century: 1900 + year, or 2000 + year when that would
// fall below the pivot (which with 1900 never happens).
constexpr int kCenturyPivot = 1900;

// Only 0 to 99 are two-digit years: a negative year is the error value of a date reading and
// must stay invalid rather than become a year of the 1800s.
constexpr int full_year(int year) {
  if (year < 0 || year >= 100) return year;
  const int y = 1900 + year;
  return y < kCenturyPivot ? y + 100 : y;
}

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

bool is_leap_year(int year) {
  if (year % 4 != 0) return false;
  if (year % 4000 == 0) return false;
  if (year % 100 != 0) return true;
  return year % 400 == 0;
}

int days_in_month(int month, int year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return is_leap_year(full_year(year)) ? 29 : 28;
    default:
      return 0;
  }
}

bool valid_date(int day, int month, int year) {
  year = full_year(year);
  if (day < 1 || year < 1600 || year > 3999 || month < 1 || month > 12) return false;
  return day <= days_in_month(month, year);
}

namespace {

// The day number of a valid date with a four-digit year.
std::int32_t day_number_of_valid(int day, int month, int year) {
  if (year == 1600 && month == 1) return day - 1;
  if (year == 1600 && month == 2) return day + 30;
  // Years start in March here, so the leap day is the last day of the year before.
  const int m = month > 2 ? month - 3 : month + 9;
  const int y = month > 2 ? year : year - 1;
  const std::int32_t c = y - 1600;
  return (146097 * (c / 100)) / 4 + (1461 * (c % 100)) / 4 + (153 * m + 2) / 5 + day + 59;
}

}  // namespace

std::int32_t day_number(int day, int month, int year) {
  if (!valid_date(day, month, year)) return kNoDate;
  return day_number_of_valid(day, month, full_year(year));
}

std::int16_t picture_field(std::string_view picture, std::string_view text, char letter,
                           std::int16_t error_value, std::int16_t fallback) {
  const char wanted = ascii_upper(letter);
  std::size_t at = 0;
  while (at < picture.size() && ascii_upper(picture[at]) != wanted) ++at;
  if (at == picture.size() || text.size() != picture.size()) return fallback;
  std::int32_t value = 0;
  bool any = false;
  for (; at < picture.size() && ascii_upper(picture[at]) == wanted; ++at) {
    const char c = text[at];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return error_value;
    value = value * 10 + (c - '0');
    // More digits than a 16-bit field holds do not form its number.
    if (value > INT16_MAX) return error_value;
    any = true;
  }
  return any ? static_cast<std::int16_t>(value) : error_value;
}

namespace {

// The digits of text[from, from + count) as picture_field reads them: blanks skipped, -1 for any
// other character that is not a digit or when no digit is there.
int digits_at(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  // The usual case first: digits only.
  bool digits = true;
  for (std::size_t i = from; i < from + count; ++i) {
    const auto d = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
    digits = digits && d < 10;
    value = value * 10 + static_cast<int>(d);
  }
  if (digits) return value;
  value = 0;
  bool any = false;
  for (std::size_t i = from; i < from + count; ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    any = true;
  }
  return any ? value : -1;
}

// picture is "mm-dd-yyyy", compared without a library call.
bool is_log_picture(std::string_view picture) {
  if (picture.size() != 10) return false;
  constexpr std::string_view kLog = "mm-dd-yyyy";
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::memcpy(&a, picture.data(), 8);
  std::memcpy(&b, kLog.data(), 8);
  return a == b && picture[8] == 'y' && picture[9] == 'y';
}

}  // namespace

std::int32_t date_value(std::string_view picture, std::string_view text, const Today& today) {
  // The picture of the transfer log, read for every line of a scan, has its places fixed.
  if (text.size() == 10 && is_log_picture(picture)) {
    const int month = digits_at(text, 0, 2);
    const int day = digits_at(text, 3, 2);
    const int year = digits_at(text, 6, 4);
    if (!valid_date(day, month, year)) return kNoDate;
    return day_number_of_valid(day, month, full_year(year));
  }
  picture = picture.substr(0, picture.size() < 20 ? picture.size() : 20);
  text = text.substr(0, text.size() < 20 ? text.size() : 20);
  // picture_field for the three letters in one pass over the picture (a log scan reads a date
  // for every line): each letter's first run of places holds its number.
  if (text.size() != picture.size()) return day_number(1, today.month, today.year);
  struct Reading {
    char letter;
    bool started = false;  // the letter's first run has begun
    bool ended = false;    // ... and is over; later runs do not count
    bool any = false;      // a digit was read
    bool bad = false;      // a character other than a digit or a blank, or too many digits
    std::int32_t value = 0;
  };
  std::array<Reading, 3> r{{{'M'}, {'D'}, {'Y'}}};
  for (std::size_t at = 0; at < picture.size(); ++at) {
    const char p = ascii_upper(picture[at]);
    for (Reading& f : r) {
      if (f.letter != p) {
        if (f.started) f.ended = true;
        continue;
      }
      if (f.ended) continue;
      f.started = true;
      const char c = text[at];
      if (c == ' ' || f.bad) continue;
      if (c < '0' || c > '9') {
        f.bad = true;
        continue;
      }
      f.value = f.value * 10 + (c - '0');
      if (f.value > INT16_MAX) f.bad = true;  // more digits than a 16-bit field holds
      f.any = true;
    }
  }
  const auto number = [](const Reading& f, int fallback) {
    if (!f.started) return fallback;
    return f.bad || !f.any ? -1 : static_cast<int>(f.value);
  };
  const int month = number(r[0], today.month);
  const int day = number(r[1], 1);
  const int year = number(r[2], today.year);
  return valid_date(day, month, year) ? day_number(day, month, year) : kNoDate;
}

PStr<2> two_digits(int number) {
  // The magnitude, so a negative number still gives two digits.
  const long n = std::labs(static_cast<long>(number));
  PStr<2> out;
  out.append(static_cast<char>('0' + (n / 10) % 10));
  out.append(static_cast<char>('0' + n % 10));
  return out;
}

}  // namespace support
