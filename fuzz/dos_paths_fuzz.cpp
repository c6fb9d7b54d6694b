// DOS paths of arbitrary bytes on a scratch tree of three drives (E: lies inside C:) and a folder
// beside them that no drive holds. A name ends at its first NUL; a drive path names its drive's
// root or something below it, never what `..` would reach above the root, and names what a plain
// model of the path's components says, each found without regard to case; a changed directory is
// where the path said. A drive table read from arbitrary environment values keeps the same rule.
//
// Input: chunks separated by 0xFF. The first gives environment variables (items separated by
// 0xFE: a byte choosing the name, then the value); each further one an operation (its first byte)
// and a path.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/files.h"
#include "platform/pc/dos.h"
#include "platform/pc/machine.h"
#include "testing/fake_environment.h"
#include "testing/fake_host.h"

namespace {

constexpr int kDriveC = 2;
constexpr int kDriveD = 3;
constexpr int kDriveE = 4;

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

std::vector<std::string> split(std::string_view path, std::string_view separators) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t end = std::min(path.find_first_of(separators, i), path.size());
    if (end > i) out.emplace_back(path.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

std::string_view asciiz(std::string_view s) {
  return s.substr(0, s.find('\0'));
}

// The scratch tree, made once for the whole run.
struct Tree {
  rig::FakeHost scratch;
  std::string root = std::filesystem::canonical(scratch.root()).string();
  Tree() {
    for (std::string_view d :
         {"c/PCB/Main", "c/deep/a/b", "c/Mixed", "c/nested/Sub", "d/DATA", "outside/PCB"}) {
      scratch.make_directory(d);
    }
    for (std::string_view f : {"c/PCB/USERS", "c/PCB/Main/MSGS", "c/README", "c/Mixed/file.TXT",
                               "c/Mixed/FILE.txt", "c/Mixed/long name.text", "c/nested/inner.txt",
                               "d/DATA/x.dat", "outside/secret", "outside/PCB/USERS"}) {
      scratch.write_file(f, "bytes");
    }
  }
  host::DriveMap drives() const {
    host::DriveMap m;
    m.drive[kDriveC] = root + "/c";
    m.drive[kDriveD] = root + "/d";
    m.drive[kDriveE] = root + "/c/nested";
    return m;
  }
  std::string working_directory() const { return root + "/c/PCB"; }
};

Tree& tree() {
  static Tree t;
  return t;
}

// The drive and components a drive path names by the rules alone; nothing for a path that
// names no mapped drive.
struct Named {
  int drive = -1;
  std::vector<std::string> components;
};

std::optional<Named> named_by(std::string_view path, host::FileSystem& fs) {
  Named n;
  n.drive = fs.current_drive();
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = upper(path[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    n.drive = letter - 'A';
    path.remove_prefix(2);
  }
  auto current = fs.current_directory(n.drive);
  if (!current.ok()) return std::nullopt;
  std::vector<std::string> names;
  if (path.empty() || (path.front() != '\\' && path.front() != '/')) {
    names = split(current.value, "\\");
  }
  for (std::string c : split(path, "\\/")) {
    if (c != "." && c != "..") {
      while (!c.empty() && c.back() == '.') c.pop_back();
      if (c.empty()) continue;
    }
    names.push_back(std::move(c));
  }
  for (std::string& c : names) {
    if (c == ".") continue;
    if (c == "..") {
      if (!n.components.empty()) n.components.pop_back();
      continue;
    }
    n.components.push_back(std::move(c));
  }
  return n;
}

std::string root_of(host::FileSystem& fs, int drive) {
  std::string p = "?:\\";
  p[0] = static_cast<char>('A' + drive);
  auto r = fs.host_path(p);
  return r.ok() ? r.value : std::string();
}

// A host path inside root: root itself or below it, with no `.` or `..` left in it.
bool inside(std::string_view host, std::string_view root) {
  if (root.empty()) return false;
  if (host != root) {
    const std::string_view base = root == "/" ? std::string_view() : root;
    if (!host.starts_with(base) || host.size() <= base.size() + 1 || host[base.size()] != '/') {
      return false;
    }
  }
  for (const std::string& c : split(host, "/")) {
    if (c == "." || c == "..") return false;
  }
  return host.find("//") == std::string_view::npos;
}

bool same_answer(const host::FileResult<std::string>& a, const host::FileResult<std::string>& b) {
  return a.error == b.error && a.value == b.value;
}

// The checks every path gets on a file system: the NUL cut, and for a drive path the root and
// the model. Returns what host_path answered.
host::FileResult<std::string> check_path(host::FileSystem& fs, std::string_view given,
                                         bool modelled) {
  const std::string_view path = asciiz(given);
  const auto cut = fs.host_path(path);
  const auto st_cut = fs.stat(path);
  if (path.size() < given.size()) {
    const auto st_whole = fs.stat(given);
    if (!same_answer(fs.host_path(given), cut) || st_whole.error != st_cut.error ||
        st_whole.value.name != st_cut.value.name) {
      std::abort();
    }
  }
  if (path.empty()) {
    if (cut.ok() || st_cut.ok()) std::abort();
    return cut;
  }
  if (st_cut.ok() && !cut.ok()) std::abort();  // what exists has a host path
  if (path.front() == '/') {
    if (cut.ok() && (cut.value.empty() || cut.value.front() != '/')) std::abort();
    return cut;
  }

  const std::optional<Named> named = named_by(path, fs);
  if (!named) {
    if (cut.ok()) std::abort();  // no mapped drive, no host path
    return cut;
  }
  if (!cut.ok()) return cut;
  const std::string root = root_of(fs, named->drive);
  if (!inside(cut.value, root)) std::abort();
  if (!modelled) return cut;
  const std::vector<std::string> found =
      split(std::string_view(cut.value).substr(root == "/" ? 0 : root.size()), "/");
  if (found.size() != named->components.size()) std::abort();
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!same_ignoring_case(found[i], named->components[i])) std::abort();
  }
  if (st_cut.ok() && !found.empty() && st_cut.value.name != found.back()) std::abort();
  return cut;
}

// The drive table from environment variables: exactly the TALLYSCOPE_DRIVE_<letter> values.
host::DriveMap drives_from(std::string_view chunk, rig::FakeEnvironment& env) {
  std::array<std::optional<std::string>, 26> expected{};
  std::size_t i = 0;
  while (i < chunk.size()) {
    const std::size_t end = std::min(chunk.find('\xFE', i), chunk.size());
    const std::string_view item = chunk.substr(i, end - i);
    i = end + 1;
    if (item.empty()) continue;
    const auto pick = static_cast<std::uint8_t>(item[0]);
    const std::string value(item.substr(1));
    const char letter = static_cast<char>('A' + pick % 26);
    switch (pick / 26 % 4) {
      case 0:
      case 1:
        env.set(std::string("TALLYSCOPE_DRIVE_") + letter, value);
        expected[static_cast<std::size_t>(pick % 26)] = value;
        break;
      case 2:  // not a drive: the letter in lower case, or one too many
        env.set(std::string("TALLYSCOPE_DRIVE_") + static_cast<char>(letter - 'A' + 'a'), value);
        break;
      default:
        env.set(std::string("TALLYSCOPE_DRIVE_") + letter + letter, value);
        break;
    }
  }
  host::DriveMap map = host::drives_from_environment(env);
  for (std::size_t d = 0; d < 26; ++d) {
    if (map.drive[d] != expected[d].value_or("")) std::abort();
  }
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tree& t = tree();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> chunks;
  for (std::size_t i = 0; i <= input.size();) {
    const std::size_t end = std::min(input.find('\xFF', i), input.size());
    chunks.push_back(input.substr(i, end - i));
    i = end + 1;
  }

  host::PosixFileSystem fs(t.drives(), t.working_directory());
  rig::FakeEnvironment env;
  pc::HostParts parts;
  parts.clock = &t.scratch.clock;
  parts.files = &fs;
  parts.environment = &env;
  pc::Machine machine(parts);
  pc::Dos& dos = machine.dos;

  const host::DriveMap from_env = drives_from(chunks[0], env);
  // Relative roots start from the tree's C:\PCB; the values decide where they lead.
  host::PosixFileSystem env_fs(from_env, t.working_directory());

  for (std::size_t k = 1; k < chunks.size(); ++k) {
    if (chunks[k].empty()) continue;
    const auto op = static_cast<std::uint8_t>(chunks[k][0]);
    std::string given(chunks[k].substr(1));
    // A host path is taken inside the tree: it is followed as the host finds it.
    if (!given.empty() && given.front() == '/') given = t.root + given;
    const std::string_view path = asciiz(given);
    const auto host = check_path(fs, given, true);
    (void)check_path(env_fs, given, false);
    const bool drive_path = !path.empty() && path.front() != '/';
    if (!drive_path) continue;

    switch (op % 5) {
      case 0: {  // the directory changes to where the path said, or stays
        const std::optional<Named> before = named_by(path, fs);
        const pc::DosResult r = dos.change_directory(given);
        if (!r.ok()) break;
        if (!host.ok() || !before) std::abort();
        std::string here = "?:.";
        here[0] = static_cast<char>('A' + before->drive);
        const auto now = fs.host_path(here);
        if (!now.ok() || now.value != host.value) std::abort();
        std::string shown;
        if (!dos.get_current_directory(static_cast<std::uint8_t>(before->drive + 1), shown).ok() ||
            shown.find('/') != std::string::npos || shown.starts_with('\\')) {
          std::abort();
        }
        break;
      }
      case 1:
        (void)dos.set_current_drive(static_cast<std::uint8_t>(op / 5 % 27));
        if (fs.current_drive() < 0 || fs.current_drive() > 25 || !fs.current_directory(-1).ok()) {
          std::abort();
        }
        break;
      case 2: {  // an open file is a file that has a host path
        const pc::DosResult r = dos.open(given, pc::open_mode::kRead | pc::open_mode::kDenyNone);
        if (!r.ok()) break;
        const auto h = static_cast<std::uint16_t>(r.value);
        std::string upper_name(path.substr(path.find_last_of("\\/:") + 1));
        for (char& c : upper_name) c = upper(c);
        const bool nul_device = upper_name == "NUL" || upper_name.starts_with("NUL.");
        if (!nul_device && (!host.ok() || !fs.stat(path).ok() || fs.stat(path).value.directory)) {
          std::abort();
        }
        std::uint8_t byte = 0;
        (void)dos.read(h, &byte, 1);
        if (!dos.close(h).ok()) std::abort();
        break;
      }
      case 3: {  // a search finds upper-case names: a wildcard search only 8.3 ones, a plain
                 // name the entry stat finds
        pc::FindData dta;
        const bool wildcard =
            path.substr(path.find_last_of("\\/:") + 1).find_first_of("*?") != std::string::npos;
        for (pc::DosResult r = dos.find_first(given, pc::attribute::kAll, dta); r.ok();
             r = dos.find_next(dta)) {
          const std::string& name = dta.found.name;
          if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            std::abort();
          }
          if (wildcard) {
            const std::size_t dot = name.find('.');
            const std::size_t base = std::min(dot, name.size());
            if (base == 0 || base > 8 || (dot != std::string::npos && name.size() - dot - 1 > 3)) {
              std::abort();
            }
          } else {
            const auto st = fs.stat(path);
            std::string shown = st.value.name;
            for (char& c : shown) c = upper(c);
            if (!st.ok() || name != shown) std::abort();
          }
        }
        break;
      }
      default: {  // a listing names what stat finds
        auto listed = fs.list(given);
        if (!listed.ok()) break;
        if (!host.ok()) std::abort();
        for (const host::FileInfo& f : listed.value) {
          if (f.name.empty() || f.name.find('/') != std::string::npos) std::abort();
        }
        break;
      }
    }
  }
  return 0;
}
