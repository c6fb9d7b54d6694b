#include "door/matchers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/macros.h"
#include "door/door.h"
#include "door/log_line.h"
#include "door/wildcard.h"
#include "session/session.h"
#include "session/session_end.h"
#include "support/case.h"
#include "support/dates.h"
#include "support/fields.h"

namespace door {
namespace {

// Names are compared as upper_copy has them: their first 80 characters, upper-cased.
constexpr std::size_t kNameRoom = 80;

void end_when_over(session::Session& s) {
  if (s.state.session_over) session::door_exit(s);
}

bool same_upper_chars(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (support::upper_char(a[i]) != support::upper_char(b[i])) return false;
  }
  return true;
}

// upper_copy(a) == upper_copy(b), without the copies. Upper-casing keeps the length, so most
// names differ in it already (the test stays inline for that), most others in their first
// character.
[[gnu::always_inline]] inline bool same_upper(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), kNameRoom);
  return n == std::min(b.size(), kNameRoom) && same_upper_chars(a.data(), b.data(), n);
}

// Where the blanks that end text begin. A record name is mostly blanks at its end: they are
// passed over eight at a time (scripts/bench: about 9% of the Y scan's time).
std::size_t end_of_non_blanks(std::string_view text) {
  std::size_t end = text.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020;
    for (; end >= 8; end -= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + end - 8, 8);
      // Without its blanks the word's highest byte left is the last character that is not one.
      const std::uint64_t others = word ^ kBlanks;
      if (others != 0) return end - static_cast<std::size_t>(std::countl_zero(others)) / 8;
    }
  }
  while (end != 0 && text[end - 1] == ' ') --end;
  return end;
}

// support::trim_spaces without the copy.
std::string_view blank_trimmed(std::string_view text) {
  const std::size_t end = end_of_non_blanks(text);
  std::size_t start = 0;
  while (start != end && text[start] == ' ') ++start;
  return text.substr(start, end - start);
}

// The hit record's date becomes the line's date: every line a file or text scan reads sets it.
void take_date(Door& d, std::string_view date_field) {
  d.hit.set(kHitDate, date_field);
}

// Whether the hit record's date is not before the cut-off. Reading a date changes nothing else,
// so the matchers read it only for lines that match otherwise. Unreadable dates give -1: an
// unreadable cut-off lets every line pass, a readable one stops lines whose own date cannot be
// read.
bool dated_after_cutoff(Door& d) {
  // No configured cut-off is no cut-off (read as a date, the empty text would be the first day
  // of the current month and hide the whole history).
  if (d.config.cutoff_date.empty()) return true;
  return support::date_value(d.session, kDatePicture, d.hit.get(kHitDate)) >=
         support::date_value(d.session, kDatePicture, d.config.cutoff_date);
}

bool counted(Door& d, bool match) {
  if (match) ++d.state.hit_count;
  return match;
}

bool file_field_matches(std::string_view target, bool wildcards, std::string_view field) {
  return wildcards ? wildcard_match(target, field) : same_upper(field, target);
}

}  // namespace

ScanCache::ScanCache(const Door& d)
    : target_wildcards(support::has_wildcards(d.state.target_name)) {}

bool file_field_matches(std::string_view target, std::string_view field) {
  return file_field_matches(target, support::has_wildcards(target), field);
}

bool user_field_matches(std::string_view field, std::string_view record_name, bool sysop_scan) {
  if (same_upper(field, blank_trimmed(record_name))) return true;
  return sysop_scan && (same_upper(field, "SYSOP") || same_upper(field, record_name));
}

bool match_file_line(Door& d, const ScanCache& cache, std::string_view line) {
  end_when_over(d.session);
  // The name is field 5 of the upper-cased line (its first 80 characters). Upper-casing leaves
  // every comma where it is and makes none, so that is field 5 of the line, upper-cased; the
  // comparison upper-cases it itself (and leaves blanks and dots as they are). The date is field
  // 3 of the whole line: of a line the scan reads (80 characters at most), the two are found
  // together, which is cheaper than splitting the five.
  const std::string_view head = line.substr(0, std::min<std::size_t>(line.size(), 80));
  const support::FieldPair fields =
      head.size() == line.size()
          ? support::field_view_pair(kLogDate, kLogFile, line, kLogDelimiters)
          : support::FieldPair{support::field_view(kLogDate, line, kLogDelimiters),
                               support::field_view(kLogFile, head, kLogDelimiters)};
  take_date(d, fields.first);
  return counted(d,
                 file_field_matches(d.state.target_name, cache.target_wildcards, fields.second) &&
                     dated_after_cutoff(d));
}

bool match_user_line(Door& d, std::string_view line) {
  session::Session& s = d.session;
  end_when_over(s);
  if (s.sys.user_number() == 1) d.state.sysop_scan = true;
  const std::string_view field =
      support::field_view(kLogName, line, kLogDelimiters).substr(0, support::Str255::kMax);
  return counted(d, user_field_matches(field, s.user.name(), d.state.sysop_scan));
}

bool match_text_line(Door& d, std::string_view line) {
  end_when_over(d.session);
  take_date(d, support::field_view(kLogDate, line, kLogDelimiters));
  return counted(d, support::find_text(d.state.zippy_text, line) > 0 && dated_after_cutoff(d));
}

bool match_file_line(Door& d, std::string_view line) {
  const ScanCache cache(d);
  return match_file_line(d, cache, line);
}

void capture_hit(Door& d, std::string_view line) {
  end_when_over(d.session);
  fill_hit_fields(d.hit, line);
  const std::string_view fun = d.hit.get(kHitFun);
  // The statistics are shown inside the door's own texts, so they are kept in the form that
  // shows them exactly as the log has them.
  if (is_upload_code(fun)) {
    d.state.uploader = console::literal_text(d.hit.get(kHitName));
    d.state.upload_date = console::literal_text(d.hit.get(kHitDate));
  }
  if (is_download_code(fun)) {
    d.state.last_download_date = console::literal_text(d.hit.get(kHitDate));
    d.hit.count_download();
  }
}

}  // namespace door
