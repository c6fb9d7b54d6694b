// PCBOARD.SYS of arbitrary bytes: the reader must end with its own error or take the file, and a
// file it took must go back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/pcboard_sys.h"
#include "session/test_board.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  session::testing::BoardSession t;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  t.host.write_file("PCB/PCBOARD.SYS", bytes);
  t.start_remote();
  auto read = t.run([&] { session::read_pcboard_sys(*t); });
  if (read.ended) {
    if (read.exit_code != 99) std::abort();
    return 0;
  }
  if (t->sys.record_count > session::PcboardSys::kRecordSize) std::abort();
  if (t->sys.record_count + t->sys.tail.size() != size) std::abort();
  if (t->state.connect_speed_text.size() > 5 || t->state.first_name.size() > 15) std::abort();
  t->user.set_last_conference(data[0]);
  auto write = t.run([&] { session::write_pcboard_sys(*t); });
  if (write.ended) std::abort();
  std::string back = t.file("PCB/PCBOARD.SYS");
  if (size >= 144) {
    bytes[142] = static_cast<char>(data[0]);
    bytes[143] = 0;
  }
  if (back != bytes) std::abort();
  return 0;
}
