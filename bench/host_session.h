// A session whose drive L: is a directory of the benchmark's choosing, read through the host's
// real file system (the rest of the host is the test rig's fake one: nothing the benchmarks
// measure waits on the clock or reads the environment).
#pragma once

#include <filesystem>
#include <string>

#include "platform/host/files.h"
#include "testing/session_rig.h"

namespace bench {

class HostSession : public rig::SessionRig {
 public:
  explicit HostSession(const std::string& directory) : SessionRig({.drives = drive_l(directory)}) {}

 private:
  // A relative directory is the process's, as the command line meant it, not the rig's drive C:.
  static host::DriveMap drive_l(const std::string& directory) {
    host::DriveMap drives;
    drives.drive['L' - 'A'] = std::filesystem::absolute(directory).string();
    return drives;
  }
};

}  // namespace bench
