// PCBOARD.DAT of arbitrary bytes: every line is read by position, so any file is read to its end
// or its 150th line without a crash, and every value stays within its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_rig.h"
#include "session/bbs_config.h"
#include "support/heap_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Rig t;
  t.screen.end_input();  // nobody at the keyboard: a fatal end does not pause
  t.host.write_file("PCB/PCBOARD.DAT", std::string(reinterpret_cast<const char*>(data), size));
  t.start_remote();
  if (t.run([&] { session::read_bbs_config(*t); }).ended)
    std::abort();  // a file that opens is always read
  const session::BbsConfig& c = t->config;
  if (c.comm_port < 0 || c.comm_port > 9) std::abort();
  if (support::heap_view(c.users_path).size() > 254) std::abort();
  if (support::heap_view(c.caller_log_path).size() > 255) std::abort();
  if (c.archive_ext.size() > 4 || c.event_time.size() > 7 || c.default_colour.size() > 12) {
    std::abort();
  }
  if (t->state.dat.open) std::abort();
  return 0;
}
