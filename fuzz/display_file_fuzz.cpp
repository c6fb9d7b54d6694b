// A display file of arbitrary bytes: the reader must never crash, hang, or overrun its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/display_file.h"
#include "fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::Rig t({.start = rig::Start::session});
  t.screen.end_input();  // a More prompt finds no key and ends the session
  const std::uint8_t setup = data[0];
  t->state.graphics_mode = (setup & 1) != 0;
  t->user.set_page_length(static_cast<std::uint8_t>(setup >> 1));
  t->state.first_name = "JOHN";
  t.host.write_file("FUZZ.TXT",
                    std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  console::show_text_file(*t, "FUZZ.TXT", (setup & 128) != 0 ? 2 : 1);
  if (t->console.current_line.size() > 255) std::abort();
  return 0;
}
