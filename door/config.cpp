#include "door/config.h"

#include <cmath>

#include "console/output.h"
#include "door/door.h"
#include "door/hit_files.h"
#include "door/scan.h"
#include "platform/pc/dos.h"
#include "session/file_access.h"
#include "session/session.h"
#include "session/session_end.h"
#include "session/text_file.h"
#include "support/heap_text.h"
#include "support/number_text.h"
#include "support/numbers.h"
#include "support/trim.h"

namespace door {
namespace {

constexpr std::size_t kConfigLineMax = 40;
constexpr int kFirstDoorLine = 3;
constexpr int kLastDoorLine = 8;

}  // namespace

void apply_config_line(DoorConfig& config, int number, std::string_view line) {
  switch (number) {
    case 3:
      config.default_extension = line;  // its first 3 characters
      break;
    case 4:
      config.file_prompt = line;
      break;
    case 5:
      config.zippy_level = support::digits_int(line);
      break;
    case 6:
      config.cutoff_date = line;  // its first 10 characters
      break;
    case 7:
      config.skip_lines = support::digits_value(line);
      break;
    case 8:
      config.index_path = line;
      break;
    default:
      break;
  }
}

support::Str255 record_estimate_text(double estimate) {
  return support::group_digits(std::floor(estimate + 0.5), 6, 0);
}

void load_door_config(Door& d) {
  session::Session& s = d.session;
  {
    session::TextFile log;
    session::assign_text_file(s, log, support::heap_view(s.config.transfer_log_path));
    open_transfer_log(d, log);
    d.state.record_estimate =
        static_cast<double>(session::open_file_size(s, log)) / kBytesPerRecord;
    session::text_close(s, log);
  }

  // The board may run the door without a configuration file; its settings are then empty.
  if (s.state.config_path == kNoConfigFile) return;

  session::TextFile config;
  session::assign_text_file(s, config, s.state.config_path);
  // Not tested by the door itself: a file that cannot be opened or read ends the program
  // through the run-time error reporter. A device or pipe is refused that way before any open.
  if (session::names_device(s, s.state.config_path.view())) {
    door_file_failure(s, pc::dos_error::kAccessDenied, s.state.config_path, "opening",
                      session::kNotAFile);
  }
  const int opened = session::open_text_read(s, config);
  if (opened != 0) door_file_failure(s, opened, s.state.config_path, "opening");
  if (session::text_eof(s, config)) {
    session::text_close(s, config);
    return;
  }
  if (s.state.session_over) session::door_exit(s);

  support::PStr<kConfigLineMax> line;
  for (int number = 1; number <= kLastDoorLine; ++number) {
    session::read_line(s, config, line);
    if (number < kFirstDoorLine) continue;
    apply_config_line(d.config, number, support::trim_spaces(line));
  }
  session::text_close(s, config);
}

}  // namespace door
