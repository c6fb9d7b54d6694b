// PCBOARD.SYS of arbitrary bytes: the reader must end with its own error or take the file, and a
// file it took must go back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_rig.h"
#include "session/pcboard_sys.h"
#include "session/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Rig t;
  t.screen.end_input();  // nobody at the keyboard: a fatal end does not pause
  std::string bytes(reinterpret_cast<const char*>(data), size);
  t.host.write_file("PCB/PCBOARD.SYS", bytes);
  t.start_remote();
  int code = -1;
  if (t.ends([&] { session::read_pcboard_sys(*t); }, &code)) {
    if (code != 99) std::abort();
    return 0;
  }
  if (t->sys.record_count > session::PcboardSys::kRecordSize) std::abort();
  if (t->sys.record_count + t->sys.tail.size() != size) std::abort();
  if (t->state.connect_speed_text.size() > session::kSysConnectSpeed.width ||
      t->state.first_name.size() > session::kSysFirstName.width) {
    std::abort();
  }
  t->user.set_last_conference(data[0]);
  if (t.ends([&] { session::write_pcboard_sys(*t); })) std::abort();
  std::string back = t.host.read_file("PCB/PCBOARD.SYS");
  // The exit conference goes back as far as the file reached.
  const std::size_t exit_conference = session::kSysExitConference.offset;
  if (size > exit_conference) bytes[exit_conference] = static_cast<char>(data[0]);
  if (size > exit_conference + 1) bytes[exit_conference + 1] = 0;
  if (back != bytes) std::abort();
  return 0;
}
