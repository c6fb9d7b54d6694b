// The caller's session as one object: every state record of the layers below the door, and the
// machine it runs on. Operations are free functions taking Session&; nothing is global, so a test
// builds a Session on a machine with fake host parts and runs any operation.
#pragma once

#include "comm/state.h"
#include "console/state.h"
#include "session/file_access_state.h"
#include "session/state.h"
#include "support/context.h"

namespace session {

// The machine, support's state and the diagnostics sink come from support::Context, which is
// all the support routines are given.
struct Session : support::Context {
  explicit Session(pc::Machine& m) : support::Context(m) {}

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
};

}  // namespace session
