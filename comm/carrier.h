// Carrier supervision and hang-up: the rules that end a session when the caller's line drops or
// the caller stops typing, and the steps that hang up the line or take the modem off hook at the
// end. Ending the session always means setting SessionState::session_over.
#pragma once

#include <cstdint>

#include "support/pstr.h"

namespace session {
struct Session;
}

namespace comm {

// Returns at once when the carrier is present, in local mode, when the driver cannot watch the
// line (line_unwatched), or when it is already running; otherwise session_over is set on return. An
// unexpected loss waits one second (not after the host's hang-up signal) and, when the carrier is
// still gone and the session mode is '-' or 'N', shows and logs "Carrier Lost ...".
void check_carrier(session::Session& s);

// "Keyboard Time Expired!" shown and logged; session_over set.
void idle_timeout_expired(session::Session& s);

// The keyboard time-out of one get_key wait. get_key starts it before its loop and applies one
// turn in every pass that brought no key: the turn gives up the time slice while the second of
// the count stays the same, refreshes the status line and rings the last-90-seconds bells as the
// seconds pass, and answers true when the time-out expired (session_over is then set; get_key
// returns carrier_lost_code). The count runs on the machine's timer, so midnight or a setting of
// the clock neither ends it nor starts it again.
struct IdleTimeout {
  std::int32_t limit = 0;     // seconds; 0 or less: none
  std::int64_t start_ms = 0;  // support::elapsed_ms when the count began
  std::int32_t last_elapsed = 0;
};
IdleTimeout start_idle_timeout(session::Session& s);
bool idle_timeout_turn(session::Session& s, IdleTimeout& t);

// The keyboard time-out in seconds as the board sets it (60 x minutes kept to 16 bits, signed);
// 0 or less means none.
std::int32_t idle_limit_seconds(session::Session& s);

// Hangs up: queued output goes out, then DTR is lowered for 500 ms (messages on the local screen
// only). The hold before it is 5 s when PCBOARD.SYS shows differing connect and port speeds.
// After the host's hang-up signal neither waits.
void drop_carrier(session::Session& s);

// One modem response: a line of at least two printable characters ended by a line feed, or "?"
// when none came within five seconds. Echoed on the local screen.
support::Str255 read_modem_line(session::Session& s);

// Sends the board's off-hook command until the modem answers "OK", at most six attempts; a
// time-out ends it at once. Nothing without a port or in local mode.
void take_offhook(session::Session& s);

}  // namespace comm
