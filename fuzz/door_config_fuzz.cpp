// The door's configuration file of arbitrary bytes: it is read to its eighth line and no further,
// the settings come from lines 3 to 8 alone (each cut to its field), and the file is closed again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/config.h"
#include "door/door.h"
#include "fuzz/fuzz_rig.h"
#include "support/trim.h"

namespace {

constexpr std::string_view kConfigName = "DOOR.CFG";
constexpr std::string_view kLogName = "XFER.LOG";
constexpr std::size_t kLineMax = 40;
constexpr char kCtrlZ = 26;

// The file as the door must see it: Ctrl-Z ends the text; CR, LF and CR LF end a line, of which
// the first 40 characters count; past the end every line is empty. reach is the furthest byte the
// reader needs to look at: a Ctrl-Z where the text stops, the end of the file counting as one.
struct Expected {
  door::DoorConfig config;
  std::size_t reach = 0;
};

Expected expected_of(std::string_view file) {
  Expected e;
  const std::string_view text = file.substr(0, file.find(kCtrlZ));
  std::size_t p = 0;
  for (int number = 1; number <= 8; ++number) {
    std::string line;
    for (;;) {
      e.reach = std::max(e.reach, p);
      if (p == text.size()) break;
      const char c = text[p++];
      if (c == '\n') break;
      if (c == '\r') {
        e.reach = std::max(e.reach, p);
        if (p < text.size() && text[p] == '\n') ++p;
        break;
      }
      if (line.size() < kLineMax) line += c;
    }
    if (number >= 3) door::apply_config_line(e.config, number, support::trim_spaces(line));
  }
  return e;
}

bool same(const door::DoorConfig& a, const door::DoorConfig& b) {
  return a.default_extension.view() == b.default_extension.view() &&
         a.file_prompt.view() == b.file_prompt.view() && a.zippy_level == b.zippy_level &&
         a.cutoff_date.view() == b.cutoff_date.view() && a.skip_lines == b.skip_lines &&
         a.index_path.view() == b.index_path.view();
}

// No setting holds a line end or the Ctrl-Z of the text's end.
bool holds_line_end(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Rig t({.faulty_files = true, .start = rig::Start::session});
  t.screen.end_input();  // nobody at the keyboard: a fatal end does not pause
  if (!t.host.exists(kLogName)) t.host.write_file(kLogName, std::string(5694, 'x'));  // 100 records
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  t.host.write_file(kConfigName, file);
  t->config.transfer_log_path = std::make_unique<std::string>(kLogName);
  t->state.config_path = kConfigName;
  door::Door d(*t);
  t.faulty->clear_calls();
  if (t.run([&] { door::load_door_config(d); }).ended) std::abort();  // a file that opens is read

  const Expected e = expected_of(file);
  const door::DoorConfig& c = d.config;
  if (!same(c, e.config)) std::abort();
  if (c.default_extension.size() > 3 || c.file_prompt.size() > 40 || c.cutoff_date.size() > 10 ||
      c.index_path.size() > 40 || c.skip_lines < 0) {
    std::abort();
  }
  for (std::string_view text : {c.default_extension.view(), c.file_prompt.view(),
                                c.cutoff_date.view(), c.index_path.view()}) {
    if (holds_line_end(text) || text.starts_with(' ')) std::abort();
  }
  if (c.file_prompt.view().ends_with(' ') || c.index_path.view().ends_with(' ')) std::abort();
  if (static_cast<long>(d.state.record_estimate + 0.5) != 100) std::abort();

  // Every read of the file starts inside it and no further than the eighth line needs.
  int opens = 0;
  int closes = 0;
  for (const rig::FileCall& call : t.faulty->calls()) {
    if (call.path != kConfigName) continue;
    if (call.op == rig::FileOp::kOpen) ++opens;
    if (call.op == rig::FileOp::kClose) ++closes;
    if (call.op == rig::FileOp::kRead && (call.offset > size || call.offset > e.reach)) {
      std::abort();
    }
  }
  if (opens != 1 || closes != 1) std::abort();
  return 0;
}
