// The transfer log line as the door reads it, and the hit-list line it writes for a match.
//
// A log line is split at commas; runs of commas count as one separator, so empty fields do not
// exist and do not shift the numbering of the fields after them. Blanks belong to the field.
#pragma once

#include <cstddef>
#include <string_view>

#include "door/state.h"
#include "support/pstr.h"

namespace door {

inline constexpr std::string_view kLogDelimiters = ",";

// Field numbers of a log line.
inline constexpr int kLogFun = 1;
inline constexpr int kLogName = 2;
inline constexpr int kLogDate = 3;
inline constexpr int kLogTime = 4;
inline constexpr int kLogFile = 5;
inline constexpr int kLogExtraA = 6;
inline constexpr int kLogExtraB = 7;
inline constexpr int kLogCps = 8;

// Field n of a log line, cut to width characters (its first ones).
support::Str255 log_field(std::string_view line, int n, std::size_t width);

// Stores the eight fields of a log line in the record, each cut to its width. The download
// count is left as it is.
void fill_hit_fields(HitRecord& r, std::string_view line);

// The transfer code marks an upload ('U') or a download ('D') by its second character.
bool is_upload_code(std::string_view fun);
bool is_download_code(std::string_view fun);

// The hit-list line of a record: fun, name padded or cut to 25, date, time, file padded or cut
// to 12, cps right-justified to 5, one blank between each. 65 characters with full fields.
support::PStr<80> hit_list_line(const HitRecord& r);

}  // namespace door
