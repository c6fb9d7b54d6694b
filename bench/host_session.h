// A session on the real host whose drive L: is a directory of the benchmark's choosing.
#pragma once

#include <memory>
#include <string>

#include "platform/host/clock_real.h"
#include "platform/host/environment.h"
#include "platform/host/files.h"
#include "platform/pc/machine.h"
#include "session/session.h"
#include "session/services.h"

namespace bench {

struct HostSession {
  host::RealClock clock;
  host::ProcessEnvironment environment;
  std::unique_ptr<host::PosixFileSystem> files;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<session::Session> s;
  std::unique_ptr<session::Services> services;

  explicit HostSession(const std::string& directory) {
    host::DriveMap drives;
    drives.drive['L' - 'A'] = directory;
    files = std::make_unique<host::PosixFileSystem>(drives);
    pc::HostParts parts;
    parts.clock = &clock;
    parts.files = files.get();
    parts.environment = &environment;
    machine = std::make_unique<pc::Machine>(parts);
    services.reset();  // it is installed in the session it replaces
    s = std::make_unique<session::Session>(*machine);
    services = std::make_unique<session::Services>(*s);
  }
};

}  // namespace bench
