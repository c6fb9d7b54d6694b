// The caller's session as one object: every state record of the layers below the door, and the
// machine it runs on. Operations are free functions taking Session&; nothing is global, so a test
// builds a Session on a machine with fake host parts and runs any operation.
#pragma once

#include "comm/state.h"
#include "console/state.h"
#include "platform/pc/machine.h"
#include "session/file_access_state.h"
#include "session/state.h"
#include "support/state.h"

namespace session {

struct Session {
  explicit Session(pc::Machine& m) : machine(m) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  pc::Machine& machine;

  // Door session (session/): the session-wide record, PCBoard's files, file access state.
  SessionState state;
  PcboardSys sys;
  UserRecord user;
  BbsConfig config;
  FileAccessState files;

  // Console (console/): output state, colour, macros, paging, display.
  console::ConsoleState console;

  // Communications and local console (comm/).
  comm::CommState comm;
  comm::LocalConsoleState local;

  // The support library (support/): the multitasker found, the date of start-up.
  support::SupportState support;
};

}  // namespace session
