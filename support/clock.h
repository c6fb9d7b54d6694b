// Clock readings: the time of day from the machine's DOS clock, for what is shown and what is
// compared with the time of day; the machine's timer for waits and time-outs, so that a setting
// of the clock (daylight saving, a time server) neither ends a wait early nor draws it out. A test
// that drives a fake clock decides what both see.
#pragma once

#include <cstdint>

namespace support {

struct Context;

// Seconds since midnight, 0 to 86,399.
std::int32_t seconds_of_day(Context& s);

// Milliseconds since midnight.
std::int32_t ms_of_day(Context& s);

// Minutes since midnight, 0 to 1439.
std::int16_t minutes_of_day(Context& s);

// Milliseconds on the machine's timer: only differences between two readings mean anything.
std::int64_t elapsed_ms(Context& s);

// Returns once ms milliseconds have passed on the timer, giving up the time slice while it waits;
// midnight does not end it.
void delay_ms(Context& s, std::int32_t ms);

// The host has signalled that it hung up on the caller (SIGHUP, SIGTERM); it ends the program
// soon after, 250 ms later at the soonest.
bool hangup_signalled(Context& s);

// What may still be spent waiting for something that may come (another node letting go of a
// file) once the host has signalled: -1 before any signal (no bound), else what is left of the
// first 150 ms after it, down to 0. The rest of the host's time is the write-backs'.
std::int32_t hangup_wait_left_ms(Context& s);

}  // namespace support
