// Macro substitution on arbitrary texts and parameter slots: it must never crash, loop, or give
// a text longer than 255 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/macros.h"
#include "fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::Rig t({.start = rig::Start::session});
  t.screen.end_input();  // "@WAIT@" finds no key and ends the session instead of waiting
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // First byte: graphics and which parameter slots take a piece of the input.
  const std::uint8_t setup = data[0];
  bytes.remove_prefix(1);
  t->state.graphics_mode = (setup & 1) != 0;
  auto& p = t->console.macro_params;
  std::size_t cut = bytes.size() / 2;
  if ((setup & 2) != 0) p.macro_text2 = bytes.substr(0, cut);
  if ((setup & 4) != 0) p.macro_text3 = bytes.substr(cut);
  if ((setup & 8) != 0) t->state.first_name = bytes.substr(0, cut);
  p.macro_word5 = static_cast<std::uint16_t>(setup * 257);
  support::Str255 text(bytes);
  console::expand_macros(*t, text);
  if (text.size() > 255) std::abort();
  return 0;
}
