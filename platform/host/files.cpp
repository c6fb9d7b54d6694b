/*
 * Carries out DOS-style file operations on a POSIX host and answers in DOS error codes. Path
 * operations go through resolve, which turns a DOS path into a host path and tells whether it
 * exists, is a directory, a root or a wildcard; those facts settle many errors before the host is
 * asked. open and create_file then take share tokens on the new descriptor and adopt puts it into
 * open_, where its index is the FileId. Later calls on a handle go through find_open, and close
 * frees the slot. Host errors that remain are translated by dos_error_of.
 */
#include "platform/host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/host/clock_real.h"
#include "platform/host/files_internal.h"

namespace host {

namespace files_detail {

// The general translation from errno. Callers that know more decide first: ENOENT means a missing
// file here, but create_file, rename and make_directory report it as a missing path, and
// create_file tells EEXIST apart when the file had to be new.
std::uint16_t dos_error_of(int err) {
  switch (err) {
    case 0:
      return dos_error::kNone;
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return dos_error::kAccessDenied;
    case EBADF:
      return dos_error::kInvalidHandle;
    case EXDEV:
      return dos_error::kNotSameDevice;
    // Lock calls give EAGAIN when another holder has the region.
    case EAGAIN:
      return dos_error::kLockViolation;
    default:
      return dos_error::kGeneralFailure;
  }
}

}  // namespace files_detail

using namespace files_detail;

namespace {

// Devices, pipes and sockets have no size to truncate or seek in.
bool is_stream(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Opens read-write where the host allows it, so that region locks can be exclusive; otherwise
// with the access asked for alone.
int open_descriptor(const std::string& host, Access access, int extra_flags, bool& readable,
                    bool& writable, int& err) {
  int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC | extra_flags, 0666);
  if (fd >= 0) {
    readable = writable = true;
    return fd;
  }
  err = errno;
  // Just these errors can go away with less access; any other would come back the same.
  if (err != EACCES && err != EPERM && err != EROFS && err != ETXTBSY) return -1;
  // Both directions were asked for, so there is nothing narrower to try.
  if (writes(access) && reads(access)) return -1;
  int flags = writes(access) ? O_WRONLY : O_RDONLY;
  fd = ::open(host.c_str(), flags | O_CLOEXEC | extra_flags, 0666);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  // The fallback descriptor works one way. For an ordinary user reading a file of mode 0444,
  // O_RDWR fails with EACCES and O_RDONLY succeeds: readable is true, writable false, and a later
  // write gets kAccessDenied from refusal.
  readable = !writes(access);
  writable = writes(access);
  return fd;
}

FileResult<FileInfo> info_of(const std::string& host, std::string name) {
  FileResult<FileInfo> out;
  struct stat st {};
  // stat follows links, so a link is described by its target, and one that leads nowhere gives an
  // error.
  if (::stat(host.c_str(), &st) != 0) {
    out.error = dos_error_of(errno);
    return out;
  }
  FileInfo& f = out.value;
  f.name = std::move(name);
  f.directory = S_ISDIR(st.st_mode);
  // Asks whether this process may write, not what the mode bits say: root may write a 0444 file,
  // so for root it does not show as read-only.
  f.read_only = !f.directory && ::access(host.c_str(), W_OK) != 0;
  f.hidden = !f.name.empty() && f.name.front() == '.';
  f.size = f.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
  f.modified = wall_time_of(st.st_mtime);
  return out;
}

// What a read or write on an open file gets before it starts: no such handle, or a handle not
// opened for it.
template <class Open>
std::uint16_t refusal(const Open* o, bool Open::*allowed) {
  if (o == nullptr) return dos_error::kInvalidHandle;
  if (!(o->*allowed)) return dos_error::kAccessDenied;
  return dos_error::kNone;
}

}  // namespace

// By default SIGXFSZ ends a process that writes past its file size limit. Once it is ignored, the
// write fails with EFBIG instead, which PosixFileSystem::write turns into a short count. The
// setting holds for the whole process.
void ignore_file_size_signal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// Gives null for a negative number, one past the table and a slot whose file was closed, so
// callers can turn all three into kInvalidHandle. The negative test comes before the cast to an
// unsigned type.
PosixFileSystem::Open* PosixFileSystem::find_open(FileId file) {
  if (file < 0 || static_cast<std::size_t>(file) >= open_.size()) return nullptr;
  return open_[static_cast<std::size_t>(file)].get();
}

FileResult<FileId> PosixFileSystem::open(std::string_view path, Access access, Sharing sharing) {
  FileResult<FileId> out;
  auto r = resolve(path);
  if (!r.ok()) {
    out.error = r.error;
    return out;
  }
  if (!r.value.exists || r.value.wildcard) {
    out.error = dos_error::kFileNotFound;
    return out;
  }
  if (r.value.directory) {
    out.error = dos_error::kAccessDenied;
    return out;
  }
  auto o = std::make_unique<Open>();
  int err = 0;
  // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal of the
  // process.
  o->fd = open_descriptor(r.value.host, access, O_NOCTTY, o->readable, o->writable, err);
  if (o->fd < 0) {
    out.error = err == ENOENT ? dos_error::kFileNotFound : dos_error_of(err);
    return out;
  }
  struct stat st {};
  // Asked of the descriptor itself, since the name may stand for something else by now than when
  // resolve looked.
  if (::fstat(o->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(o->fd);
    out.error = dos_error::kAccessDenied;
    return out;
  }
  o->stream = is_stream(st);
  if (!take_share_tokens(o->fd, access, sharing)) {
    ::close(o->fd);
    out.error = dos_error::kSharingViolation;
    return out;
  }
  o->drive = r.value.drive;
  out.value = adopt(std::move(o));
  return out;
}

// Takes ownership of the entry and gives it the lowest free index: with 0, 1 and 2 open, closing 1
// makes the next open return 1. A number kept after its close can therefore mean another file.
FileId PosixFileSystem::adopt(std::unique_ptr<Open> o) {
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (!open_[i]) {
      open_[i] = std::move(o);
      return static_cast<FileId>(i);
    }
  }
  open_.push_back(std::move(o));
  return static_cast<FileId>(open_.size() - 1);
}

FileResult<FileId> PosixFileSystem::create(std::string_view path, bool read_only) {
  return create_file(path, read_only, false);
}

FileResult<FileId> PosixFileSystem::create_new(std::string_view path, bool read_only) {
  return create_file(path, read_only, true);
}

FileResult<FileId> PosixFileSystem::create_file(std::string_view path, bool read_only, bool fresh) {
  FileResult<FileId> out;
  auto r = resolve(path);
  if (!r.ok()) {
    out.error = r.error;
    return out;
  }
  if (r.value.wildcard || r.value.root) {
    out.error = dos_error::kPathNotFound;
    return out;
  }
  // This test comes before the one for directories, so the name of an existing directory gives
  // kFileExists to create_new but kAccessDenied to create.
  if (r.value.exists && fresh) {
    out.error = dos_error::kFileExists;
    return out;
  }
  if (r.value.directory) {
    out.error = dos_error::kAccessDenied;
    return out;
  }
  auto o = std::make_unique<Open>();
  // A link planted where the door writes would take what it writes (PCBOARD.SYS with the
  // caller's password) anywhere on the host.
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | (fresh ? O_EXCL : 0);
  // O_TRUNC is left out on purpose: the file is emptied further down, once the share tokens are
  // held, so a file that another opener has reserved keeps its contents. The mode counts for a new
  // file alone; with 0444 this descriptor can still write, and later opens are bound by it.
  o->fd = ::open(r.value.host.c_str(), flags, read_only ? 0444 : 0666);
  if (o->fd < 0) {
    int err = errno;
    // O_NOFOLLOW reports a link as ELOOP, which dos_error_of would call a missing path, though the
    // name is there.
    if (err == ELOOP) {
      out.error = dos_error::kAccessDenied;
    } else if (err == EEXIST && fresh) {
      out.error = dos_error::kFileExists;
    } else {
      out.error = err == ENOENT ? dos_error::kPathNotFound : dos_error_of(err);
    }
    return out;
  }
  o->readable = o->writable = true;
  if (!take_share_tokens(o->fd, Access::kReadWrite, Sharing::kCompatibility)) {
    ::close(o->fd);
    out.error = dos_error::kSharingViolation;
    return out;
  }
  struct stat st {};
  if (::fstat(o->fd, &st) == 0) {
    o->stream = is_stream(st);
  }
  if (!o->stream && ::ftruncate(o->fd, 0) != 0) {
    // Kept before the close, which may change errno.
    int err = errno;
    ::close(o->fd);
    out.error = dos_error_of(err);
    return out;
  }
  o->drive = r.value.drive;
  out.value = adopt(std::move(o));
  return out;
}

FileResult<std::uint32_t> PosixFileSystem::read(FileId file, std::uint64_t offset,
                                                std::span<std::uint8_t> buffer) {
  FileResult<std::uint32_t> out;
  Open* o = find_open(file);
  out.error = refusal(o, &Open::readable);
  if (!out.ok()) return out;
  // Comes after the handle check, so reading nothing from a bad handle is still an error.
  if (buffer.empty()) return out;
  // A stream has no offsets, and one read takes what is there. Looping to fill the buffer could
  // wait for input that does not come.
  if (o->stream) {
    ssize_t n;
    do {
      n = ::read(o->fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      out.error = dos_error_of(errno);
    } else {
      out.value = static_cast<std::uint32_t>(n);
    }
    return out;
  }
  if (held_elsewhere(o->fd, offset, buffer.size())) {
    out.error = dos_error::kAccessDenied;
    return out;
  }
  std::size_t done = 0;
  // pread may return less than asked, so the loop goes on until the buffer is full or the file
  // ends. Asking for 512 bytes at offset 200 of a 300-byte file gives 100, then 0, and the result
  // is 100 without an error.
  while (done < buffer.size()) {
    ssize_t n = ::pread(o->fd, buffer.data() + done, buffer.size() - done,
                        static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes already read are reported in place of the error.
      if (done > 0) break;
      out.error = dos_error_of(errno);
      return out;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.value = static_cast<std::uint32_t>(done);
  return out;
}

FileResult<std::uint32_t> PosixFileSystem::write(FileId file, std::uint64_t offset,
                                                 std::span<const std::uint8_t> data) {
  FileResult<std::uint32_t> out;
  Open* o = find_open(file);
  out.error = refusal(o, &Open::writable);
  if (!out.ok()) return out;
  if (data.empty()) return out;
  if (o->stream) {
    ssize_t n;
    do {
      n = ::write(o->fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    // A stream that cannot take anything now, or is full, counts as zero bytes written and no
    // error.
    if (n < 0 && errno != EAGAIN && errno != ENOSPC) {
      out.error = dos_error_of(errno);
    } else {
      out.value = n < 0 ? 0 : static_cast<std::uint32_t>(n);
    }
    return out;
  }
  if (held_elsewhere(o->fd, offset, data.size())) {
    out.error = dos_error::kAccessDenied;
    return out;
  }
  // If 1000 bytes are given and the disk takes 600, the next pwrite fails with ENOSPC and the
  // result is 600 without an error.
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n =
        ::pwrite(o->fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      int err = errno;
      if (err == EINTR) continue;
      // A full disk is a short write, as DOS reports it; the caller compares the counts.
      if (err == ENOSPC || err == EDQUOT || err == EFBIG || done > 0) break;
      out.error = dos_error_of(err);
      return out;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.value = static_cast<std::uint32_t>(done);
  return out;
}

std::uint16_t PosixFileSystem::truncate(FileId file, std::uint64_t size) {
  Open* o = find_open(file);
  if (o == nullptr) return dos_error::kInvalidHandle;
  if (!o->writable) return dos_error::kAccessDenied;
  // A size past the end makes the file longer, with zeros in the new part.
  if (::ftruncate(o->fd, static_cast<off_t>(size)) != 0) {
    return errno == ENOSPC ? dos_error::kNone : dos_error_of(errno);
  }
  return dos_error::kNone;
}

FileResult<std::uint64_t> PosixFileSystem::size(FileId file) {
  FileResult<std::uint64_t> out;
  Open* o = find_open(file);
  struct stat st {};
  if (o == nullptr) {
    out.error = dos_error::kInvalidHandle;
  } else if (::fstat(o->fd, &st) != 0) {
    out.error = dos_error_of(errno);
  } else {
    out.value = static_cast<std::uint64_t>(st.st_size);
  }
  return out;
}

std::uint16_t PosixFileSystem::close(FileId file) {
  Open* o = find_open(file);
  if (o == nullptr) return dos_error::kInvalidHandle;
  ::close(o->fd);
  // The slot is emptied, not taken out of the table, because that would shift the numbers of the
  // files after it.
  open_[static_cast<std::size_t>(file)].reset();
  return dos_error::kNone;
}

int PosixFileSystem::drive_of(FileId file) {
  Open* o = find_open(file);
  return o == nullptr ? -1 : o->drive;
}

bool PosixFileSystem::is_device(FileId file) {
  Open* o = find_open(file);
  // True for pipes and sockets as well as character devices.
  return o != nullptr && o->stream;
}

std::uint16_t PosixFileSystem::remove(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok()) return r.error;
  if (!r.value.exists || r.value.wildcard) return dos_error::kFileNotFound;
  if (r.value.directory) return dos_error::kAccessDenied;
  // A read-only file and a file someone has open are not deleted, as under file sharing.
  if (::access(r.value.host.c_str(), W_OK) != 0) return dos_error::kAccessDenied;
  // O_NONBLOCK keeps the open from waiting when the name is a pipe with no writer. The descriptor
  // serves to look for another opener's share tokens.
  int fd = ::open(r.value.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    bool in_use = held_elsewhere(fd, kShareTokenBase, 4);
    ::close(fd);
    if (in_use) return dos_error::kAccessDenied;
  }
  // The host asks for write permission on the directory, not on the file, so unlink alone would
  // let a read-only file go; the access test above prevents it.
  if (::unlink(r.value.host.c_str()) != 0) return dos_error_of(errno);
  return dos_error::kNone;
}

// Moves a file or a directory to a name that must be free; replace is the one that overwrites.
std::uint16_t PosixFileSystem::rename(std::string_view from, std::string_view to) {
  auto a = resolve(from);
  if (!a.ok()) return a.error;
  if (!a.value.exists || a.value.wildcard) return dos_error::kFileNotFound;
  auto b = resolve(to);
  if (!b.ok()) return b.error;
  if (b.value.wildcard || b.value.root) return dos_error::kPathNotFound;
  // The drives are compared when both paths have one; a negative number means none.
  if (a.value.drive >= 0 && b.value.drive >= 0 && a.value.drive != b.value.drive) {
    return dos_error::kNotSameDevice;
  }
  if (b.value.exists) return dos_error::kAccessDenied;
  // RENAME_NOREPLACE makes the check and the move one step, so a target that appears after resolve
  // is not overwritten. It fails with EEXIST, which becomes kAccessDenied.
  if (::renameat2(AT_FDCWD, a.value.host.c_str(), AT_FDCWD, b.value.host.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return dos_error::kNone;
  }
  int err = errno;
  // EINVAL comes from a file system without support for the flag, ENOSYS from a kernel without the
  // call.
  if (err == EINVAL || err == ENOSYS) {
    // The host file system cannot refuse to replace; the target was checked above.
    if (exists(b.value.host)) return dos_error::kAccessDenied;
    if (::rename(a.value.host.c_str(), b.value.host.c_str()) == 0) return dos_error::kNone;
    err = errno;
  }
  return err == ENOENT ? dos_error::kPathNotFound : dos_error_of(err);
}

std::uint16_t PosixFileSystem::replace(std::string_view from, std::string_view to) {
  auto a = resolve(from);
  if (!a.ok()) return a.error;
  if (!a.value.exists || a.value.wildcard) return dos_error::kFileNotFound;
  if (a.value.directory) return dos_error::kAccessDenied;
  auto b = resolve(to);
  if (!b.ok()) return b.error;
  if (b.value.wildcard || b.value.root) return dos_error::kPathNotFound;
  if (a.value.drive >= 0 && b.value.drive >= 0 && a.value.drive != b.value.drive) {
    return dos_error::kNotSameDevice;
  }
  if (b.value.exists) {
    if (b.value.directory) return dos_error::kAccessDenied;
    // A file the sysop made read-only stays, as a delete would leave it.
    if (::access(b.value.host.c_str(), W_OK) != 0) return dos_error::kAccessDenied;
    struct stat st {};
    // The new file takes over the old one's permission bits, and does so before the rename, so
    // that it does not appear under the target name with its own.
    if (::stat(b.value.host.c_str(), &st) == 0) ::chmod(a.value.host.c_str(), st.st_mode & 07777);
  }
  // rename swaps the file in one step: whoever opens the target name gets the old contents or the
  // new, and those who have the old file open keep it.
  if (::rename(a.value.host.c_str(), b.value.host.c_str()) == 0) return dos_error::kNone;
  const int err = errno;
  return err == ENOENT ? dos_error::kPathNotFound : dos_error_of(err);
}

std::uint16_t PosixFileSystem::make_directory(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok()) return r.error;
  if (r.value.exists || r.value.wildcard) return dos_error::kAccessDenied;
  if (::mkdir(r.value.host.c_str(), 0777) != 0) {
    return errno == ENOENT ? dos_error::kPathNotFound : dos_error_of(errno);
  }
  return dos_error::kNone;
}

std::uint16_t PosixFileSystem::remove_directory(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok()) return r.error;
  if (!r.value.exists || !r.value.directory) return dos_error::kPathNotFound;
  if (r.value.root) return dos_error::kAccessDenied;
  // Just the current directory itself is compared here. A directory above it is not empty, so
  // rmdir refuses it with ENOTEMPTY, which becomes kAccessDenied.
  if (r.value.drive >= 0 &&
      current_dir_[static_cast<std::size_t>(r.value.drive)] == r.value.components) {
    return dos_error::kCurrentDirectory;
  }
  if (::rmdir(r.value.host.c_str()) != 0) return dos_error_of(errno);
  return dos_error::kNone;
}

FileResult<FileInfo> PosixFileSystem::stat(std::string_view path) {
  FileResult<FileInfo> out;
  auto r = resolve(path);
  if (!r.ok()) {
    out.error = r.error;
    return out;
  }
  if (!r.value.exists) {
    out.error = dos_error::kFileNotFound;
    return out;
  }
  // With no components there is no last one to take the name from, and back() would be undefined.
  return info_of(r.value.host, r.value.components.empty() ? "" : r.value.components.back());
}

FileResult<std::vector<FileInfo>> PosixFileSystem::list(std::string_view directory) {
  FileResult<std::vector<FileInfo>> out;
  auto r = resolve(directory);
  if (!r.ok()) {
    out.error = r.error;
    return out;
  }
  if (!r.value.exists || !r.value.directory) {
    out.error = dos_error::kPathNotFound;
    return out;
  }
  DIR* dir = ::opendir(r.value.host.c_str());
  if (dir == nullptr) {
    out.error = dos_error_of(errno);
    return out;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    // The name is copied because the next readdir may overwrite the entry it points into.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  // readdir promises no order. The sort is by byte value, so capitals come before small letters.
  std::sort(names.begin(), names.end());
  for (std::string& name : names) {
    auto info = info_of(join(r.value.host, {name}), name);
    if (info.ok()) out.value.push_back(std::move(info.value));  // a dangling link shows nothing
  }
  return out;
}

}  // namespace host
