// A file system wrapper for tests: forwards every call to the file system it wraps, records what
// was asked, and fails the calls a test chooses (access denied on an open or read, a short write,
// a full disk, a sharing violation ...). Calls that cannot fail here (the current drive and
// directory, the drive or kind of an open file, host paths) pass through unrecorded.
//
//   rig::FakeHost host;
//   rig::FaultyFiles faulty(host.files());
//   host.use_files(&faulty);
//   faulty.fail(rig::FileFault::fails(rig::FileOp::kOpen, "USERS", 5, /*times=*/2));
//   faulty.fail(rig::FileFault::cut(rig::FileOp::kWrite, "USERS", 100));  // short write
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/files.h"
#include "testing/forwarding_files.h"

namespace rig {

enum class FileOp : std::uint8_t {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kTruncate,
  kSize,
  kClose,
  kLock,
  kUnlock,
  kRemove,
  kRename,
  kReplace,
  kMakeDirectory,
  kRemoveDirectory,
  kStat,
  kList,
  kChangeDirectory,
};

// One call as it was asked and answered.
struct FileCall {
  FileOp op = FileOp::kOpen;
  std::string path;    // the name given (for calls on an open file: the name it was opened by)
  std::string target;  // rename, replace: the new name
  host::FileId file = -1;
  std::uint64_t offset = 0;  // read, write, truncate (the size), lock
  std::uint64_t count = 0;   // bytes asked for, or the lock's length
  std::uint16_t error = 0;   // the answer's error code
  std::uint32_t done = 0;    // bytes read or written
  std::string data;          // the bytes written
  bool injected = false;     // the answer came from a fault
};

// A fault: which calls it hits and what they get instead of the real answer.
struct FileFault {
  FileOp op = FileOp::kOpen;
  std::string path;  // hits names containing this text, ignoring case ("" = any)
  std::uint16_t error = host::dos_error::kAccessDenied;  // unless short_count is set
  // Reads and writes: carry out the call but transfer at most this many bytes, without an error
  // (a short write, a disk that fills up, a read cut short).
  std::optional<std::uint32_t> short_count;
  int skip = 0;   // calls that pass untouched before the fault hits
  int times = 1;  // how many calls it hits; -1 = every one from then on

  // The calls get error instead of their answer.
  static FileFault fails(FileOp op, std::string_view path, std::uint16_t code, int times = 1,
                         int skip = 0) {
    FileFault f;
    f.op = op;
    f.path = path;
    f.error = code;
    f.times = times;
    f.skip = skip;
    return f;
  }
  // The reads or writes transfer at most count bytes.
  static FileFault cut(FileOp op, std::string_view path, std::uint32_t count, int times = 1,
                       int skip = 0) {
    FileFault f = fails(op, path, 0, times, skip);
    f.short_count = count;
    return f;
  }
};

class FaultyFiles final : public ForwardingFiles {
 public:
  explicit FaultyFiles(host::FileSystem& base) : ForwardingFiles(base) {}

  void fail(FileFault f) { faults_.push_back(std::move(f)); }
  // Every write from now on takes nothing: the disk is full.
  void disk_full(std::string_view path = "") { fail(FileFault::cut(FileOp::kWrite, path, 0, -1)); }
  void clear_faults() { faults_.clear(); }

  const std::vector<FileCall>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }
  // The calls of one kind, in order.
  std::vector<FileCall> calls_of(FileOp op) const;

  host::FileResult<host::FileId> open(std::string_view path, host::Access access,
                                      host::Sharing sharing) override;
  host::FileResult<host::FileId> create(std::string_view path, bool read_only) override;
  // Recorded and failed as kCreate.
  host::FileResult<host::FileId> create_new(std::string_view path, bool read_only) override;
  host::FileResult<std::uint32_t> read(host::FileId file, std::uint64_t offset,
                                       std::span<std::uint8_t> buffer) override;
  host::FileResult<std::uint32_t> write(host::FileId file, std::uint64_t offset,
                                        std::span<const std::uint8_t> data) override;
  std::uint16_t truncate(host::FileId file, std::uint64_t size) override;
  host::FileResult<std::uint64_t> size(host::FileId file) override;
  std::uint16_t close(host::FileId file) override;
  std::uint16_t lock(host::FileId file, std::uint64_t offset, std::uint64_t length) override;
  std::uint16_t unlock(host::FileId file, std::uint64_t offset, std::uint64_t length) override;
  std::uint16_t remove(std::string_view path) override;
  std::uint16_t rename(std::string_view from, std::string_view to) override;
  std::uint16_t replace(std::string_view from, std::string_view to) override;
  std::uint16_t make_directory(std::string_view path) override;
  std::uint16_t remove_directory(std::string_view path) override;
  host::FileResult<host::FileInfo> stat(std::string_view path) override;
  host::FileResult<std::vector<host::FileInfo>> list(std::string_view directory) override;
  std::uint16_t change_directory(std::string_view path) override;

 private:
  // The fault that hits this call, if any (counting it).
  const FileFault* hit(FileOp op, std::string_view path);
  std::string name_of(host::FileId file) const;
  // Adds a call to the record with its answer's error and whether a fault gave it.
  FileCall& record(FileOp op, std::string_view path, const FileFault* f, std::uint16_t error);
  // The call unless a fault hits, recorded; for calls answering an error code only.
  template <class Call>
  FileCall& plain(FileOp op, std::string_view path, Call&& call);
  // The call unless a fault hits, recorded; for calls answering a value.
  template <class T, class Call>
  host::FileResult<T> answer(FileOp op, std::string_view path, Call&& call);
  // An open or create unless a fault hits, keeping the name of what it opened.
  template <class Call>
  host::FileResult<host::FileId> opening(FileOp op, std::string_view path, Call&& call);

  std::vector<FileFault> faults_;
  std::vector<FileCall> calls_;
  std::map<host::FileId, std::string> names_;  // open files by the name they were opened with
};

}  // namespace rig
