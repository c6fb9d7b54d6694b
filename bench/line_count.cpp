// line_count: counts the lines of a file, timing each pass, so scripts/bench can set the
// text-file driver beside the plainest line count there is on the very file the door scans.
//
//   line_count MODE FILE [PASSES]
//
// MODE memchr: read() into a 16,384-byte buffer and memchr for LF.
// MODE driver: the door's text-file driver, end-of-file test and fast_read_line into 80
//              characters, as the log scan reads.
// MODE fields: the driver, plus the date and file name fields the file scan takes of a line.
//
// Prints one line per pass: "MODE SECONDS LINES".
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bench/host_session.h"
#include "platform/host/files.h"
#include "platform/pc/machine.h"
#include "session/session.h"
#include "support/fields.h"
#include "session/text_file.h"

namespace {

constexpr std::size_t kBuffer = session::TextFile::kLogBuffer;  // the driver's reads

using bench::HostSession;

long long memchr_count(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  long long lines = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), kBuffer);
    if (n <= 0) break;
    const char* p = buffer.get();
    const char* const end = p + n;
    while ((p = static_cast<const char*>(
                std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++lines;
      ++p;
    }
  }
  ::close(fd);
  return lines;
}

template <bool kFields>
long long driver_count(HostSession& host, const std::string& dos_name, std::size_t& checksum) {
  session::Session& s = *host.s;
  session::TextFile f;
  session::assign_text_file(s, f, dos_name);
  session::set_text_buffer(f, session::TextFile::kLogBuffer);
  if (session::open_text_read(s, f) != 0) return -1;
  long long lines = 0;
  support::PStr<80> line;
  while (!session::text_eof(s, f)) {
    session::fast_read_line(s, f, 81, line);
    ++lines;
    if constexpr (kFields) {
      const support::Str255 date = support::get_field(3, line.view(), ",");
      const support::Str255 file = support::get_field(5, line.view(), ",");
      checksum += date.size() + file.size();
    } else {
      checksum += line.size();
    }
  }
  session::text_close(s, f);
  return lines;
}

int usage() {
  std::fprintf(stderr, "usage: line_count memchr|driver|fields FILE [PASSES]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return usage();
  const std::string_view mode = argv[1];
  const std::string path = argv[2];
  const int passes = argc == 4 ? std::atoi(argv[3]) : 1;
  if (passes <= 0 || (mode != "memchr" && mode != "driver" && mode != "fields")) return usage();

  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string dos_name =
      "L:\\" + (slash == std::string::npos ? path : path.substr(slash + 1));
  HostSession host(directory.empty() ? "/" : directory);

  std::size_t checksum = 0;
  for (int i = 0; i < passes; ++i) {
    const auto start = std::chrono::steady_clock::now();
    long long lines = -1;
    if (mode == "memchr") {
      lines = memchr_count(path);
    } else if (mode == "driver") {
      lines = driver_count<false>(host, dos_name, checksum);
    } else {
      lines = driver_count<true>(host, dos_name, checksum);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (lines < 0) {
      std::fprintf(stderr, "line_count: cannot read %s\n", path.c_str());
      return 1;
    }
    std::printf("%s %.6f %lld\n", argv[1], took.count(), lines);
    std::fflush(stdout);
  }
  return checksum == 1 ? 3 : 0;  // keeps the checksum alive
}
