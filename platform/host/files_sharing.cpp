// DOS sharing modes and region locks on open-file-description locks (see files.h).
#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/files.h"
#include "platform/host/files_internal.h"

namespace host {

namespace files_detail {

namespace {

// The share tokens, as offsets from kShareTokenBase.
constexpr std::uint64_t kTokenRead = 0;
constexpr std::uint64_t kTokenWrite = 1;
constexpr std::uint64_t kTokenDenyRead = 2;
constexpr std::uint64_t kTokenDenyWrite = 3;

bool denies_read(Sharing s) {
  return s == Sharing::kDenyAll || s == Sharing::kDenyRead;
}

bool denies_write(Sharing s) {
  return s == Sharing::kDenyAll || s == Sharing::kDenyWrite;
}

}  // namespace

bool reads(Access a) {
  return a != Access::kWrite;
}

bool writes(Access a) {
  return a != Access::kRead;
}

bool set_lock(int fd, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool held_elsewhere(int fd, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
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

}  // namespace files_detail

using namespace files_detail;

std::uint16_t PosixFileSystem::lock(FileId file, std::uint64_t offset, std::uint64_t length) {
  Open* o = find_open(file);
  if (o == nullptr) return dos_error::kInvalidHandle;
  if (length == 0) return dos_error::kNone;  // nothing to lock
  if (offset + length > kShareTokenBase) return dos_error::kLockViolation;
  for (const auto& [start, len] : o->locks) {
    if (offset < start + len && start < offset + length) return dos_error::kLockViolation;
  }
  // A description that cannot write can only hold a shared lock; the look below then keeps a
  // second shared holder out as the exclusive lock would.
  if (!set_lock(o->fd, o->writable ? F_WRLCK : F_RDLCK, offset, length)) {
    int err = errno;
    return err == EAGAIN || err == EACCES ? dos_error::kLockViolation : dos_error_of(err);
  }
  if (!o->writable && held_elsewhere(o->fd, offset, length)) {
    set_lock(o->fd, F_UNLCK, offset, length);
    return dos_error::kLockViolation;
  }
  o->locks.emplace_back(offset, length);
  return dos_error::kNone;
}

std::uint16_t PosixFileSystem::unlock(FileId file, std::uint64_t offset, std::uint64_t length) {
  Open* o = find_open(file);
  if (o == nullptr) return dos_error::kInvalidHandle;
  if (length == 0) return dos_error::kNone;
  auto it = std::find(o->locks.begin(), o->locks.end(), std::make_pair(offset, length));
  if (it == o->locks.end()) return dos_error::kLockViolation;
  set_lock(o->fd, F_UNLCK, offset, length);
  o->locks.erase(it);
  return dos_error::kNone;
}

}  // namespace host
