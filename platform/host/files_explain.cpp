// Why a DOS path could not be used, told from what the host shows now.
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/host/files.h"
#include "platform/host/files_internal.h"

namespace host {

using namespace files_detail;

namespace {

// The path may name a file that does not exist yet, so the space is asked of its folder instead.
// f_bavail counts the blocks open to unprivileged processes, so a disk with only its reserve left
// counts as full. A failed statvfs counts as not full.
bool disk_full(const std::string& host) {
  std::string folder = host;
  if (!is_directory(folder)) {
    const std::size_t slash = folder.rfind('/');
    // A slash at 0 must give "/", since substr(0, 0) would be empty: "/srv/X.DAT" asks "/srv", and
    // "/X.DAT" asks "/".
    folder = slash == std::string::npos || slash == 0 ? "/" : folder.substr(0, slash);
  }
  struct statvfs vfs {};
  return ::statvfs(folder.c_str(), &vfs) == 0 && vfs.f_bavail == 0;
}

// The reason for a file that is there.
std::string reason_for_existing(const std::string& host, std::uint16_t error) {
  if (is_directory(host)) return "is a directory";
  switch (error) {
    case dos_error::kSharingViolation:
      return "in use by another program, whose sharing mode forbids this";
    case dos_error::kLockViolation:
      return "locked by another program";
    case dos_error::kTooManyOpenFiles:
      return "too many files open";
    case dos_error::kAccessDenied:
      // Permissions are ruled out first; only a file that passes both tests is put down to a
      // region lock.
      if (::access(host.c_str(), R_OK) != 0) return "permission denied (it cannot be read)";
      if (::access(host.c_str(), W_OK) != 0) return "permission denied (it cannot be written)";
      return "access denied: a part of it is locked by another program";
    case dos_error::kNone:
    case dos_error::kGeneralFailure:
      if (disk_full(host)) return "the disk is full";
      return error == dos_error::kNone ? "the disk took only part of a write"
                                       : "input/output error";
    default:
      return "DOS error " + std::to_string(error);
  }
}

}  // namespace

// resolve gives the same path-not-found error for several drive troubles, so the drive is checked
// here first to tell them apart. Those early returns leave host empty.
PathAccount PosixFileSystem::explain(std::string_view path, std::uint16_t error) {
  PathAccount out;
  const std::size_t nul = path.find('\0');
  if (nul != std::string_view::npos) path = path.substr(0, nul);
  // A drive the environment did not map but that stands for the working folder: the likely
  // mistake is the missing variable, not the missing file.
  std::string stand_in;
  if (!path.empty() && path.front() != '/') {
    int drive = current_drive_;
    // A character that is no letter falls outside the range tested next: "1:" gives 49 - 65 = -16.
    if (path.size() >= 2 && path[1] == ':') drive = upper_ascii(path[0]) - 'A';
    if (drive < 0 || drive > 25) {
      out.reason = "a drive letter is A to Z";
      return out;
    }
    const auto d = static_cast<std::size_t>(drive);
    const std::string letter(1, static_cast<char>('A' + drive));
    if (root_[d].empty()) {
      out.reason = "drive " + letter + ": is not mapped: set TALLYSCOPE_DRIVE_" + letter;
      return out;
    }
    // given_root_ is empty only for the letter the constructor lent to the working directory,
    // which has just its root to show.
    const std::string& named = given_root_[d].empty() ? root_[d] : given_root_[d];
    if (!exists(root_[d])) {
      out.reason = letter + ": is " + named + ", which does not exist";
      return out;
    }
    if (!is_directory(root_[d])) {
      out.reason = letter + ": is " + named + ", which is not a folder";
      return out;
    }
    if (given_root_[d].empty()) {
      stand_in = "; drive " + letter + ": is not mapped (set TALLYSCOPE_DRIVE_" + letter +
                 "), so it is the working folder " + root_[d];
    }
  }
  // host is copied before the error is tested, because resolve fills it in even when a folder on
  // the way is missing.
  auto r = resolve(path);
  out.host = r.value.host;
  if (!r.ok()) {
    if (r.value.missing.empty()) {
      out.reason = "not a path";
    } else if (exists(r.value.missing)) {
      out.reason = r.value.missing + " is not a folder";
    } else {
      out.reason = "no such folder " + r.value.missing;
    }
    out.reason += stand_in;
    return out;
  }
  // A host file whose real name holds * or ? exists, so it gets an ordinary reason.
  if (r.value.wildcard && !r.value.exists) {
    out.reason = "a name with * or ? is a pattern, not a file";
  } else if (!r.value.exists) {
    out.reason = "no such file";
  } else {
    out.reason = reason_for_existing(r.value.host, error);
  }
  if (!r.ok() || !r.value.exists) out.reason += stand_in;
  return out;
}

}  // namespace host
