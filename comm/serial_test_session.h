// A session for the serial driver's and carrier supervision's tests: the caller (or the modem)
// on COM1 at 19200 bps, played by the test on line, with the driver not opened yet; a record of
// the local screen.
#pragma once

#include "testing/session_rig.h"

namespace rig {

class LineSession : public SessionRig {
 public:
  explicit LineSession(Backend backend = Backend::interrupt)
      : SessionRig({.remote = true, .backend = backend, .start = Start::line}) {}
};

}  // namespace rig
