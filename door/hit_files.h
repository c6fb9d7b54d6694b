// The two temporary files of a scan, in the current directory: the hit list $$TEMP$$.010 (one
// CR LF line per match, flushed as written, read back by the result screens) and the last-hit
// file $$TEMP$$.020 (the hit record as record 1 of 72-byte records).
#pragma once

#include <cstddef>
#include <string_view>

namespace session {
struct Session;
}

namespace door {

struct Door;

inline constexpr std::string_view kHitListName = "$$TEMP$$.010";
inline constexpr std::string_view kLastHitName = "$$TEMP$$.020";
inline constexpr std::size_t kHitListBuffer = 16384;

// Creates the hit list empty and opens it for appending with its own 16,384-byte buffer;
// hit_list_open tells whether the append open succeeded. A hit list that cannot be created
// ends the door through the run-time error reporter.
void open_hit_list(Door& d);

// Appends the hit-list line of the hit record (when the hit list is open) and flushes it to the
// disk; results_written := true.
void write_hit_line(Door& d);

// Creates the last-hit file and writes the hit record at byte 72 (record 1); bytes 0 to 71 stay
// unwritten. results_written := true.
void save_last_hit(Door& d);

// Closes the hit list writer when it is open.
void close_hit_list(Door& d);

// Ends the door through the run-time error reporter for a failed file operation of the door's
// own files: the DOS error code, the file, and what was being done to it ("opening"); reason,
// when given, tells the sysop why.
[[noreturn]] void door_file_failure(session::Session& s, int dos_error, std::string_view name,
                                    std::string_view doing, std::string_view reason = {});

// Ends the door through the run-time error reporter, as a disk write error, for a write to one
// of the door's own files that did not get all its bytes onto the disk.
[[noreturn]] void door_write_failure(session::Session& s, std::string_view name);

}  // namespace door
