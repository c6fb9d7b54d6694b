/*
 * Puts a fault check and a log entry around the forwarded file calls. A call asks hit for a
 * matching fault, then either takes the fault's answer or goes to ForwardingFiles, and ends in
 * record. plain, answer and opening hold that sequence for the simple cases; read, write and close
 * spell it out because a fault there can still let the real call through. Calls on an open file
 * carry just an id, so names_ supplies the name that faults are matched against.
 */
#include "testing/faulty_files.h"

#include <algorithm>

namespace rig {

namespace {

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                        [&](char a, char b) { return up(a) == up(b); });
  // An empty text makes begin equal end, so the search alone would miss an empty part, which has
  // to match any name.
  return it != text.end() || part.empty();
}

}  // namespace

std::vector<FileCall> FaultyFiles::calls_of(FileOp op) const {
  std::vector<FileCall> out;
  for (const FileCall& c : calls_) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

const FileFault* FaultyFiles::hit(FileOp op, std::string_view path) {
  for (FileFault& f : faults_) {
    // A fault with times 0 is used up but stays in the list; -1 never counts down and so never
    // reaches 0.
    if (f.op != op || f.times == 0 || !contains_ignoring_case(path, f.path)) continue;
    // A skipped call uses up one skip of this fault and may still be hit by a later one. With skip
    // 1 and times 2, the first matching call passes, the second and third are hit, and the fourth
    // passes.
    if (f.skip > 0) {
      --f.skip;
      continue;
    }
    if (f.times > 0) --f.times;
    // The first fault that hits wins, and those after it are not counted for this call. The
    // pointer goes into faults_, so it holds only until that list is changed.
    return &f;
  }
  return nullptr;
}

std::string FaultyFiles::name_of(host::FileId file) const {
  auto it = names_.find(file);
  // An id without a name gives "", which only a fault with an empty path can hit.
  return it == names_.end() ? std::string() : it->second;
}

FileCall& FaultyFiles::record(FileOp op, std::string_view path, const FileFault* f,
                              std::uint16_t error) {
  calls_.emplace_back();
  // The reference lets the caller fill in the fields special to its operation, but the next record
  // may move the vector's contents and leave it dangling.
  FileCall& c = calls_.back();
  c.op = op;
  c.path = path;
  c.error = error;
  c.injected = f != nullptr;
  return c;
}

template <class Call>
FileCall& FaultyFiles::plain(FileOp op, std::string_view path, Call&& call) {
  const FileFault* f = hit(op, path);
  // On a hit the wrapped file system is not asked at all, so nothing changes on the disk.
  const std::uint16_t e = f != nullptr ? f->error : call();
  return record(op, path, f, e);
}

template <class T, class Call>
host::FileResult<T> FaultyFiles::answer(FileOp op, std::string_view path, Call&& call) {
  const FileFault* f = hit(op, path);
  host::FileResult<T> r;
  if (f != nullptr) {
    r.error = f->error;
  } else {
    r = call();
  }
  record(op, path, f, r.error);
  return r;
}

template <class Call>
host::FileResult<host::FileId> FaultyFiles::opening(FileOp op, std::string_view path, Call&& call) {
  const FileFault* f = hit(op, path);
  host::FileResult<host::FileId> r;
  if (f != nullptr) {
    r.error = f->error;
    r.value = -1;
  } else {
    r = call();
    // Only a successful open gives an id to remember; later reads, writes and locks on it are
    // matched by this path as it was given.
    if (r.ok()) names_[r.value] = path;
  }
  record(op, path, f, r.error).file = r.ok() ? r.value : -1;
  return r;
}

host::FileResult<host::FileId> FaultyFiles::open(std::string_view path, host::Access access,
                                                 host::Sharing sharing) {
  return opening(FileOp::kOpen, path, [&] { return ForwardingFiles::open(path, access, sharing); });
}

host::FileResult<host::FileId> FaultyFiles::create(std::string_view path, bool read_only) {
  return opening(FileOp::kCreate, path, [&] { return ForwardingFiles::create(path, read_only); });
}

host::FileResult<host::FileId> FaultyFiles::create_new(std::string_view path, bool read_only) {
  return opening(FileOp::kCreate, path,
                 [&] { return ForwardingFiles::create_new(path, read_only); });
}

host::FileResult<std::uint32_t> FaultyFiles::read(host::FileId file, std::uint64_t offset,
                                                  std::span<std::uint8_t> buffer) {
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kRead, name);
  host::FileResult<std::uint32_t> r;
  // A fault without short_count replaces the read and leaves the buffer untouched; one with it
  // still does a real read, into a shorter buffer.
  if (f != nullptr && !f->short_count) {
    r.error = f->error;
  } else {
    std::span<std::uint8_t> part = buffer;
    // With a 512-byte buffer and a cut of 100, the real read gets 100 bytes of room; a cut of 600
    // changes nothing.
    if (f != nullptr) part = buffer.first(std::min<std::size_t>(buffer.size(), *f->short_count));
    r = ForwardingFiles::read(file, offset, part);
  }
  FileCall& c = record(FileOp::kRead, name, f, r.error);
  c.file = file;
  c.offset = offset;
  // count keeps the full size asked for, so a test can compare it with done to see a short read.
  c.count = buffer.size();
  c.done = r.value;
  return r;
}

host::FileResult<std::uint32_t> FaultyFiles::write(host::FileId file, std::uint64_t offset,
                                                   std::span<const std::uint8_t> data) {
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kWrite, name);
  host::FileResult<std::uint32_t> r;
  std::span<const std::uint8_t> part = data;
  if (f != nullptr && !f->short_count) {
    r.error = f->error;
    part = {};
  } else {
    if (f != nullptr) part = data.first(std::min<std::size_t>(data.size(), *f->short_count));
    // An empty part is not forwarded, whether a fault cut it to 0, as disk_full does, or the
    // caller passed no data; the call is still recorded.
    if (!part.empty()) r = ForwardingFiles::write(file, offset, part);
  }
  FileCall& c = record(FileOp::kWrite, name, f, r.error);
  c.file = file;
  c.offset = offset;
  c.count = data.size();
  c.done = r.value;
  // Keeps all the bytes offered, even when a fault let fewer or none through; done tells how many
  // were taken.
  c.data.assign(reinterpret_cast<const char*>(data.data()), data.size());
  return r;
}

std::uint16_t FaultyFiles::truncate(host::FileId file, std::uint64_t size) {
  FileCall& c = plain(FileOp::kTruncate, name_of(file),
                      [&] { return ForwardingFiles::truncate(file, size); });
  c.file = file;
  // The record has no field for a size, so offset carries it, here and in size().
  c.offset = size;
  return c.error;
}

host::FileResult<std::uint64_t> FaultyFiles::size(host::FileId file) {
  host::FileResult<std::uint64_t> r = answer<std::uint64_t>(
      FileOp::kSize, name_of(file), [&] { return ForwardingFiles::size(file); });
  // answer returns the result and not the record, so the entry is fetched from the end of the
  // list.
  FileCall& c = calls_.back();  // the call just recorded
  c.file = file;
  c.offset = r.value;
  return r;
}

std::uint16_t FaultyFiles::close(host::FileId file) {
  // The name is copied out before names_ forgets the id, as both the fault check and the record
  // need it.
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kClose, name);
  // A failed close still closes: the handle is gone either way.
  std::uint16_t e = ForwardingFiles::close(file);
  if (f != nullptr) e = f->error;
  names_.erase(file);
  record(FileOp::kClose, name, f, e).file = file;
  return e;
}

std::uint16_t FaultyFiles::lock(host::FileId file, std::uint64_t offset, std::uint64_t length) {
  FileCall& c = plain(FileOp::kLock, name_of(file),
                      [&] { return ForwardingFiles::lock(file, offset, length); });
  c.file = file;
  c.offset = offset;
  c.count = length;
  return c.error;
}

std::uint16_t FaultyFiles::unlock(host::FileId file, std::uint64_t offset, std::uint64_t length) {
  FileCall& c = plain(FileOp::kUnlock, name_of(file),
                      [&] { return ForwardingFiles::unlock(file, offset, length); });
  c.file = file;
  c.offset = offset;
  c.count = length;
  return c.error;
}

std::uint16_t FaultyFiles::remove(std::string_view path) {
  return plain(FileOp::kRemove, path, [&] { return ForwardingFiles::remove(path); }).error;
}

std::uint16_t FaultyFiles::rename(std::string_view from, std::string_view to) {
  // Faults are matched against the old name only. names_ is not updated, so a file that is open
  // keeps the name it was opened by.
  FileCall& c = plain(FileOp::kRename, from, [&] { return ForwardingFiles::rename(from, to); });
  c.target = to;
  return c.error;
}

std::uint16_t FaultyFiles::replace(std::string_view from, std::string_view to) {
  FileCall& c = plain(FileOp::kReplace, from, [&] { return ForwardingFiles::replace(from, to); });
  c.target = to;
  return c.error;
}

std::uint16_t FaultyFiles::make_directory(std::string_view path) {
  return plain(FileOp::kMakeDirectory, path, [&] { return ForwardingFiles::make_directory(path); })
      .error;
}

std::uint16_t FaultyFiles::remove_directory(std::string_view path) {
  return plain(FileOp::kRemoveDirectory, path,
               [&] { return ForwardingFiles::remove_directory(path); })
      .error;
}

host::FileResult<host::FileInfo> FaultyFiles::stat(std::string_view path) {
  return answer<host::FileInfo>(FileOp::kStat, path, [&] { return ForwardingFiles::stat(path); });
}

host::FileResult<std::vector<host::FileInfo>> FaultyFiles::list(std::string_view directory) {
  // The fault is matched against the directory's name, not against the entries found in it.
  return answer<std::vector<host::FileInfo>>(FileOp::kList, directory,
                                             [&] { return ForwardingFiles::list(directory); });
}

std::uint16_t FaultyFiles::change_directory(std::string_view path) {
  // A hit leaves the current directory as it was, since the change is never passed on.
  return plain(FileOp::kChangeDirectory, path,
               [&] { return ForwardingFiles::change_directory(path); })
      .error;
}

}  // namespace rig
