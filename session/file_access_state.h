// The file access layer's state: retry count, last DOS call, last file name, handle name table.
#pragma once

#include <array>
#include <cstdint>

#include "support/pstr.h"

namespace session {

struct FileAccessState {
  // Attempts an open or a read makes; taken from RETRY_COUNT at start-up.
  std::int16_t retry_count = 5;

  // The last DOS call: its error code (0 after success), its 16-bit result (a handle, a byte
  // count, or -1 after a reported failure) and its 32-bit result (the position after a seek).
  std::uint16_t last_error = 0;
  std::int16_t last_result = 0;
  std::int32_t last_position = 0;

  // The name given to the last open, create, delete or existence test; messages quote it.
  support::PStr<64> last_name;

  // The names handles 2 to 10 were opened or created with; kept until the number is reused.
  static constexpr int kFirstNamedHandle = 2;
  static constexpr int kLastNamedHandle = 10;
  std::array<support::PStr<64>, kLastNamedHandle - kFirstNamedHandle + 1> handle_names{};

  // The last write wrote fewer bytes than asked.
  bool short_write = false;
};

}  // namespace session
