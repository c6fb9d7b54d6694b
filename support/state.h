// The support library's part of the session: the multitasker found and the date of start-up.
#pragma once

#include <cstdint>

namespace support {

// Who takes the processor when a wait loop gives up its time slice. Detection runs on the first
// call; on this platform the machine's own time-slice service is what it finds.
enum class MultitaskerKind : std::uint8_t { undetected, desqview, double_dos, none, machine };

// The year and month at start-up (read_today); the defaults of date readings for the whole run.
struct Today {
  std::int16_t year = 1980;
  std::int8_t month = 1;
};

struct SupportState {
  MultitaskerKind multitasker_kind = MultitaskerKind::undetected;
  Today today;
};

}  // namespace support
