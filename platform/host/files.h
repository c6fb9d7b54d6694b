// The host's files as DOS sees them: drive letters mapped to host directories, case-insensitive
// names, DOS sharing modes and region locks on open-file-description locks.
//
// Paths. A DOS path (`C:\PCB\USERS`, `\PCB\MAIN`, `PCBOARD.SYS`, `C:FILE`) takes `\` and `/` as
// separators and ends at its first NUL. A drive letter must be mapped (TALLYSCOPE_DRIVE_<letter>
// names its host directory); an unmapped drive is "path not found". A path that starts with '/' is
// a host path. Each component is found case-insensitively (ASCII letters), an exact match first;
// among several case-insensitive matches the first in byte order wins. `.` and `..` are followed,
// but `..` never leaves the root of a drive. A new file or directory takes the name's case as
// given. Dots that end a component of a DOS path are dropped ("README." is README). Names are not
// cut to 8.3: a long host name is reached by its whole name. Wildcards in a name to open are not
// names: they are "file not found".
//
// Current drive and directory. Each mapped drive has its own current directory, at its root at
// first. At start the current drive is the mapped drive whose host directory holds the process's
// host working directory (the deepest one, when drives nest), and its current directory is the
// rest of the working directory's path. When no mapped drive holds it, the working directory is
// given a drive of its own, the lowest unmapped letter from C: up, with the working directory as
// its root; so relative names, and names from the root of the current drive, resolve in the host
// working directory.
//
// Sharing. An open or create takes shared open-file-description locks on "share token" bytes far
// beyond any DOS file position (kShareTokenBase): one byte each for "open with read access", "open
// with write access", "denies reading" and "denies writing". An opener first takes its own tokens
// and then looks for the tokens its access and sharing conflict with; finding one, it lets its
// tokens go and gets a sharing violation. Taking before looking means two openers racing can both
// be refused, but never both admitted; the retry above settles it. Compatibility mode shares as
// deny-none does. Because the locks belong to the open file description, two opens in one process
// see each other as two nodes do, and a process that ends drops its tokens with its descriptions.
// Creating a file checks its tokens before it truncates anything.
//
// Region locks are exclusive open-file-description locks on the bytes named (a host file without
// write permission can only hold a shared one, which still keeps other openers out, since every
// read and write first looks for another description's lock on its bytes and is refused with
// "access denied" when there is one).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/dos_error.h"

namespace host {

class Environment;

// Errors are DOS error codes (platform/host/dos_error.h): this is the seam DOS stands on.

template <class T>
struct FileResult {
  std::uint16_t error = dos_error::kNone;
  T value{};
  [[nodiscard]] bool ok() const { return error == dos_error::kNone; }
};

enum class Access : std::uint8_t { kRead, kWrite, kReadWrite };
enum class Sharing : std::uint8_t { kCompatibility, kDenyAll, kDenyWrite, kDenyRead, kDenyNone };

// An open file: an open file description on the host. Values are small non-negative numbers.
using FileId = int;

struct FileInfo {
  std::string name;  // the entry's name on the host
  bool directory = false;
  bool read_only = false;  // the process may not write it
  bool hidden = false;     // the host name starts with '.'
  std::uint64_t size = 0;
  WallTime modified;  // local time
};

// A DOS path as the host sees it: the host path it stands for (empty when its drive has no
// folder) and the reason an operation on it failed, in words a sysop can act on ("no such file",
// "is a directory", "drive C: is not mapped: set TALLYSCOPE_DRIVE_C").
struct PathAccount {
  std::string host;
  std::string reason;
};

// Offset of the first share-token byte (see above); the tokens take four bytes from here.
inline constexpr std::uint64_t kShareTokenBase = 0x7FFFFFFFFFFFFF00ull;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual FileResult<FileId> open(std::string_view path, Access access, Sharing sharing) = 0;
  // Creates the file or truncates it (after the sharing check); opened for reading and writing.
  // A name whose last component is a symbolic link is refused with access denied: what the door
  // writes never lands outside the folder it names. (An open follows links: boards link shared
  // files into node folders.)
  virtual FileResult<FileId> create(std::string_view path, bool read_only) = 0;
  // Creates a file that is not there yet: an existing name, a link among them, is refused with
  // kFileExists, so nothing another program put there is written through.
  virtual FileResult<FileId> create_new(std::string_view path, bool read_only) = 0;
  // Read or write at a byte offset. A full disk shows as fewer bytes written, not as an error.
  virtual FileResult<std::uint32_t> read(FileId file, std::uint64_t offset,
                                         std::span<std::uint8_t> buffer) = 0;
  virtual FileResult<std::uint32_t> write(FileId file, std::uint64_t offset,
                                          std::span<const std::uint8_t> data) = 0;
  virtual std::uint16_t truncate(FileId file, std::uint64_t size) = 0;
  virtual FileResult<std::uint64_t> size(FileId file) = 0;
  virtual std::uint16_t close(FileId file) = 0;
  virtual std::uint16_t lock(FileId file, std::uint64_t offset, std::uint64_t length) = 0;
  virtual std::uint16_t unlock(FileId file, std::uint64_t offset, std::uint64_t length) = 0;
  // The drive letter index (0 = A) the file was opened on; -1 for a host path.
  virtual int drive_of(FileId file) = 0;
  // The file is a character device, pipe or socket: reads and writes ignore the offset.
  virtual bool is_device(FileId file) = 0;

  virtual std::uint16_t remove(std::string_view path) = 0;
  // Refuses an existing target with access denied; across drives: not same device.
  virtual std::uint16_t rename(std::string_view from, std::string_view to) = 0;
  // Gives the file from the name to in one step, replacing the file there (which keeps the host
  // name it has, and whose permission bits the new file takes): anyone who opens to sees the old
  // file or the new one, never a moment with none or half of one. DOS has no such call; this is
  // what the host's rename(2) gives. Refuses a directory or read-only file to with access
  // denied; across drives: not same device.
  virtual std::uint16_t replace(std::string_view from, std::string_view to) = 0;
  virtual std::uint16_t make_directory(std::string_view path) = 0;
  virtual std::uint16_t remove_directory(std::string_view path) = 0;
  virtual FileResult<FileInfo> stat(std::string_view path) = 0;
  // The path names a character device, pipe or socket (what is_device says once it is open),
  // found without opening it: opening a pipe to read waits for a writer. False for anything else
  // and for a path that names nothing.
  virtual bool is_device_path(std::string_view path) = 0;
  // The entries of a directory (without `.` and `..`), in byte order of their names.
  virtual FileResult<std::vector<FileInfo>> list(std::string_view directory) = 0;

  virtual int current_drive() = 0;  // 0 = A
  virtual std::uint16_t set_current_drive(int drive) = 0;
  // The current directory of a drive (0 = A; -1 = the current drive) as DOS shows it: no drive,
  // no leading backslash, components joined by '\'.
  virtual FileResult<std::string> current_directory(int drive) = 0;
  virtual std::uint16_t change_directory(std::string_view path) = 0;

  // The host path a DOS path stands for (the last component as found, or as given when it does
  // not exist). For messages and tools.
  virtual FileResult<std::string> host_path(std::string_view path) = 0;

  // Why an operation on a DOS path failed with error, as the host sees it now: for the sysop's
  // messages, never for deciding anything. error kNone stands for a write the disk took only part
  // of.
  virtual PathAccount explain(std::string_view path, std::uint16_t error) = 0;
};

// The drive table: host directory per letter, "" = unmapped.
struct DriveMap {
  std::array<std::string, 26> drive;
};

// Reads TALLYSCOPE_DRIVE_A .. TALLYSCOPE_DRIVE_Z.
DriveMap drives_from_environment(Environment& env);

// For main to call once: SIGXFSZ is ignored, so that a write past a file-size limit the host set
// (RLIMIT_FSIZE) comes back short, as on a full disk, instead of ending the process before it has
// written anything back.
void ignore_file_size_signal();

// The real file system over POSIX.
class PosixFileSystem final : public FileSystem {
 public:
  // working_directory: the host directory relative names start from ("" = the process's own).
  explicit PosixFileSystem(const DriveMap& drives, std::string_view working_directory = "");
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  FileResult<FileId> open(std::string_view path, Access access, Sharing sharing) override;
  FileResult<FileId> create(std::string_view path, bool read_only) override;
  FileResult<FileId> create_new(std::string_view path, bool read_only) override;
  FileResult<std::uint32_t> read(FileId file, std::uint64_t offset,
                                 std::span<std::uint8_t> buffer) override;
  FileResult<std::uint32_t> write(FileId file, std::uint64_t offset,
                                  std::span<const std::uint8_t> data) override;
  std::uint16_t truncate(FileId file, std::uint64_t size) override;
  FileResult<std::uint64_t> size(FileId file) override;
  std::uint16_t close(FileId file) override;
  std::uint16_t lock(FileId file, std::uint64_t offset, std::uint64_t length) override;
  std::uint16_t unlock(FileId file, std::uint64_t offset, std::uint64_t length) override;
  int drive_of(FileId file) override;
  bool is_device(FileId file) override;
  std::uint16_t remove(std::string_view path) override;
  std::uint16_t rename(std::string_view from, std::string_view to) override;
  std::uint16_t replace(std::string_view from, std::string_view to) override;
  std::uint16_t make_directory(std::string_view path) override;
  std::uint16_t remove_directory(std::string_view path) override;
  FileResult<FileInfo> stat(std::string_view path) override;
  bool is_device_path(std::string_view path) override;
  FileResult<std::vector<FileInfo>> list(std::string_view directory) override;
  int current_drive() override;
  std::uint16_t set_current_drive(int drive) override;
  FileResult<std::string> current_directory(int drive) override;
  std::uint16_t change_directory(std::string_view path) override;
  FileResult<std::string> host_path(std::string_view path) override;
  PathAccount explain(std::string_view path, std::uint16_t error) override;

 private:
  struct Resolved;
  struct Open;
  FileResult<Resolved> resolve(std::string_view path) const;
  bool locate(const std::string& host, int& drive, std::vector<std::string>& components) const;
  Open* find_open(FileId file);
  // create and create_new: fresh refuses an existing name instead of truncating it.
  FileResult<FileId> create_file(std::string_view path, bool read_only, bool fresh);
  // Puts an opened file into the first free slot of the handle table.
  FileId adopt(std::unique_ptr<Open> o);

  std::array<std::string, 26> root_;                      // host directory, "" = unmapped
  std::array<std::string, 26> given_root_;                // as the environment named it
  std::array<std::vector<std::string>, 26> current_dir_;  // components below the root
  int current_drive_ = 2;
  std::vector<std::unique_ptr<Open>> open_;  // by FileId
};

}  // namespace host
