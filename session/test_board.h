// A session for the session layer's tests: a fake host whose drive C: can hold a sample board, a
// scripted local keyboard with a record of the local screen, and a line on COM1; the test runs
// the start-up itself. faults: the files go through a fault-injecting wrapper; with_printer: a
// printer on LPT1.
#pragma once

#include "testing/session_rig.h"
#include "tools/boardgen/sample_board.h"

namespace rig {

class BoardSession : public SessionRig {
 public:
  explicit BoardSession(bool faults = false, bool with_printer = false)
      : SessionRig({.line_on_com1 = true, .faulty_files = faults, .printer = with_printer}) {}

  static boardgen::SampleBoardOptions options() { return sample_board_options(); }
};

}  // namespace rig
