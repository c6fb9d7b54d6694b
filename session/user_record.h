// The caller's record of PCBoard's USERS file: read at start-up, written back whole at the end;
// the security level and conference derived from it; the download allowance; the input filter.
#pragma once

#include <cstdint>
#include <string_view>

namespace session {

struct Session;
struct UserRecord;

// Reads record user_number of users_path and derives security_level (with the expiry rule),
// conference_number and user_name.
void read_user_record(Session& s);

// conference_number := 0, then the 400 bytes go back to the same record. False when another node
// held the record past the host's hang-up signal and it was not written (see write_record).
bool write_user_record(Session& s);

// The caller's security level: expired_security once an expiry date (not starting with '0')
// lies before today (YYMMDD, compared as texts) and expiry is checked, otherwise security.
std::int16_t security_level_for(const UserRecord& user, bool check_expiry, std::string_view today);

// last_conference unless it is 0 or 255, otherwise conference_word.
std::uint16_t conference_for(const UserRecord& user);

// The download kilobytes left today, 0 to 65535.
std::uint16_t kbytes_left(Session& s);

// The typed character, or 0 when the input filter drops it (allow_all_input switches it off).
char filter_input_char(Session& s, char c);
// The filter's rule alone: true when the character always passes.
bool input_char_allowed(unsigned char c);

}  // namespace session
