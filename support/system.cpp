#include "support/system.h"

#include "support/case.h"
#include "support/context.h"
#include "support/pstr.h"

namespace support {

bool env_switch_on(Context& s, std::string_view name) {
  const auto value = s.machine.dos.get_environment(name);
  if (!value) return false;
  PStr<20> v(*value);
  upper_ascii(v);
  return v == "ON";
}

void give_up_time_slice(Context& s) {
  MultitaskerKind& kind = s.support.multitasker_kind;
  // The machine under this program offers its own time-slice service (it waits for line and
  // keyboard input in the host); that is the multitasker found here.
  if (kind == MultitaskerKind::undetected) kind = MultitaskerKind::machine;
  if (kind == MultitaskerKind::none) return;
  s.machine.give_up_time_slice();
}

void flush_local_keys(Context& s) {
  s.machine.keyboard.flush();
}

bool can_open_file(Context& s, std::string_view name) {
  const PStr<80> path(name);
  const pc::DosResult r = s.machine.dos.open(path, pc::open_mode::kRead);
  if (!r.ok()) return false;
  s.machine.dos.close(static_cast<std::uint16_t>(r.value));
  return true;
}

std::uint16_t screen_segment(Context& s) {
  return s.machine.screen.bios_data(pc::Screen::kBiosVideoMode) == 7 ? 0xB000 : 0xB800;
}

void local_write_at(Context& s, int column, int row, std::string_view text, int foreground,
                    int background) {
  const auto attr = static_cast<std::uint8_t>((foreground + 16 * background) & 0xFF);
  // The characters run on through screen memory: past column 80 they continue on the next row.
  // Cells before the screen or below it are not written.
  const long first =
      (static_cast<long>(row) - 1) * pc::Screen::kColumns + (static_cast<long>(column) - 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long cell = first + static_cast<long>(i);
    if (cell < 0) continue;
    const int col = static_cast<int>(cell % pc::Screen::kColumns) + 1;
    const long r = cell / pc::Screen::kColumns + 1;
    if (r > s.machine.screen.rows()) break;
    s.machine.screen.put_cell(col, static_cast<int>(r), static_cast<std::uint8_t>(text[i]), attr);
  }
}

}  // namespace support
