// The end of the door: the write-backs PCBoard relies on, and PCBoard's logoff work when the
// caller is gone.
#pragma once

#include <cstdint>

namespace session {

struct Session;

// Ends the door with exit code 0 (throws ProgramEnd). After a lost caller: logoff processing,
// hang-up and the off-hook command; then the USERS record and PCBOARD.SYS go back, the port and
// the capture file close. The caller log gets the end's lines once both records are back. Runs at
// most once: a call while it runs (a failure inside it) does not start it again.
[[noreturn]] void door_exit(Session& s);

// The caller's USERS record brought up to date, the logoff display file, the logoff log lines,
// a due event run, the end-after-caller flag.
void logoff_processing(Session& s);

// "Minutes Used" shown and logged, then the logoff line and a line of asterisks.
void write_logoff_record(Session& s, std::int16_t minutes);

}  // namespace session
