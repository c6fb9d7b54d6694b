// The state of the PCBOARD.DAT line-file reader: one line file is open at a time.
#pragma once

#include "support/pstr.h"
#include "session/text_file.h"

namespace session {

struct DatFileState {
  static constexpr std::size_t kBufferSize = 8704;

  bool open = false;
  support::PStr<50> path;
  int line_number = 0;         // the next line to be read, counted from 1
  support::PStr<255> scratch;  // the last line passed over by dat_skip
  session::TextFile file;      // read with its own 8704-byte buffer
};

}  // namespace session
