// Clock readings of the time of day and the delay built on them. Every reading comes from the
// machine's DOS clock, so a test that drives a fake clock decides what they see.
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

// Returns once ms milliseconds have passed, giving up the time slice while it waits; a wait that
// crosses midnight ends there.
void delay_ms(Context& s, std::int32_t ms);

}  // namespace support
