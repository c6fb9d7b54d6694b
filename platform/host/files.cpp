#include "platform/host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/host/environment.h"

namespace host {

namespace {

// The share tokens, as offsets from kShareTokenBase.
constexpr std::uint64_t kTokenRead = 0;
constexpr std::uint64_t kTokenWrite = 1;
constexpr std::uint64_t kTokenDenyRead = 2;
constexpr std::uint64_t kTokenDenyWrite = 3;

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  }
  return true;
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::string join(std::string_view root, const std::vector<std::string>& components) {
  std::string out(root);
  for (const std::string& c : components) {
    if (out.empty() || out.back() != '/') out += '/';
    out += c;
  }
  if (out.empty()) out = "/";
  return out;
}

std::vector<std::string> split(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    std::size_t start = i;
    while (i < path.size() && !is_separator(path[i])) ++i;
    if (i > start) out.emplace_back(path.substr(start, i - start));
  }
  return out;
}

// An absolute, normalised host path: symbolic links resolved where the directory exists.
std::string canonical(std::string_view path) {
  std::string p(path);
  char* real = ::realpath(p.c_str(), nullptr);
  if (real == nullptr) return p;
  std::string out(real);
  std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc.
  return out;
}

std::uint16_t dos_error_of(int err) {
  switch (err) {
    case 0:
      return file_error::kNone;
    case ENOENT:
      return file_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return file_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return file_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return file_error::kAccessDenied;
    case EBADF:
      return file_error::kInvalidHandle;
    case EXDEV:
      return file_error::kNotSameDevice;
    case EAGAIN:
      return file_error::kLockViolation;
    default:
      return file_error::kGeneralFailure;
  }
}

WallTime wall_time_of(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  WallTime w;
  w.year = tm.tm_year + 1900;
  w.month = tm.tm_mon + 1;
  w.day = tm.tm_mday;
  w.weekday = tm.tm_wday;
  w.hour = tm.tm_hour;
  w.minute = tm.tm_min;
  w.second = tm.tm_sec;
  return w;
}

// Looks for a name in a host directory: the exact name first, then the first case-insensitive
// match in byte order. Empty when there is none.
std::string find_entry(const std::string& directory, const std::string& name) {
  struct stat st {};
  if (name.size() <= 255 && ::lstat(join(directory, {name}).c_str(), &st) == 0) return name;
  std::string best;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return best;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (same_name_ignoring_case(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(dir);
  return best;
}

bool is_directory(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0;
}

// Open-file-description lock requests on one description.
bool set_lock(int fd, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another description holds a lock on part of the range.
bool held_elsewhere(int fd, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool reads(Access a) {
  return a != Access::kWrite;
}
bool writes(Access a) {
  return a != Access::kRead;
}
bool denies_read(Sharing s) {
  return s == Sharing::kDenyAll || s == Sharing::kDenyRead;
}
bool denies_write(Sharing s) {
  return s == Sharing::kDenyAll || s == Sharing::kDenyWrite;
}

// Takes this opener's share tokens, then looks for the tokens of others that forbid the open.
// On a conflict the tokens are let go again. A description that cannot be read holds no tokens
// (the host refuses shared locks on it) but is still checked against the others.
bool take_share_tokens(int fd, Access access, Sharing sharing) {
  auto take = [&](std::uint64_t token) { set_lock(fd, F_RDLCK, kShareTokenBase + token, 1); };
  if (reads(access)) take(kTokenRead);
  if (writes(access)) take(kTokenWrite);
  if (denies_read(sharing)) take(kTokenDenyRead);
  if (denies_write(sharing)) take(kTokenDenyWrite);

  auto taken = [&](std::uint64_t token) { return held_elsewhere(fd, kShareTokenBase + token, 1); };
  bool conflict =
      (reads(access) && taken(kTokenDenyRead)) || (writes(access) && taken(kTokenDenyWrite)) ||
      (denies_read(sharing) && taken(kTokenRead)) || (denies_write(sharing) && taken(kTokenWrite));
  if (conflict) set_lock(fd, F_UNLCK, kShareTokenBase, 4);
  return !conflict;
}

}  // namespace

struct PosixFileSystem::Resolved {
  int drive = -1;                       // -1: a host path
  std::vector<std::string> components;  // below the drive root (host path: below "/")
  std::string host;                     // the host path
  bool exists = false;                  // the last component exists (a drive root always does)
  bool directory = false;
  bool wildcard = false;  // the last component holds * or ?
  bool root = false;      // the path names the root itself
};

struct PosixFileSystem::Open {
  int fd = -1;
  int drive = -1;
  bool readable = false;
  bool writable = false;
  bool stream = false;                                         // a character device, pipe or socket
  std::vector<std::pair<std::uint64_t, std::uint64_t>> locks;  // offset, length
};

DriveMap drives_from_environment(Environment& env) {
  DriveMap map;
  for (int d = 0; d < 26; ++d) {
    std::string name = "TALLYSCOPE_DRIVE_";
    name += static_cast<char>('A' + d);
    if (auto v = env.get(name)) map.drive[static_cast<std::size_t>(d)] = *v;
  }
  return map;
}

PosixFileSystem::PosixFileSystem(const DriveMap& drives, std::string_view working_directory) {
  std::string cwd(working_directory);
  if (cwd.empty()) {
    char* here = ::getcwd(nullptr, 0);
    if (here != nullptr) {
      cwd = here;
      std::free(here);  // NOLINT(cppcoreguidelines-no-malloc): getcwd allocates with malloc.
    } else {
      cwd = "/";
    }
  }
  cwd = canonical(cwd);
  for (std::size_t d = 0; d < 26; ++d) {
    if (drives.drive[d].empty()) continue;
    std::string root = drives.drive[d];
    if (root.front() != '/') root = join(cwd, {root});
    root = canonical(root);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    root_[d] = root;
  }
  int drive = -1;
  std::vector<std::string> below;
  if (locate(cwd, drive, below)) {
    current_drive_ = drive;
    current_dir_[static_cast<std::size_t>(drive)] = below;
    return;
  }
  for (int d = 2; d < 28; ++d) {
    std::size_t letter = static_cast<std::size_t>(d % 26);
    if (root_[letter].empty()) {
      root_[letter] = cwd;
      current_drive_ = static_cast<int>(letter);
      return;
    }
  }
  current_drive_ = 2;  // every letter is mapped; the working directory has no drive
}

PosixFileSystem::~PosixFileSystem() {
  for (auto& o : open_) {
    if (o) ::close(o->fd);
  }
}

// Finds the drive whose root holds a host path (the deepest root) and the components below it.
bool PosixFileSystem::locate(const std::string& host, int& drive,
                             std::vector<std::string>& components) const {
  std::vector<std::string> path = split(host);
  std::size_t best_depth = 0;
  drive = -1;
  for (std::size_t d = 0; d < 26; ++d) {
    if (root_[d].empty()) continue;
    std::vector<std::string> root = split(root_[d]);
    if (root.size() > path.size() || !std::equal(root.begin(), root.end(), path.begin())) continue;
    if (drive < 0 || root.size() > best_depth) {
      drive = static_cast<int>(d);
      best_depth = root.size();
    }
  }
  if (drive < 0) return false;
  components.assign(path.begin() + static_cast<std::ptrdiff_t>(best_depth), path.end());
  return true;
}

FileResult<PosixFileSystem::Resolved> PosixFileSystem::resolve(std::string_view path) const {
  FileResult<Resolved> out;
  Resolved& r = out.value;
  std::size_t nul = path.find('\0');
  if (nul != std::string_view::npos) path = path.substr(0, nul);
  if (path.empty()) {
    out.error = file_error::kPathNotFound;
    return out;
  }
  std::string root;
  std::vector<std::string> start;
  if (path.front() == '/') {
    r.drive = -1;
    root = "";
  } else {
    int drive = current_drive_;
    if (path.size() >= 2 && path[1] == ':') {
      char letter = upper_ascii(path[0]);
      if (letter < 'A' || letter > 'Z') {
        out.error = file_error::kPathNotFound;
        return out;
      }
      drive = letter - 'A';
      path.remove_prefix(2);
    }
    if (drive < 0 || drive > 25 || root_[static_cast<std::size_t>(drive)].empty()) {
      out.error = file_error::kPathNotFound;
      return out;
    }
    r.drive = drive;
    root = root_[static_cast<std::size_t>(drive)];
    if (path.empty() || !is_separator(path.front()))
      start = current_dir_[static_cast<std::size_t>(drive)];
  }

  // Walk the components, finding each on the host. The current directory's components are
  // already host names but may have gone since; they are looked up like the rest.
  std::vector<std::string> names = start;
  for (std::string& c : split(path)) {
    // DOS drops the dots that end a name ("README." is README); a host path means what it says.
    if (r.drive >= 0 && c != "." && c != "..") {
      while (!c.empty() && c.back() == '.') c.pop_back();
      if (c.empty()) continue;
    }
    names.push_back(std::move(c));
  }
  std::vector<std::string> logical;
  for (std::string& c : names) {
    if (c == ".") continue;
    if (c == "..") {
      if (!logical.empty()) logical.pop_back();
      continue;
    }
    logical.push_back(std::move(c));
  }
  if (logical.empty()) {
    r.root = true;
    r.host = root.empty() ? "/" : root;
    r.exists = is_directory(r.host);
    r.directory = r.exists;
    if (!r.exists) out.error = file_error::kPathNotFound;
    return out;
  }
  std::string here = root.empty() ? "/" : root;
  if (!is_directory(here)) {
    out.error = file_error::kPathNotFound;
    return out;
  }
  for (std::size_t i = 0; i < logical.size(); ++i) {
    const bool last = i + 1 == logical.size();
    std::string found = find_entry(here, logical[i]);
    if (found.empty()) {
      if (!last) {
        out.error = file_error::kPathNotFound;
        return out;
      }
      r.components.push_back(logical[i]);
      here = join(here, {logical[i]});
      r.wildcard = has_wildcard(logical[i]);
      break;
    }
    r.components.push_back(found);
    here = join(here, {found});
    if (!last) {
      if (!is_directory(here)) {
        out.error = file_error::kPathNotFound;
        return out;
      }
    } else {
      r.exists = true;
      r.directory = is_directory(here);
      r.wildcard = has_wildcard(logical[i]);
    }
  }
  r.host = here;
  return out;
}

PosixFileSystem::Open* PosixFileSystem::find_open(FileId file) {
  if (file < 0 || static_cast<std::size_t>(file) >= open_.size()) return nullptr;
  return open_[static_cast<std::size_t>(file)].get();
}

namespace {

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
  if (err != EACCES && err != EPERM && err != EROFS && err != ETXTBSY) return -1;
  if (writes(access) && reads(access)) return -1;
  int flags = writes(access) ? O_WRONLY : O_RDONLY;
  fd = ::open(host.c_str(), flags | O_CLOEXEC | extra_flags, 0666);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  readable = !writes(access);
  writable = writes(access);
  return fd;
}

}  // namespace

FileResult<FileId> PosixFileSystem::open(std::string_view path, Access access, Sharing sharing) {
  FileResult<FileId> out;
  auto r = resolve(path);
  if (!r.ok()) {
    out.error = r.error;
    return out;
  }
  if (!r.value.exists || r.value.wildcard) {
    out.error = file_error::kFileNotFound;
    return out;
  }
  if (r.value.directory) {
    out.error = file_error::kAccessDenied;
    return out;
  }
  auto o = std::make_unique<Open>();
  int err = 0;
  o->fd = open_descriptor(r.value.host, access, O_NOCTTY, o->readable, o->writable, err);
  if (o->fd < 0) {
    out.error = err == ENOENT ? file_error::kFileNotFound : dos_error_of(err);
    return out;
  }
  struct stat st {};
  if (::fstat(o->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(o->fd);
    out.error = file_error::kAccessDenied;
    return out;
  }
  o->stream = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  if (!take_share_tokens(o->fd, access, sharing)) {
    ::close(o->fd);
    out.error = file_error::kSharingViolation;
    return out;
  }
  o->drive = r.value.drive;
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (!open_[i]) {
      open_[i] = std::move(o);
      out.value = static_cast<FileId>(i);
      return out;
    }
  }
  open_.push_back(std::move(o));
  out.value = static_cast<FileId>(open_.size() - 1);
  return out;
}

FileResult<FileId> PosixFileSystem::create(std::string_view path, bool read_only) {
  FileResult<FileId> out;
  auto r = resolve(path);
  if (!r.ok()) {
    out.error = r.error;
    return out;
  }
  if (r.value.wildcard || r.value.root) {
    out.error = file_error::kPathNotFound;
    return out;
  }
  if (r.value.directory) {
    out.error = file_error::kAccessDenied;
    return out;
  }
  auto o = std::make_unique<Open>();
  o->fd = ::open(r.value.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY,
                 read_only ? 0444 : 0666);
  if (o->fd < 0) {
    int err = errno;
    out.error = err == ENOENT ? file_error::kPathNotFound : dos_error_of(err);
    return out;
  }
  o->readable = o->writable = true;
  if (!take_share_tokens(o->fd, Access::kReadWrite, Sharing::kCompatibility)) {
    ::close(o->fd);
    out.error = file_error::kSharingViolation;
    return out;
  }
  struct stat st {};
  if (::fstat(o->fd, &st) == 0) {
    o->stream = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  }
  if (!o->stream && ::ftruncate(o->fd, 0) != 0) {
    int err = errno;
    ::close(o->fd);
    out.error = dos_error_of(err);
    return out;
  }
  o->drive = r.value.drive;
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (!open_[i]) {
      open_[i] = std::move(o);
      out.value = static_cast<FileId>(i);
      return out;
    }
  }
  open_.push_back(std::move(o));
  out.value = static_cast<FileId>(open_.size() - 1);
  return out;
}

FileResult<std::uint32_t> PosixFileSystem::read(FileId file, std::uint64_t offset,
                                                std::span<std::uint8_t> buffer) {
  FileResult<std::uint32_t> out;
  Open* o = find_open(file);
  if (o == nullptr) {
    out.error = file_error::kInvalidHandle;
    return out;
  }
  if (!o->readable) {
    out.error = file_error::kAccessDenied;
    return out;
  }
  if (buffer.empty()) return out;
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
    out.error = file_error::kAccessDenied;
    return out;
  }
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::pread(o->fd, buffer.data() + done, buffer.size() - done,
                        static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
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
  if (o == nullptr) {
    out.error = file_error::kInvalidHandle;
    return out;
  }
  if (!o->writable) {
    out.error = file_error::kAccessDenied;
    return out;
  }
  if (data.empty()) return out;
  if (o->stream) {
    ssize_t n;
    do {
      n = ::write(o->fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN && errno != ENOSPC) {
      out.error = dos_error_of(errno);
    } else {
      out.value = n < 0 ? 0 : static_cast<std::uint32_t>(n);
    }
    return out;
  }
  if (held_elsewhere(o->fd, offset, data.size())) {
    out.error = file_error::kAccessDenied;
    return out;
  }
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
  if (o == nullptr) return file_error::kInvalidHandle;
  if (!o->writable) return file_error::kAccessDenied;
  if (::ftruncate(o->fd, static_cast<off_t>(size)) != 0) {
    return errno == ENOSPC ? file_error::kNone : dos_error_of(errno);
  }
  return file_error::kNone;
}

FileResult<std::uint64_t> PosixFileSystem::size(FileId file) {
  FileResult<std::uint64_t> out;
  Open* o = find_open(file);
  struct stat st {};
  if (o == nullptr) {
    out.error = file_error::kInvalidHandle;
  } else if (::fstat(o->fd, &st) != 0) {
    out.error = dos_error_of(errno);
  } else {
    out.value = static_cast<std::uint64_t>(st.st_size);
  }
  return out;
}

std::uint16_t PosixFileSystem::close(FileId file) {
  Open* o = find_open(file);
  if (o == nullptr) return file_error::kInvalidHandle;
  ::close(o->fd);
  open_[static_cast<std::size_t>(file)].reset();
  return file_error::kNone;
}

std::uint16_t PosixFileSystem::lock(FileId file, std::uint64_t offset, std::uint64_t length) {
  Open* o = find_open(file);
  if (o == nullptr) return file_error::kInvalidHandle;
  if (length == 0) return file_error::kNone;  // nothing to lock
  if (offset + length > kShareTokenBase) return file_error::kLockViolation;
  for (const auto& [start, len] : o->locks) {
    if (offset < start + len && start < offset + length) return file_error::kLockViolation;
  }
  // A description that cannot write can only hold a shared lock; the look below then keeps a
  // second shared holder out as the exclusive lock would.
  if (!set_lock(o->fd, o->writable ? F_WRLCK : F_RDLCK, offset, length)) {
    int err = errno;
    return err == EAGAIN || err == EACCES ? file_error::kLockViolation : dos_error_of(err);
  }
  if (!o->writable && held_elsewhere(o->fd, offset, length)) {
    set_lock(o->fd, F_UNLCK, offset, length);
    return file_error::kLockViolation;
  }
  o->locks.emplace_back(offset, length);
  return file_error::kNone;
}

std::uint16_t PosixFileSystem::unlock(FileId file, std::uint64_t offset, std::uint64_t length) {
  Open* o = find_open(file);
  if (o == nullptr) return file_error::kInvalidHandle;
  if (length == 0) return file_error::kNone;
  auto it = std::find(o->locks.begin(), o->locks.end(), std::make_pair(offset, length));
  if (it == o->locks.end()) return file_error::kLockViolation;
  set_lock(o->fd, F_UNLCK, offset, length);
  o->locks.erase(it);
  return file_error::kNone;
}

int PosixFileSystem::drive_of(FileId file) {
  Open* o = find_open(file);
  return o == nullptr ? -1 : o->drive;
}

bool PosixFileSystem::is_device(FileId file) {
  Open* o = find_open(file);
  return o != nullptr && o->stream;
}

std::uint16_t PosixFileSystem::remove(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok()) return r.error;
  if (!r.value.exists || r.value.wildcard) return file_error::kFileNotFound;
  if (r.value.directory) return file_error::kAccessDenied;
  // A read-only file and a file someone has open are not deleted, as under file sharing.
  if (::access(r.value.host.c_str(), W_OK) != 0) return file_error::kAccessDenied;
  int fd = ::open(r.value.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    bool in_use = held_elsewhere(fd, kShareTokenBase, 4);
    ::close(fd);
    if (in_use) return file_error::kAccessDenied;
  }
  if (::unlink(r.value.host.c_str()) != 0) return dos_error_of(errno);
  return file_error::kNone;
}

std::uint16_t PosixFileSystem::rename(std::string_view from, std::string_view to) {
  auto a = resolve(from);
  if (!a.ok()) return a.error;
  if (!a.value.exists || a.value.wildcard) return file_error::kFileNotFound;
  auto b = resolve(to);
  if (!b.ok()) return b.error;
  if (b.value.wildcard || b.value.root) return file_error::kPathNotFound;
  if (a.value.drive >= 0 && b.value.drive >= 0 && a.value.drive != b.value.drive) {
    return file_error::kNotSameDevice;
  }
  if (b.value.exists) return file_error::kAccessDenied;
  if (::renameat2(AT_FDCWD, a.value.host.c_str(), AT_FDCWD, b.value.host.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return file_error::kNone;
  }
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // The host file system cannot refuse to replace; the target was checked above.
    if (exists(b.value.host)) return file_error::kAccessDenied;
    if (::rename(a.value.host.c_str(), b.value.host.c_str()) == 0) return file_error::kNone;
    err = errno;
  }
  return err == ENOENT ? file_error::kPathNotFound : dos_error_of(err);
}

std::uint16_t PosixFileSystem::make_directory(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok()) return r.error;
  if (r.value.exists || r.value.wildcard) return file_error::kAccessDenied;
  if (::mkdir(r.value.host.c_str(), 0777) != 0) {
    return errno == ENOENT ? file_error::kPathNotFound : dos_error_of(errno);
  }
  return file_error::kNone;
}

std::uint16_t PosixFileSystem::remove_directory(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok()) return r.error;
  if (!r.value.exists || !r.value.directory) return file_error::kPathNotFound;
  if (r.value.root) return file_error::kAccessDenied;
  if (r.value.drive >= 0 &&
      current_dir_[static_cast<std::size_t>(r.value.drive)] == r.value.components) {
    return file_error::kCurrentDirectory;
  }
  if (::rmdir(r.value.host.c_str()) != 0) return dos_error_of(errno);
  return file_error::kNone;
}

namespace {

FileResult<FileInfo> info_of(const std::string& host, std::string name) {
  FileResult<FileInfo> out;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    out.error = dos_error_of(errno);
    return out;
  }
  FileInfo& f = out.value;
  f.name = std::move(name);
  f.directory = S_ISDIR(st.st_mode);
  f.read_only = !f.directory && ::access(host.c_str(), W_OK) != 0;
  f.hidden = !f.name.empty() && f.name.front() == '.';
  f.size = f.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
  f.modified = wall_time_of(st.st_mtime);
  return out;
}

}  // namespace

FileResult<FileInfo> PosixFileSystem::stat(std::string_view path) {
  FileResult<FileInfo> out;
  auto r = resolve(path);
  if (!r.ok()) {
    out.error = r.error;
    return out;
  }
  if (!r.value.exists) {
    out.error = file_error::kFileNotFound;
    return out;
  }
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
    out.error = file_error::kPathNotFound;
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
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (std::string& name : names) {
    auto info = info_of(join(r.value.host, {name}), name);
    if (info.ok()) out.value.push_back(std::move(info.value));  // a dangling link shows nothing
  }
  return out;
}

int PosixFileSystem::current_drive() {
  return current_drive_;
}

std::uint16_t PosixFileSystem::set_current_drive(int drive) {
  if (drive < 0 || drive > 25 || root_[static_cast<std::size_t>(drive)].empty()) {
    return file_error::kInvalidDrive;
  }
  current_drive_ = drive;
  return file_error::kNone;
}

FileResult<std::string> PosixFileSystem::current_directory(int drive) {
  FileResult<std::string> out;
  if (drive < 0) drive = current_drive_;
  if (drive > 25 || root_[static_cast<std::size_t>(drive)].empty()) {
    out.error = file_error::kInvalidDrive;
    return out;
  }
  for (const std::string& c : current_dir_[static_cast<std::size_t>(drive)]) {
    if (!out.value.empty()) out.value += '\\';
    out.value += c;
  }
  return out;
}

std::uint16_t PosixFileSystem::change_directory(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok()) return r.error;
  if (!r.value.exists || !r.value.directory) return file_error::kPathNotFound;
  int drive = r.value.drive;
  std::vector<std::string> below = r.value.components;
  if (drive < 0 && !locate(canonical(r.value.host), drive, below)) {
    return file_error::kPathNotFound;  // a host directory outside every drive has no DOS name
  }
  current_dir_[static_cast<std::size_t>(drive)] = std::move(below);
  return file_error::kNone;
}

FileResult<std::string> PosixFileSystem::host_path(std::string_view path) {
  FileResult<std::string> out;
  auto r = resolve(path);
  out.error = r.error;
  if (r.ok()) out.value = r.value.host;
  return out;
}

}  // namespace host
