// A USERS file of arbitrary bytes for caller 2 of the sample board: the record is read whole or
// the program ends with its own error, and writing it back unchanged leaves the file as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/bbs_config.h"
#include "session/test_board.h"
#include "session/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  session::testing::BoardSession t;
  if (!t.board().ok) std::abort();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  t.host.write_file("PCB/USERS", bytes);
  t.start_remote();
  t->sys.set_user_number(2);
  t->sys.set_full_name("JOHN SMITH");
  auto r = t.run([&] {
    session::read_bbs_config(*t);
    session::read_user_record(*t);
  });
  if (r.ended) {
    if (r.exit_code != 99 || size >= 800) std::abort();
    return 0;
  }
  if (size < 800) std::abort();
  if (std::string(t->user.bytes.begin(), t->user.bytes.end()) != bytes.substr(400, 400)) {
    std::abort();
  }
  (void)session::kbytes_left(*t);
  auto w = t.run([&] { session::write_user_record(*t); });
  if (w.ended || t.file("PCB/USERS") != bytes) std::abort();
  return 0;
}
