// The caller's USERS record, the download allowance and the input filter.

#include "session/user_record.h"

#include <span>

#include "session/file_access.h"
#include "session/session.h"
#include "support/dates.h"
#include "support/heap_text.h"
#include "support/mbf.h"
#include "support/trim.h"

namespace session {

namespace {

// The caller's record counted from 0 (a user number of 0 gives 65535, beyond any USERS file).
std::uint16_t record_index(const Session& s) {
  return static_cast<std::uint16_t>(s.sys.user_number() - 1);
}

}  // namespace

std::int16_t security_level_for(const UserRecord& user, bool check_expiry, std::string_view today) {
  std::string_view expiry = user.expiry_date();
  // Both texts are YYMMDD, so text order is date order within a century. The comparison is strict:
  // a caller whose expiry date is today keeps the normal level.
  if (check_expiry && expiry[0] != '0' && expiry < today) return user.expired_security();
  return user.security();
}

std::uint16_t conference_for(const UserRecord& user) {
  std::uint8_t last = user.last_conference();
  return last != 0 && last != 255 ? last : user.conference_word();
}

void read_user_record(Session& s) {
  std::array<std::uint8_t, UserRecord::kSize> bytes{};
  read_record(s, support::heap_view(s.config.users_path), record_index(s), bytes.data(),
              static_cast<std::uint16_t>(bytes.size()));
  // The session's record is replaced after read_record has returned, so a read that ends the
  // session leaves the former bytes in place.
  s.user.bytes = bytes;

  support::PStr<6> today(support::year_digits(s));
  today += support::month_digits(s);
  today += support::day_digits(s);
  s.state.security_level = security_level_for(s.user, s.config.check_expiry, today.view());
  s.state.conference_number = conference_for(s.user);
  s.state.user_name = support::trailing_trimmed(s.sys.full_name());
}

bool write_user_record(Session& s) {
  // This is reset before the write and stays 0 even when the write reports false.
  s.state.conference_number = 0;
  return write_record(s, support::heap_view(s.config.users_path), record_index(s),
                      s.user.bytes.data(), static_cast<std::uint16_t>(s.user.bytes.size()));
}

std::uint16_t kbytes_left(Session& s) {
  UserRecord::Mbf daily = s.user.daily_download_bytes();
  std::int64_t used = support::mbf_double_long(support::MbfDouble(daily));
  std::uint16_t allowed_k = s.sys.kbytes_allowed();
  // 32767 stands for no limit: today's downloads are ignored, and the result is 32767 plus the
  // bonus.
  if (allowed_k == 32767) used = 0;
  // The allowance is taken as signed, so 40000 becomes -25536 and ends up as 0 left unless the
  // bonus outweighs it. The sum is formed in 64 bits, so the multiplication cannot overflow.
  std::int64_t allowed =
      (std::int64_t{static_cast<std::int16_t>(allowed_k)} + s.user.bonus_kbytes()) * 1024;
  // Division drops a started kilobyte: 100 K less 1023 bytes leaves 99.
  std::int64_t left = (allowed - used) / 1024;
  if (left < 0) return 0;
  if (left >= 65535) return 65535;
  return static_cast<std::uint16_t>(left);
}

// Backspace, tab, carriage return and escape (8, 9, 13, 27) lie in the gaps between the refused
// ranges and pass.
bool input_char_allowed(unsigned char c) {
  if (c <= 7) return false;
  if (c >= 10 && c <= 12) return false;
  if (c >= 14 && c <= 26) return false;
  if (c == 30) return false;
  if (c >= 128 && c <= 168) return false;
  if (c >= 224 && c <= 246) return false;
  if (c >= 251) return false;
  return true;
}

char filter_input_char(Session& s, char c) {
  if (s.config.allow_all_input) return c;
  return input_char_allowed(static_cast<unsigned char>(c)) ? c : '\0';
}

}  // namespace session
