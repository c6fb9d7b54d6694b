// What the POSIX file system's parts share: its private records and the host helpers that more
// than one of them uses. Only platform/host/files*.cpp include this.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/files.h"

namespace host {

struct PosixFileSystem::Resolved {
  int drive = -1;                       // -1: a host path
  std::vector<std::string> components;  // below the drive root (host path: below "/")
  std::string host;                     // the host path
  bool exists = false;                  // the last component exists (a drive root always does)
  bool directory = false;
  bool wildcard = false;  // the last component holds * or ?
  bool root = false;      // the path names the root itself
  std::string missing;    // after "path not found": the folder on the way that is not there
};

struct PosixFileSystem::Open {
  int fd = -1;
  int drive = -1;
  bool readable = false;
  bool writable = false;
  bool stream = false;                                         // a character device, pipe or socket
  std::vector<std::pair<std::uint64_t, std::uint64_t>> locks;  // offset, length
};

namespace files_detail {

char upper_ascii(char c);
bool has_wildcard(std::string_view name);
// Joins components to a host directory with '/'.
std::string join(std::string_view root, const std::vector<std::string>& components);
// An absolute, normalised host path: symbolic links resolved where the directory exists.
std::string canonical(std::string_view path);
// The DOS error code for a host errno value.
std::uint16_t dos_error_of(int err);
bool is_directory(const std::string& host);
bool exists(const std::string& host);

bool reads(Access a);
bool writes(Access a);
// Open-file-description lock requests on one description.
bool set_lock(int fd, short type, std::uint64_t offset, std::uint64_t length);
// True when another description holds a lock on part of the range.
bool held_elsewhere(int fd, std::uint64_t offset, std::uint64_t length);
// Takes an opener's share tokens and looks for those of others that forbid the open; false (with
// the tokens let go) on a conflict.
bool take_share_tokens(int fd, Access access, Sharing sharing);

}  // namespace files_detail
}  // namespace host
