// The transfer log scan behind every command that shows transfer information.
#pragma once

#include <string_view>

namespace session {
struct TextFile;
}

namespace door {

struct Door;

// Reads the transfer log from its head: passes over skip_lines + 1 head lines (counting them at
// the top-left of the local screen), then tests each further line with the matcher of
// scan_mode, keeping the last match in the hit record and writing a hit-list line for each,
// while a row of dots bounces on the caller's line. Ends at the end of the log, when a key is
// waiting (left for the next input) or when the session is over, and then writes the last-hit
// file; ESC read during the scan ends it at once without that. A log that cannot be opened
// shows "Unable to open" and ends the door.
void scan_transfer_log(Door& d);

// Opens the transfer log, assigned to log, for reading; when it cannot be opened, or names a
// device or pipe (refused before any open: reading one may wait for ever), the door ends through
// end_without_transfer_log.
void open_transfer_log(Door& d, session::TextFile& log);

// The transfer log could not be opened (DOS error): "Unable to open" and its name to the caller,
// the same in the caller log and on standard error with what the log is on the host (or reason,
// when given), then the door ends as after the caller's exit.
[[noreturn]] void end_without_transfer_log(Door& d, int error, std::string_view reason = {});

}  // namespace door
