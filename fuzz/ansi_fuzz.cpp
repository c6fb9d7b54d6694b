// The local ANSI interpreter on arbitrary bytes, in arbitrary write boundaries: it must never
// crash, loop, or put the cursor outside its window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comm/ansi.h"
#include "comm/local_state.h"
#include "platform/pc/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  pc::Screen screen;
  // First byte: the display and window; the rest is written in pieces whose lengths come from
  // the data itself.
  const std::uint8_t setup = data[0];
  if ((setup & 1) != 0) screen.set_adapter(pc::VideoAdapter::mda);
  if ((setup & 2) != 0) screen.set_adapter(pc::VideoAdapter::vga, 50);
  const int top = 1 + (setup >> 4);
  screen.set_window(1 + (setup >> 5), top, 80 - (setup >> 6), screen.rows() - (setup >> 6));
  comm::LocalAnsiState st;
  std::size_t i = 1;
  while (i < size) {
    const std::size_t piece = 1 + data[i] % 64u;
    const std::size_t n = piece < size - i ? piece : size - i;
    comm::ansi_write(st, screen, std::string_view(reinterpret_cast<const char*>(data + i), n));
    i += n;
    if (screen.cursor_column() < screen.window_left() - 1 ||
        screen.cursor_column() > screen.window_right() - 1 ||
        screen.cursor_row() < screen.window_top() - 1 ||
        screen.cursor_row() > screen.window_bottom() - 1) {
      std::abort();
    }
  }
  return 0;
}
