/*
 * Takes DOS paths apart and puts them together as texts, without touching a disk. Inputs are cut
 * to 50 characters before they are searched, so a separator or dot beyond that has no effect.
 * dir_part and base_name split at the same point, name_start, while strip_extension and
 * default_extension_of both leave it to has_extension to decide whether there is an extension.
 */
#include "support/paths.h"

#include "support/case.h"

namespace support {

namespace {

std::string_view first50(std::string_view s) {
  return s.substr(0, s.size() < 50 ? s.size() : 50);
}

// Index just past the directory part (the last '\' or ':'); 0 when there is none.
std::size_t name_start(std::string_view path) {
  const std::size_t at = path.find_last_of("\\:");
  return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

PathText file_name_part(std::string_view path) {
  path = first50(path);
  PathText copy(path);
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (copy[i] == '/') copy[i] = '\\';
  }
  const std::string_view c = copy.view();
  // The size test stands first, so c[1] and c[0] are read only when there are at least 3
  // characters.
  const bool rooted = c.size() <= 2 || c[1] == ':' || c[0] == '\\';
  // Compared as unsigned, so bytes from 0x80 up also count as 'A' or above; '\' itself does too.
  if (rooted && !c.empty() && static_cast<unsigned char>(c[0]) >= 'A') {
    return PathText(c.substr(name_start(c)));
  }
  return PathText(path);
}

PathText dir_part(std::string_view path) {
  path = first50(path);
  std::string_view dir = path.substr(0, name_start(path));
  // Only a backslash is dropped; the colon of "C:FILE" stays and gives "C:".
  if (!dir.empty() && dir.back() == '\\') dir.remove_suffix(1);
  return PathText(dir);
}

PathText base_name(std::string_view path) {
  path = first50(path);
  std::string_view name = path.substr(name_start(path));
  // Searching the name alone keeps a dot in a directory from being taken for the extension.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return PathText(name);
}

PathText strip_extension(std::string_view path) {
  path = first50(path);
  // A '.' in a directory name ("C:\A.B\FOO") is not an extension.
  if (!has_extension(path)) return PathText(path);
  return PathText(path.substr(0, path.rfind('.')));
}

PathText join_path(std::string_view directory, std::string_view name) {
  directory = first50(directory);
  PathText out(directory);
  // empty() is tested first because back() needs at least one character.
  if (directory.empty() || directory.back() != '\\') out.append('\\');
  out.append(name);
  upper_ascii(out);
  return out;
}

PathText join3_upper(std::string_view a, std::string_view b, std::string_view c) {
  PathText out(a);
  out.append(b);
  out.append(c);
  upper_ascii(out);
  return out;
}

bool has_extension(std::string_view path) {
  path = first50(path);
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && path.find('\\', dot) == std::string_view::npos;
}

PathText default_extension_of(std::string_view name, std::string_view extension) {
  name = first50(name);
  if (has_extension(name)) return PathText(name);
  PathText out(name);
  out.append('.');
  out.append(extension);
  return out;
}

}  // namespace support
