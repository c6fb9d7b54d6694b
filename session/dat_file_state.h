// The state of the PCBOARD.DAT line-file reader: one line file is open at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/pstr.h"

namespace session {

struct DatFileState {
  static constexpr std::size_t kBufferSize = 8704;

  bool open = false;
  int handle = -1;
  support::PStr<50> path;
  int line_number = 0;         // the next line to be read, counted from 1
  support::PStr<255> scratch;  // the last line passed over by dat_skip
  std::vector<char> buffer;    // given at open, released at close
  std::size_t position = 0;    // next byte to take from the buffer
  std::size_t end = 0;         // valid bytes in the buffer
  bool at_end = false;         // the data is exhausted or a Ctrl-Z was read
};

}  // namespace session
