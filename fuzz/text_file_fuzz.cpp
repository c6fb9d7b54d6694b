// The text-file driver's line readers on arbitrary files, buffer sizes and rooms, each read
// compared with a plain character-at-a-time reading of the same bytes: the block-wise copying
// must give exactly the lines, the end-of-file answers and the positions the simple rules give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_rig.h"
#include "session/text_file.h"

namespace {

constexpr char kLf = '\n';
constexpr char kCr = '\r';

// The same file read one character at a time.
struct Model {
  std::string_view data;
  std::size_t pos = 0;

  bool eof() const { return pos >= data.size() || data[pos] == session::kCtrlZ; }

  std::string fast_read_line(std::size_t room) {
    const std::size_t limit = room == 0 ? 0 : room - 1;
    std::string out;
    while (pos < data.size()) {
      const char c = data[pos++];
      if (c == kLf) return out;
      if (c == kCr) continue;
      if (c == session::kCtrlZ) return ctrl_z_ended(out, limit);
      if (out.size() == limit) return out;  // the character that finds the text full is lost
      out += c;
    }
    return ctrl_z_ended(out, limit);
  }

  std::string read_line(std::size_t limit) {
    std::string out;
    while (pos < data.size()) {
      const char c = data[pos];
      if (c == session::kCtrlZ) return out;
      ++pos;
      if (c == kLf) return out;
      if (c == kCr) {
        if (pos < data.size() && data[pos] == kLf) ++pos;
        return out;
      }
      if (out.size() < limit) out += c;
    }
    return out;
  }

  static std::string ctrl_z_ended(std::string out, std::size_t limit) {
    if (out.empty() && limit != 0) out += session::kCtrlZ;
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: the buffer (bits 0-1), which reader (bits 2-3) and the buffer size (bits 4-7);
  // second byte: the room of a line; the rest is the file.
  const std::uint8_t setup = data[0];
  const std::size_t room = data[1];
  const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);

  fuzz::Rig t;
  t.host.write_file("T.TXT", file);
  session::TextFile f;
  session::assign_text_file(*t, f, "T.TXT");
  const std::size_t scale = setup >> 4;
  std::vector<char> external;
  switch (setup & 3) {
    case 0:
      break;  // the file's own 128 bytes
    case 1:
      if (!session::set_text_buffer(f, 1 + scale * 7)) std::abort();
      break;
    case 2:
      if (!session::set_text_buffer(f, session::TextFile::kLogBuffer)) std::abort();
      break;
    default:
      external.resize(129 + scale * 61);
      if (!session::set_text_buffer(f, external)) std::abort();
      break;
  }
  if (session::open_text_read(*t, f) != 0) std::abort();

  Model m{file};
  const int reader = (setup >> 2) & 3;
  // Each read takes at least one character, or answers the same for ever at the end: three
  // reads in a row that take nothing end the run.
  int idle_reads = 0;
  for (std::size_t i = 0; i < file.size() + 3 && idle_reads < 3; ++i) {
    const std::size_t before = m.pos;
    if (session::text_eof(*t, f) != m.eof()) std::abort();
    const bool fast = reader == 0 || (reader == 2 && i % 2 == 0) || (reader == 3 && i % 3 != 0);
    // Exactly the room a read may fill, so a write past it is caught.
    if (fast) {
      const std::size_t limit = room == 0 ? 0 : room - 1;
      auto out = std::make_unique<char[]>(limit);
      const std::size_t n = session::fast_read_line(*t, f, room, out.get());
      if (n > limit || std::string_view(out.get(), n) != m.fast_read_line(room)) std::abort();
    } else {
      auto out = std::make_unique<char[]>(room);
      const std::size_t n = session::read_line(*t, f, room, out.get());
      if (n > room || std::string_view(out.get(), n) != m.read_line(room)) std::abort();
    }
    idle_reads = m.pos == before ? idle_reads + 1 : 0;
  }
  session::text_close(*t, f);
  return 0;
}
