// DOS paths on the host: drive letters, case-insensitive components, current directories.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/host/environment.h"
#include "platform/host/files.h"
#include "platform/host/files_internal.h"

namespace host {

namespace files_detail {

// Works on ASCII whatever the locale; bytes from 0x80 up pass unchanged, so accented letters match
// only themselves.
char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// A root that already ends in '/' gets no second one: "/" with PCB gives "/PCB". An empty root
// also gives an absolute path, and nothing at all gives "/".
std::string join(std::string_view root, const std::vector<std::string>& components) {
  std::string out(root);
  for (const std::string& c : components) {
    if (out.empty() || out.back() != '/') out += '/';
    out += c;
  }
  if (out.empty()) out = "/";
  return out;
}

// realpath fails when any part of the path does not exist; the path then comes back as given,
// neither made absolute nor tidied.
std::string canonical(std::string_view path) {
  std::string p(path);
  char* real = ::realpath(p.c_str(), nullptr);
  if (real == nullptr) return p;
  std::string out(real);
  std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc.
  return out;
}

// stat follows links, so a link to a directory counts as one.
bool is_directory(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat looks at the link itself, so a link whose target is gone still exists here while
// is_directory says no.
bool exists(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0;
}

}  // namespace files_detail

using namespace files_detail;

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  }
  return true;
}

// Runs of separators count as one and those at either end add nothing: "\PCB\\MAIN\" gives PCB and
// MAIN. A path of separators alone gives an empty list, which resolve takes as the root.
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

// Looks for a name in a host directory: the exact name first, then the first case-insensitive
// match in byte order. Empty when there is none.
std::string find_entry(const std::string& directory, const std::string& name) {
  struct stat st {};
  // The exact name costs one lstat and spares reading the directory. A name over 255 bytes skips
  // the probe and goes to the scan.
  if (name.size() <= 255 && ::lstat(join(directory, {name}).c_str(), &st) == 0) return name;
  std::string best;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return best;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    // readdir returns entries in no set order, so the smallest match is kept to make the choice
    // repeatable: of "Main" and "MAIN", the second wins because 'A' sorts before 'a'.
    if (same_name_ignoring_case(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(dir);
  return best;
}

}  // namespace

// A variable that is set but empty leaves its letter unmapped, just as an absent one does.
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
  // The working directory and the roots both go through canonical, since locate compares them name
  // by name and a link in one of them would hide a match.
  cwd = canonical(cwd);
  for (std::size_t d = 0; d < 26; ++d) {
    if (drives.drive[d].empty()) continue;
    given_root_[d] = drives.drive[d];
    std::string root = drives.drive[d];
    // A relative root hangs from the working directory: "pcb" under "/home/bbs" becomes
    // "/home/bbs/pcb".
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
  // The remainder makes the search run C to Z and then A and B, as 26 % 26 is 0 and 27 % 26 is 1.
  for (int d = 2; d < 28; ++d) {
    std::size_t letter = static_cast<std::size_t>(d % 26);
    if (root_[letter].empty()) {
      // given_root_ stays empty for this letter; explain relies on that to tell a lent drive from
      // a mapped one.
      root_[letter] = cwd;
      current_drive_ = static_cast<int>(letter);
      return;
    }
  }
  current_drive_ = 2;  // every letter is mapped; the working directory has no drive
}

// Closing a description also drops the share tokens and region locks it holds. Empty slots in the
// table are skipped.
PosixFileSystem::~PosixFileSystem() {
  for (auto& o : open_) {
    if (o) ::close(o->fd);
  }
}

// Finds the drive whose root holds a host path (the deepest root) and the components below it.
bool PosixFileSystem::locate(const std::string& host, int& drive,
                             std::vector<std::string>& components) const {
  // Whole components are compared, not characters, so a root "/srv/pcb" does not claim
  // "/srv/pcb2".
  std::vector<std::string> path = split(host);
  std::size_t best_depth = 0;
  drive = -1;
  for (std::size_t d = 0; d < 26; ++d) {
    if (root_[d].empty()) continue;
    std::vector<std::string> root = split(root_[d]);
    if (root.size() > path.size() || !std::equal(root.begin(), root.end(), path.begin())) continue;
    // The test for drive < 0 lets a root of "/" match, since its depth of 0 never exceeds
    // best_depth. Roots of equal depth go to the lowest letter.
    if (drive < 0 || root.size() > best_depth) {
      drive = static_cast<int>(d);
      best_depth = root.size();
    }
  }
  if (drive < 0) return false;
  components.assign(path.begin() + static_cast<std::ptrdiff_t>(best_depth), path.end());
  return true;
}

// Turns a path into a host path in three steps: pick the root and starting directory, settle dots
// by text alone, then look up each name on the host. A missing last component is no error: the
// result is ok with exists false, so callers must test exists themselves. A missing folder earlier
// on the way is path-not-found, with missing and host filled in.
FileResult<PosixFileSystem::Resolved> PosixFileSystem::resolve(std::string_view path) const {
  FileResult<Resolved> out;
  Resolved& r = out.value;
  std::size_t nul = path.find('\0');
  if (nul != std::string_view::npos) path = path.substr(0, nul);
  if (path.empty()) {
    out.error = dos_error::kPathNotFound;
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
        out.error = dos_error::kPathNotFound;
        return out;
      }
      drive = letter - 'A';
      path.remove_prefix(2);
    }
    if (drive < 0 || drive > 25 || root_[static_cast<std::size_t>(drive)].empty()) {
      out.error = dos_error::kPathNotFound;
      return out;
    }
    r.drive = drive;
    root = root_[static_cast<std::size_t>(drive)];
    // "C:FILE" and a bare "C:" start in the current directory of C:, while "C:\FILE" starts at its
    // root.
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
      // A name made only of dots, such as "...", is dropped whole, so "A\...\B" is "A\B".
      if (c.empty()) continue;
    }
    names.push_back(std::move(c));
  }
  // `..` is settled before the host is asked, so "PCB\GONE\..\MAIN" resolves even when GONE does
  // not exist. At the root there is nothing to pop and `..` has no effect.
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
    if (!r.exists) out.error = dos_error::kPathNotFound;
    return out;
  }
  std::string here = root.empty() ? "/" : root;
  if (!is_directory(here)) {
    out.error = dos_error::kPathNotFound;
    return out;
  }
  for (std::size_t i = 0; i < logical.size(); ++i) {
    const bool last = i + 1 == logical.size();
    std::string found = find_entry(here, logical[i]);
    if (found.empty()) {
      if (!last) {
        // With C: at "/srv", "C:\PCB\N1\X" without N1 gives missing "/srv/PCB/N1" and host
        // "/srv/PCB/N1/X"; explain shows both.
        r.missing = join(here, {logical[i]});
        r.host =
            join(r.missing, {logical.begin() + static_cast<std::ptrdiff_t>(i) + 1, logical.end()});
        out.error = dos_error::kPathNotFound;
        return out;
      }
      r.wildcard = has_wildcard(logical[i]);
      // A file DOS creates gets an upper-case name; a host path means what it says, and a
      // search pattern is matched without regard to case anyway.
      std::string name = logical[i];
      if (r.drive >= 0 && !r.wildcard) {
        for (char& ch : name) ch = upper_ascii(ch);
      }
      r.components.push_back(name);
      here = join(here, {name});
      break;
    }
    r.components.push_back(found);
    here = join(here, {found});
    if (!last) {
      if (!is_directory(here)) {
        r.missing = here;
        r.host = join(here, {logical.begin() + static_cast<std::ptrdiff_t>(i) + 1, logical.end()});
        out.error = dos_error::kPathNotFound;
        return out;
      }
    } else {
      // find_entry does not follow links, so a dangling link as the last name exists but is no
      // directory.
      r.exists = true;
      r.directory = is_directory(here);
      r.wildcard = has_wildcard(logical[i]);
    }
  }
  r.host = here;
  return out;
}

int PosixFileSystem::current_drive() {
  return current_drive_;
}

// Only the drive changes; each drive keeps the current directory it had.
std::uint16_t PosixFileSystem::set_current_drive(int drive) {
  if (drive < 0 || drive > 25 || root_[static_cast<std::size_t>(drive)].empty()) {
    return dos_error::kInvalidDrive;
  }
  current_drive_ = drive;
  return dos_error::kNone;
}

// Any negative number means the current drive. At a drive's root the result is an empty string
// without an error.
FileResult<std::string> PosixFileSystem::current_directory(int drive) {
  FileResult<std::string> out;
  if (drive < 0) drive = current_drive_;
  if (drive > 25 || root_[static_cast<std::size_t>(drive)].empty()) {
    out.error = dos_error::kInvalidDrive;
    return out;
  }
  for (const std::string& c : current_dir_[static_cast<std::size_t>(drive)]) {
    if (!out.value.empty()) out.value += '\\';
    out.value += c;
  }
  return out;
}

// Sets the directory of the drive the path is on without making that drive current. The process's
// own host working directory stays as it is.
std::uint16_t PosixFileSystem::change_directory(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok()) return r.error;
  if (!r.value.exists || !r.value.directory) return dos_error::kPathNotFound;
  int drive = r.value.drive;
  std::vector<std::string> below = r.value.components;
  // A host path must be canonical to match the roots; locate then replaces below with the names
  // under the drive it finds.
  if (drive < 0 && !locate(canonical(r.value.host), drive, below)) {
    return dos_error::kPathNotFound;  // a host directory outside every drive has no DOS name
  }
  current_dir_[static_cast<std::size_t>(drive)] = std::move(below);
  return dos_error::kNone;
}

// stat follows links, so a link to a pipe counts as a pipe.
bool PosixFileSystem::is_device_path(std::string_view path) {
  auto r = resolve(path);
  if (!r.ok() || !r.value.exists) return false;
  struct stat st {};
  if (::stat(r.value.host.c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// A last component that does not exist still gives a path; the value is empty only when resolve
// fails.
FileResult<std::string> PosixFileSystem::host_path(std::string_view path) {
  FileResult<std::string> out;
  auto r = resolve(path);
  out.error = r.error;
  if (r.ok()) out.value = r.value.host;
  return out;
}

}  // namespace host
