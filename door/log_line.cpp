/*
 * Splits a transfer log line at its commas into the hit record, and builds the hit-list line back
 * from that record.
 */
#include "door/log_line.h"

#include "support/fields.h"
#include "support/pad.h"

namespace door {

support::Str255 log_field(std::string_view line, int n, std::size_t width) {
  support::Str255 field = support::get_field(n, line, kLogDelimiters);
  field.truncate(width);
  return field;
}

// All eight fields are set for every line, so one that lacks the later fields does not keep those
// of the previous hit.
void fill_hit_fields(HitRecord& r, std::string_view line) {
  // Stored straight from the line: the record cuts each field to its width.
  const auto field = [line](int n) { return support::field_view(n, line, kLogDelimiters); };
  r.set(kHitFun, field(kLogFun));
  r.set(kHitName, field(kLogName));
  r.set(kHitDate, field(kLogDate));
  r.set(kHitTime, field(kLogTime));
  r.set(kHitFile, field(kLogFile));
  r.set(kHitExtraA, field(kLogExtraA));
  r.set(kHitExtraB, field(kLogExtraB));
  r.set(kHitCps, field(kLogCps));
}

bool is_upload_code(std::string_view fun) {
  // The length is tested first, since an empty or one-character code has no second character. Case
  // counts: "xd" is not a download.
  return fun.size() >= 2 && fun[1] == 'U';
}
bool is_download_code(std::string_view fun) {
  return fun.size() >= 2 && fun[1] == 'D';
}

support::PStr<80> hit_list_line(const HitRecord& r) {
  support::PStr<80> line;
  line += r.get(kHitFun);
  line += ' ';
  // Only name, file and speed are brought to a fixed width; a short code, date or time moves the
  // columns after it to the left.
  line += support::pad_right(r.get(kHitName), 25);
  line += ' ';
  line += r.get(kHitDate);
  line += ' ';
  line += r.get(kHitTime);
  line += ' ';
  line += support::pad_right(r.get(kHitFile), 12);
  line += ' ';
  line += support::pad_left(r.get(kHitCps), 5);
  return line;
}

}  // namespace door
