// A machine and session for one fuzz input, standing on one fake host kept for the whole run:
// a fresh temporary drive C: per input would cost more than most inputs take to run. Everything
// an input can change (screen, keyboard, line, machine, session, clock) is new for each input;
// the files a target reads are written again by the target before each run.
#pragma once

#include <cstdlib>

#include "testing/fake_host.h"
#include "testing/session_rig.h"

namespace fuzz {

// The one fake host of a fuzzing process (its directory goes when the process ends normally).
inline rig::FakeHost& shared_host() {
  static rig::FakeHost host;
  return host;
}

// COM1 is always wired to the line: the start-up finds the port the sample board names.
class Rig : public rig::SessionRig {
 public:
  explicit Rig(rig::SessionOptions o = {}) : SessionRig(on_shared_host(o)) {}

  // The session tests' sample board in C:\PCB, written once for the whole run.
  void sample_board() {
    static const bool written = board().ok;
    if (!written) std::abort();
  }

 private:
  static rig::SessionOptions on_shared_host(rig::SessionOptions o) {
    o.host = &shared_host();
    o.line_on_com1 = true;
    return o;
  }
};

}  // namespace fuzz
