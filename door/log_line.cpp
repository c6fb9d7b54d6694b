#include "door/log_line.h"

#include "support/fields.h"
#include "support/pad.h"

namespace door {

support::Str255 log_field(std::string_view line, int n, std::size_t width) {
  support::Str255 field = support::get_field(n, line, kLogDelimiters);
  field.truncate(width);
  return field;
}

void fill_hit_fields(HitRecord& r, std::string_view line) {
  r.set(kHitFun, log_field(line, kLogFun, kHitFun.width));
  r.set(kHitName, log_field(line, kLogName, kHitName.width));
  r.set(kHitDate, log_field(line, kLogDate, kHitDate.width));
  r.set(kHitTime, log_field(line, kLogTime, kHitTime.width));
  r.set(kHitFile, log_field(line, kLogFile, kHitFile.width));
  r.set(kHitExtraA, log_field(line, kLogExtraA, kHitExtraA.width));
  r.set(kHitExtraB, log_field(line, kLogExtraB, kHitExtraB.width));
  r.set(kHitCps, log_field(line, kLogCps, kHitCps.width));
}

bool is_upload_code(std::string_view fun) {
  return fun.size() >= 2 && fun[1] == 'U';
}
bool is_download_code(std::string_view fun) {
  return fun.size() >= 2 && fun[1] == 'D';
}

support::PStr<80> hit_list_line(const HitRecord& r) {
  support::PStr<80> line;
  line += r.get(kHitFun);
  line += ' ';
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
