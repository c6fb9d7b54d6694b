// A session for the console's tests: a session under way with a scripted local keyboard and a
// record of the local screen; remote puts the caller on COM1 through the interrupt-driven driver.
#pragma once

#include "testing/session_rig.h"

namespace rig {

class TestSession : public SessionRig {
 public:
  explicit TestSession(bool remote = false)
      : SessionRig({.remote = remote, .start = Start::session}) {}
};

}  // namespace rig
