/*
 * Builds drive C: in a new temporary directory and fills the parts with pointers to this object's
 * own fakes. The file helpers reach that directory through the standard library, not through
 * files_, so a test can prepare and inspect files without using the layer it tests or setting off
 * injected faults.
 */
#include "testing/fake_host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace rig {

namespace {

std::string make_temporary_directory() {
  const char* tmp = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): single-threaded.
  std::string pattern = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  pattern += "/tallyscope-XXXXXX";
  // mkdtemp creates the directory and replaces the XXXXXX in place, so pattern then holds the real
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();  // a test cannot run without it
  return pattern;
}

}  // namespace

FakeHost::FakeHost(host::DriveMap drives) : root_(make_temporary_directory()) {
  // Index 2 is C:, counting from A: as 0; a mapping the caller gave for it is overwritten.
  drives.drive[2] = root_;
  files_ = std::make_unique<host::PosixFileSystem>(drives, root_);
  // The parts point into this object, so it must outlive whatever uses them.
  parts_.clock = &clock;
  parts_.files = files_.get();
  parts_.environment = &environment;
  parts_.standard_error = &standard_error;
}

FakeHost::~FakeHost() {
  // The file system goes before the directory it works in.
  files_.reset();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string FakeHost::path(std::string_view relative) const {
  std::string p = root_;
  if (!relative.empty() && relative.front() != '/') p += '/';
  p += relative;
  return p;
}

void FakeHost::write_file(std::string_view relative, std::string_view bytes) {
  const std::filesystem::path p(path(relative));
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FakeHost::write_sparse(std::string_view relative, std::uint64_t size, std::uint64_t at,
                            std::string_view bytes) {
  write_file(relative, "");
  const std::filesystem::path p(path(relative));
  std::error_code ec;
  std::filesystem::resize_file(p, size, ec);
  // Opening with in as well as out keeps the contents; out alone would truncate the file just
  // resized.
  std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(at));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FakeHost::read_file(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FakeHost::exists(std::string_view relative) const {
  std::error_code ec;
  return std::filesystem::exists(path(relative), ec);
}

void FakeHost::make_directory(std::string_view relative) {
  std::error_code ec;
  std::filesystem::create_directories(path(relative), ec);
}

}  // namespace rig
