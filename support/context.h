// What the support routines work on: the machine, support's own state, and where the lines they
// report go. The session's record is built on it, so a routine here is called with the session
// without knowing it.
#pragma once

#include <string_view>

#include "platform/pc/machine.h"
#include "support/state.h"

namespace support {

// Where report lines of the lower layers go. The session installs its own at start-up; until
// then (and in a program without a session) the lines are dropped.
class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // A diagnostic line (a DOS error, the heap message): the capture file while it is open,
  // otherwise the local screen.
  virtual void diagnostic(std::string_view text) = 0;
  // A message for the local screen only.
  virtual void local_message(std::string_view text) = 0;
  // Somebody may be reading the local screen: there is a sysop's console.
  virtual bool local_reader() = 0;
};

struct Context {
  explicit Context(pc::Machine& m) : machine(m) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  pc::Machine& machine;
  SupportState support;
  Diagnostics* diagnostics = nullptr;
};

inline void write_diagnostic(Context& c, std::string_view text) {
  if (c.diagnostics != nullptr) c.diagnostics->diagnostic(text);
}

inline void write_local_message(Context& c, std::string_view text) {
  if (c.diagnostics != nullptr) c.diagnostics->local_message(text);
}

inline bool local_reader(Context& c) {
  return c.diagnostics != nullptr && c.diagnostics->local_reader();
}

}  // namespace support
