// The transfer log line matchers on arbitrary lines, patterns and search texts: they must never
// crash or read outside their texts, and the hit-list line keeps its bounded width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/log_line.h"
#include "door/matchers.h"
#include "door/screens.h"
#include "door/test_door.h"
#include "door/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // First byte: where the pattern (or search text) ends and the line begins.
  const std::size_t cut = std::min<std::size_t>(data[0], size - 1);
  bytes.remove_prefix(1);
  const std::string_view pattern = bytes.substr(0, cut);
  const std::string_view line = bytes.substr(cut).substr(0, 80);

  (void)door::wildcard_match(pattern, line);
  (void)door::file_field_matches(pattern, line);
  (void)door::user_field_matches(line, pattern, (data[0] & 1) != 0);
  if (door::zippy_highlight(line, pattern.substr(0, 25)).size() > 255) std::abort();

  door::HitRecord r;
  r.reset();
  door::fill_hit_fields(r, line);
  if (door::hit_list_line(r).size() > 65) std::abort();

  // One session for the whole run: building a fake host per input would cost a directory each.
  static rig::TestDoor t;
  t.door->state.hit_count = 0;
  t.door->state.sysop_scan = false;
  t.door->state.target_name = pattern;
  t.door->state.zippy_text = pattern.substr(0, 25);
  t.door->config.cutoff_date = pattern.substr(0, 10);
  t->sys.set_user_number(static_cast<std::uint16_t>(data[0] & 3));
  const bool file = door::match_file_line(*t.door, line);
  const bool user = door::match_user_line(*t.door, line);
  const bool text = door::match_text_line(*t.door, line);
  if (t.door->state.hit_count != int{file} + int{user} + int{text}) std::abort();
  door::capture_hit(*t.door, line);
  return 0;
}
