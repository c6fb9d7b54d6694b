// Time supervision: the minutes used and left of the call, the end of the session when no time
// is left, the warnings of the last minutes, the scheduled event, the time line of the More
// prompt. Minutes are minutes after midnight on the wall clock; a call may run past midnight once.
#pragma once

#include <cstdint>

namespace session {

struct Session;

enum class EventQuery { limit, due };

// The wall clock as minutes after midnight.
int minutes_now(Session& s);

// Minutes since log-on.
std::int16_t minutes_used(Session& s);

// Minutes left; also stored into the PCBOARD.SYS minutes-left field. Computed in 32 bits and
// clamped to the 16-bit range.
std::int16_t minutes_left(Session& s);

// Minutes until the callers must be off for the event; 9999 without an event.
std::int16_t minutes_until_event(Session& s);

// Shortens the allowance when the event is nearer (the message once); limit: the event bounds
// the caller's time; due: the event time has come.
bool event_time_check(Session& s, EventQuery query);

// Ends the session ("Time Limit Exceeded!") when no time is left in modes '-' and 'N'.
void check_time_limit(Session& s);

// Gives seconds back to the caller as credit minutes; never past the event.
void add_credit_time(Session& s, std::int32_t seconds);

// Warns the caller once for each minute value from 4 down to 0 (mode '-').
void auto_disconnect_warning(Session& s);

// "(NN left) " for the More prompt.
void show_time_left(Session& s);

}  // namespace session
