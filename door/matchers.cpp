#include "door/matchers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/macros.h"
#include "door/log_line.h"
#include "door/wildcard.h"
#include "session/session.h"
#include "session/session_end.h"
#include "support/case.h"
#include "support/dates.h"
#include "support/fields.h"
#include "support/trim.h"

namespace door {
namespace {

void end_when_over(session::Session& s) {
  if (s.state.session_over) session::door_exit(s);
}

// date_value of date (read through the log's picture), read again only when the text or the
// defaults differ from those remembered.
std::int32_t remembered_day(session::Session& s, RememberedDay& memo, std::string_view date) {
  const support::Today& today = s.support.today;
  // Dates are "mm-dd-yyyy": ten characters are compared at once.
  constexpr std::size_t kDateWidth = 10;
  const bool same_text = date.size() == kDateWidth && memo.text.size() == kDateWidth
                             ? std::memcmp(date.data(), memo.text.data(), kDateWidth) == 0
                             : memo.text == date;
  if (!memo.known || !same_text || memo.today.year != today.year ||
      memo.today.month != today.month) {
    memo.text = date;
    memo.today = today;
    memo.day = support::date_value(s, kDatePicture, date);
    memo.known = true;
  }
  return memo.day;
}

bool target_has_wildcards(const session::Session& s) {
  const DoorState& d = s.door;
  return d.wildcards_known ? d.target_wildcards : support::has_wildcards(d.target_name);
}

// The hit record's date becomes the line's date; true when it is not before the cut-off.
// Unreadable dates give -1: an unreadable cut-off lets every line pass, a readable one stops
// lines whose own date cannot be read.
bool dated_after_cutoff(session::Session& s, std::string_view date_field) {
  s.hit.set(kHitDate, date_field.substr(0, kHitDate.width));
  // No configured cut-off is no cut-off (read as a date, the empty text would be the first day
  // of the current month and hide the whole history).
  if (s.door_config.cutoff_date.empty()) return true;
  return remembered_day(s, s.door.line_date, s.hit.get(kHitDate)) >=
         remembered_day(s, s.door.cutoff, s.door_config.cutoff_date);
}

bool counted(session::Session& s, bool match) {
  if (match) ++s.door.hit_count;
  return match;
}

bool file_field_matches(std::string_view target, bool wildcards, std::string_view field) {
  if (wildcards) return wildcard_match(target, field);
  // Upper-casing keeps the length (of the first 80 characters): most names differ in it.
  if (std::min<std::size_t>(field.size(), 80) != std::min<std::size_t>(target.size(), 80)) {
    return false;
  }
  return support::upper_copy(field) == support::upper_copy(target);
}

}  // namespace

bool file_field_matches(std::string_view target, std::string_view field) {
  return file_field_matches(target, support::has_wildcards(target), field);
}

bool user_field_matches(std::string_view field, std::string_view record_name, bool sysop_scan) {
  const support::Str255 trimmed = support::trim_spaces(record_name);
  const std::size_t length = std::min<std::size_t>(field.size(), 80);
  // Upper-casing keeps the length (of the first 80 characters): most names differ in it.
  if (!sysop_scan && length != std::min<std::size_t>(trimmed.size(), 80)) return false;
  const support::PStr<80> name = support::upper_copy(field);
  if (name == support::upper_copy(trimmed)) return true;
  return sysop_scan && (name == "SYSOP" || name == support::upper_copy(record_name));
}

bool match_file_line(session::Session& s, std::string_view line) {
  end_when_over(s);
  std::array<std::string_view, kLogFile> fields;
  const std::size_t count = support::split_fields(line, kLogDelimiters[0], fields);
  if (!dated_after_cutoff(s, count >= kLogDate ? fields[kLogDate - 1] : std::string_view())) {
    return false;
  }
  // The name is field 5 of the upper-cased line (its first 80 characters). Upper-casing leaves
  // every comma where it is and makes none, so that is field 5 of the line, upper-cased; the
  // comparison upper-cases it itself (and leaves blanks and dots as they are).
  const std::string_view field =
      line.size() <= 80 ? (count >= kLogFile ? fields[kLogFile - 1] : std::string_view())
                        : support::field_view(kLogFile, line.substr(0, 80), kLogDelimiters);
  return counted(s, file_field_matches(s.door.target_name, target_has_wildcards(s), field));
}

bool match_user_line(session::Session& s, std::string_view line) {
  end_when_over(s);
  if (s.sys.user_number() == 1) s.door.sysop_scan = true;
  const std::string_view field =
      support::field_view(kLogName, line, kLogDelimiters).substr(0, support::Str255::kMax);
  return counted(s, user_field_matches(field, s.user.name(), s.door.sysop_scan));
}

bool match_text_line(session::Session& s, std::string_view line) {
  end_when_over(s);
  if (!dated_after_cutoff(s, support::field_view(kLogDate, line, kLogDelimiters))) return false;
  return counted(s, support::find_text(s.door.zippy_text, line) > 0);
}

void capture_hit(session::Session& s, std::string_view line) {
  end_when_over(s);
  fill_hit_fields(s.hit, line);
  const std::string_view fun = s.hit.get(kHitFun);
  // The statistics are shown inside the door's own texts, so they are kept in the form that
  // shows them exactly as the log has them.
  if (is_upload_code(fun)) {
    s.door.uploader = console::literal_text(s.hit.get(kHitName));
    s.door.upload_date = console::literal_text(s.hit.get(kHitDate));
  }
  if (is_download_code(fun)) {
    s.door.last_download_date = console::literal_text(s.hit.get(kHitDate));
    s.hit.set_download_count(static_cast<std::uint16_t>(s.hit.download_count() + 1));
  }
}

}  // namespace door
