/*
 * Puts a layer over another file system, base_, that makes chosen operations fail and keeps a log
 * of what was asked. An operation first asks hit for a fault, then gives the fault's error or
 * passes the call to base_, and at the end adds an entry to calls_, with injected telling the two
 * apart. Faults are matched by path, but reads, writes and the like come with a handle, so open
 * and create note the path in names_ for the later calls to look up. close drops that note.
 */
#include "platform/host/fake_files.h"

#include <algorithm>

namespace host {

namespace {

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                        [&](char a, char b) { return up(a) == up(b); });
  // For an empty text the search returns its end even when part is empty too, so that case needs
  // its own test. It lets a fault with an empty path match a handle that has no name.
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

// Finds the fault that applies to this call and uses up its counts, so an operation must ask once.
// Faults are tried in order and the first that is due wins; those after it are not counted for
// this call. With skip 2 and times 1, two matching calls pass, the third fails and the fourth
// passes again.
const FileFault* FaultyFiles::hit(FileOp op, std::string_view path) {
  for (FileFault& f : faults_) {
    if (f.op != op || f.times == 0 || !contains_ignoring_case(path, f.path)) continue;
    if (f.skip > 0) {
      // A fault still skipping does not end the search: a later one can match the same call.
      --f.skip;
      continue;
    }
    // A count below zero is left as it is, so such a fault never runs out.
    if (f.times > 0) --f.times;
    return &f;
  }
  return nullptr;
}

std::string FaultyFiles::name_of(FileId file) const {
  auto it = names_.find(file);
  // An unknown handle gives an empty name and adds nothing to names_, as indexing the map would.
  return it == names_.end() ? std::string() : it->second;
}

// Adds the entry and hands it back for the caller to fill in at once, before another is added.
FileCall& FaultyFiles::record(FileOp op, std::string_view path) {
  calls_.emplace_back();
  calls_.back().op = op;
  calls_.back().path = path;
  return calls_.back();
}

FileResult<FileId> FaultyFiles::open(std::string_view path, Access access, Sharing sharing) {
  const FileFault* f = hit(FileOp::kOpen, path);
  FileResult<FileId> r;
  if (f != nullptr) {
    r.error = f->error;
    r.value = -1;
  } else {
    r = base_.open(path, access, sharing);
    // Assigning replaces any name left from an earlier file with the same handle number.
    if (r.ok()) names_[r.value] = path;
  }
  FileCall& c = record(FileOp::kOpen, path);
  // A failed open is logged with handle -1, whatever base_ left in the value.
  c.file = r.ok() ? r.value : -1;
  c.error = r.error;
  c.injected = f != nullptr;
  return r;
}

FileResult<FileId> FaultyFiles::create(std::string_view path, bool read_only) {
  const FileFault* f = hit(FileOp::kCreate, path);
  FileResult<FileId> r;
  if (f != nullptr) {
    r.error = f->error;
    r.value = -1;
  } else {
    r = base_.create(path, read_only);
    if (r.ok()) names_[r.value] = path;
  }
  FileCall& c = record(FileOp::kCreate, path);
  c.file = r.ok() ? r.value : -1;
  c.error = r.error;
  c.injected = f != nullptr;
  return r;
}

FileResult<std::uint32_t> FaultyFiles::read(FileId file, std::uint64_t offset,
                                            std::span<std::uint8_t> buffer) {
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kRead, name);
  FileResult<std::uint32_t> r;
  // A fault with a short_count is no error: the read goes to base_ with a smaller buffer, and the
  // fault's error is not used.
  if (f != nullptr && !f->short_count) {
    r.error = f->error;
  } else {
    std::span<std::uint8_t> part = buffer;
    // With a buffer of 512 and a short_count of 100, base_ is asked for 100 bytes; the log then
    // has count 512 and at most 100 in done. The min keeps a short_count larger than the buffer
    // from running past its end.
    if (f != nullptr) part = buffer.first(std::min<std::size_t>(buffer.size(), *f->short_count));
    r = base_.read(file, offset, part);
  }
  FileCall& c = record(FileOp::kRead, name);
  c.file = file;
  c.offset = offset;
  c.count = buffer.size();
  c.error = r.error;
  c.done = r.value;
  c.injected = f != nullptr;
  return r;
}

FileResult<std::uint32_t> FaultyFiles::write(FileId file, std::uint64_t offset,
                                             std::span<const std::uint8_t> data) {
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kWrite, name);
  FileResult<std::uint32_t> r;
  std::span<const std::uint8_t> part = data;
  if (f != nullptr && !f->short_count) {
    r.error = f->error;
    part = {};
  } else {
    if (f != nullptr) part = data.first(std::min<std::size_t>(data.size(), *f->short_count));
    // A short_count of 0 leaves nothing to write, so base_ is not called and the result is a
    // success with no bytes, as on a full disk. An empty write without a fault does not reach
    // base_ either.
    if (!part.empty()) r = base_.write(file, offset, part);
  }
  FileCall& c = record(FileOp::kWrite, name);
  c.file = file;
  c.offset = offset;
  c.count = data.size();
  c.error = r.error;
  c.done = r.value;
  // The log keeps all the caller's bytes, also when a fault let through fewer or none.
  c.data.assign(reinterpret_cast<const char*>(data.data()), data.size());
  c.injected = f != nullptr;
  return r;
}

std::uint16_t FaultyFiles::truncate(FileId file, std::uint64_t size) {
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kTruncate, name);
  std::uint16_t e = f != nullptr ? f->error : base_.truncate(file, size);
  FileCall& c = record(FileOp::kTruncate, name);
  c.file = file;
  // The new length is logged in the offset field; size logs its answer there too.
  c.offset = size;
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

FileResult<std::uint64_t> FaultyFiles::size(FileId file) {
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kSize, name);
  FileResult<std::uint64_t> r;
  if (f != nullptr) {
    r.error = f->error;
  } else {
    r = base_.size(file);
  }
  FileCall& c = record(FileOp::kSize, name);
  c.file = file;
  c.error = r.error;
  c.offset = r.value;
  c.injected = f != nullptr;
  return r;
}

std::uint16_t FaultyFiles::close(FileId file) {
  // The name is fetched before the erase below, or the log entry would have none.
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kClose, name);
  // A failed close still closes: the handle is gone either way.
  std::uint16_t e = base_.close(file);
  if (f != nullptr) e = f->error;
  // Erased whatever the outcome, since base_ may give the same number to another file, which must
  // not match faults by the old name.
  names_.erase(file);
  FileCall& c = record(FileOp::kClose, name);
  c.file = file;
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

std::uint16_t FaultyFiles::lock(FileId file, std::uint64_t offset, std::uint64_t length) {
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kLock, name);
  std::uint16_t e = f != nullptr ? f->error : base_.lock(file, offset, length);
  FileCall& c = record(FileOp::kLock, name);
  c.file = file;
  c.offset = offset;
  // For locks and unlocks, count is the length of the region.
  c.count = length;
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

std::uint16_t FaultyFiles::unlock(FileId file, std::uint64_t offset, std::uint64_t length) {
  const std::string name = name_of(file);
  const FileFault* f = hit(FileOp::kUnlock, name);
  std::uint16_t e = f != nullptr ? f->error : base_.unlock(file, offset, length);
  FileCall& c = record(FileOp::kUnlock, name);
  c.file = file;
  c.offset = offset;
  c.count = length;
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

std::uint16_t FaultyFiles::remove(std::string_view path) {
  // With a fault base_ is not asked, so the file stays where it is.
  const FileFault* f = hit(FileOp::kRemove, path);
  std::uint16_t e = f != nullptr ? f->error : base_.remove(path);
  FileCall& c = record(FileOp::kRemove, path);
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

std::uint16_t FaultyFiles::rename(std::string_view from, std::string_view to) {
  // Faults match the old name; the new one goes into the log as target but cannot set a fault off.
  const FileFault* f = hit(FileOp::kRename, from);
  std::uint16_t e = f != nullptr ? f->error : base_.rename(from, to);
  FileCall& c = record(FileOp::kRename, from);
  c.target = to;
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

std::uint16_t FaultyFiles::make_directory(std::string_view path) {
  const FileFault* f = hit(FileOp::kMakeDirectory, path);
  std::uint16_t e = f != nullptr ? f->error : base_.make_directory(path);
  FileCall& c = record(FileOp::kMakeDirectory, path);
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

std::uint16_t FaultyFiles::remove_directory(std::string_view path) {
  const FileFault* f = hit(FileOp::kRemoveDirectory, path);
  std::uint16_t e = f != nullptr ? f->error : base_.remove_directory(path);
  FileCall& c = record(FileOp::kRemoveDirectory, path);
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

FileResult<FileInfo> FaultyFiles::stat(std::string_view path) {
  const FileFault* f = hit(FileOp::kStat, path);
  FileResult<FileInfo> r;
  if (f != nullptr) {
    r.error = f->error;
  } else {
    r = base_.stat(path);
  }
  FileCall& c = record(FileOp::kStat, path);
  c.error = r.error;
  c.injected = f != nullptr;
  return r;
}

FileResult<std::vector<FileInfo>> FaultyFiles::list(std::string_view directory) {
  const FileFault* f = hit(FileOp::kList, directory);
  FileResult<std::vector<FileInfo>> r;
  if (f != nullptr) {
    r.error = f->error;
  } else {
    r = base_.list(directory);
  }
  FileCall& c = record(FileOp::kList, directory);
  c.error = r.error;
  c.injected = f != nullptr;
  return r;
}

std::uint16_t FaultyFiles::change_directory(std::string_view path) {
  // On a fault base_ keeps the current directory it had.
  const FileFault* f = hit(FileOp::kChangeDirectory, path);
  std::uint16_t e = f != nullptr ? f->error : base_.change_directory(path);
  FileCall& c = record(FileOp::kChangeDirectory, path);
  c.error = e;
  c.injected = f != nullptr;
  return e;
}

}  // namespace host
