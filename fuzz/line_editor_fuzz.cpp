// The line editor on arbitrary keys from the local keyboard and the caller's line: it must never
// crash, hang, or store more than its maximum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/input.h"
#include "fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t setup = data[0];
  const bool remote = (setup & 1) != 0;
  fuzz::Rig t({.remote = remote, .start = rig::Start::session});
  t->config.esc_key_option = (setup & 2) != 0;
  t->config.allow_all_input = (setup & 4) != 0;
  t->state.graphics_mode = (setup & 8) != 0;
  std::string_view keys(reinterpret_cast<const char*>(data + 1), size - 1);
  if (remote) {
    t.line.feed(keys);
    // Once the caller's bytes are read the line drops, which ends the session.
    t.host.clock.on_idle = [&](int) {
      if (!console::input_pending(*t)) t.line.carrier_on = false;
    };
  } else {
    t.screen.type(keys);
    t.screen.end_input();
  }
  const int max_len = 1 + setup % 255;
  for (int line = 0; line < 100000 && !t->state.session_over; ++line) {
    support::Str255 dest;
    console::input_line(*t, dest, max_len, (setup & 16) != 0, (setup & 32) != 0);
    if (dest.size() > static_cast<std::size_t>(max_len)) std::abort();
  }
  if (!t->state.session_over) std::abort();
  return 0;
}
