// The three matchers of the transfer log scan, and the capture of a matching line.
//
// Each matcher takes the current log line (at most 80 characters), ends the door when the
// session is over, and on a match adds 1 to hit_count.
#pragma once

#include <cstdint>
#include <string_view>

namespace door {

struct Door;

// The picture of the log's dates and of the configured cut-off date.
inline constexpr std::string_view kDatePicture = "mm-dd-yyyy";

// What the matchers work out once for all of a scan's lines; made by the scan for its duration.
struct ScanCache {
  explicit ScanCache(const Door& d);

  // Whether the profile's target holds wildcards: the target does not change while a scan runs.
  // scripts/bench: about 7% of the P scan's time.
  bool target_wildcards = false;
};

// File scan: the line is dated on or after the cut-off and its file field equals target_name
// (after upper-casing), or matches it as a pattern when target_name holds '?' or '*'.
bool match_file_line(Door& d, const ScanCache& cache, std::string_view line);

// User scan: the line's user field is the caller's name; in the sysop's session (user record 1)
// also "SYSOP" and the record's name with its trailing blanks. The date is not looked at.
bool match_user_line(Door& d, std::string_view line);

// Text scan: the line is dated on or after the cut-off and holds zippy_text exactly (the text
// was upper-cased when typed, the line is not).
bool match_text_line(Door& d, std::string_view line);

// The file scan's test of one line on its own, outside a scan.
bool match_file_line(Door& d, std::string_view line);

// The rules of the matchers alone, free of the session.
// The file field of a line against the target name or pattern, both upper-cased.
bool file_field_matches(std::string_view target, std::string_view field);
// The user field against the caller's record name (25 characters, blank-padded).
bool user_field_matches(std::string_view field, std::string_view record_name, bool sysop_scan);

// Fills the hit record from a matching line and captures the file statistics: an upload line
// gives uploader and upload_date, a download line last_download_date and one more download.
void capture_hit(Door& d, std::string_view line);

}  // namespace door
