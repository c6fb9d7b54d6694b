// Everything a test machine stands on: a fake clock, a fake environment and a fresh temporary
// directory mapped as drive C: (removed again, with all it holds, when the FakeHost goes), seen
// through the real file system. The current drive is C:, at its root.
//
//   rig::FakeHost host;
//   pc::Machine m(host.parts());
//   session::Session s(m);
//
// The serial ports, console and printers of parts() are null; a test sets the ones it needs.
// Standard error goes to standard_error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/error_stream.h"
#include "platform/host/files.h"
#include "platform/pc/machine.h"
#include "testing/fake_clock.h"
#include "testing/fake_environment.h"

namespace rig {

// Standard error kept for the test to read.
class CapturedErrorStream final : public host::ErrorStream {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

class FakeHost {
 public:
  // drives: further drives mapped to host directories (C: is always the temporary directory).
  explicit FakeHost(host::DriveMap drives = {});
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  FakeClock clock;
  FakeEnvironment environment;
  CapturedErrorStream standard_error;

  // The host directory behind drive C:.
  const std::string& root() const { return root_; }
  // The host path of a name below drive C: ("PCB/USERS" -> root + "/PCB/USERS").
  std::string path(std::string_view relative) const;

  // Test helpers on the host side of drive C: (relative names; directories are made as needed).
  void write_file(std::string_view relative, std::string_view bytes);
  std::string read_file(std::string_view relative) const;  // "" when it cannot be read
  bool exists(std::string_view relative) const;
  // A file of size bytes, zeros but for bytes at offset at (bytes that reach past size make it
  // longer), written as a sparse file: a file of several GiB takes no room on the disk.
  void write_sparse(std::string_view relative, std::uint64_t size, std::uint64_t at,
                    std::string_view bytes);
  void make_directory(std::string_view relative);

  host::FileSystem& files() { return *files_; }
  // Replaces the file system the parts name (for a fault-injecting wrapper around files()).
  // The machine copies the parts when it is built, so this comes before the machine.
  void use_files(host::FileSystem* fs) { parts_.files = fs; }

  pc::HostParts& parts() { return parts_; }

 private:
  std::string root_;
  std::unique_ptr<host::PosixFileSystem> files_;
  pc::HostParts parts_;
};

}  // namespace rig
