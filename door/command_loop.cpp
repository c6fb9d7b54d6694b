#include "door/command_loop.h"

#include <optional>
#include <string>

#include "console/input.h"
#include "console/macros.h"
#include "console/output.h"
#include "door/config.h"
#include "door/file_index.h"
#include "door/flags.h"
#include "door/hit_files.h"
#include "door/scan.h"
#include "door/screens.h"
#include "session/file_access.h"
#include "session/session.h"
#include "session/session_end.h"
#include "session/time_limits.h"
#include "support/case.h"
#include "support/number_text.h"
#include "support/paths.h"
#include "support/system.h"

namespace door {
namespace {

constexpr std::string_view kSearchHint = "$CYAN$Press <$RED$ESC$CYAN$> to stop searching.";
constexpr std::string_view kNotInIndex = "@BEEP@$RED$File does not exist";
constexpr std::string_view kNoRecords = "$GREEN$No Records found.";

void end_when_over(session::Session& s) {
  if (s.state.session_over) session::door_exit(s);
}

// After a scan without hits.
void no_records(session::Session& s) {
  close_hit_list(s);
  remove_temp_files(s);
  console::disp(s, kNoRecords);
}

// The file search, its result screens and the download offer (also the PCBDOOR entry's).
void profile_file(session::Session& s) {
  console::displn(s, kSearchHint);
  console::disp(s, "$BLUE$Searching for $WHITE$");
  console::disp_literal(s, s.door.target_name);
  scan_transfer_log(s);
  console::newline(s);
  if (s.door.hit_count > 0 && s.door.results_written) {
    file_hits_menu(s);
    console::newline(s);
    console::disp(s, "$GREEN$Flag$WHITE$ " + console::literal_text(s.door.target_name).str() +
                         "$GREEN$ for download @FIRST@? [Y/N]: ");
    support::Str255 answer;
    console::get_input(s, answer, 1);
    support::upper_ascii(answer);
    if (answer == "Y") flag_for_download(s, s.door.target_name);
    s.door.target_name.clear();
  } else {
    no_records(s);
  }
}

// P. False when the door is to end.
bool file_profile(session::Session& s) {
  s.door.hit_count = 0;
  s.door.scan_mode = ScanMode::file;
  console::disp(s, "$GREEN$" + s.door_config.file_prompt.str() +
                       " or [$RED$Enter$GREEN$] to quit $YELLOW$($WHITE$");
  console::get_input(s, s.door.target_name, 12);
  support::upper_ascii(s.door.target_name);
  if (s.door.target_name.empty()) return false;
  console::displn(s, "$YELLOW$)");
  if (index_refuses(s, s.door.target_name)) {
    console::displn(s, kNotInIndex);
    return true;
  }
  s.door.target_name = support::default_extension_of(support::upper_copy(s.door.target_name),
                                                     s.door_config.default_extension);
  profile_file(s);
  return true;
}

// Y.
void your_stats(session::Session& s) {
  s.door.hit_count = 0;
  s.door.scan_mode = ScanMode::user;
  console::displn(s, kSearchHint);
  console::disp(s, "$BLUE$Searching for$YELLOW$ @USER@ $WHITE$");
  scan_transfer_log(s);
  console::newline(s);
  if (s.door.hit_count > 0 && s.door.results_written) {
    user_hits_menu(s);
  } else {
    no_records(s);
  }
}

// Z. False when the door is to end.
bool zippy_scan(session::Session& s) {
  // The caller's current level, the one the menu goes by: the level stored in the record would
  // keep the scan for a caller whose subscription has expired.
  if (s.state.security_level < s.door_config.zippy_level) return false;
  s.door.hit_count = 0;
  s.door.scan_mode = ScanMode::text;
  console::disp(s,
                "$GREEN$Enter any text to scan for or [$RED$Enter$GREEN$] to quit "
                "$YELLOW$($WHITE$");
  console::get_input(s, s.door.zippy_text, 25);
  if (s.door.zippy_text.empty()) return false;
  console::displn(s, "$YELLOW$)");
  support::upper_ascii(s.door.zippy_text);
  console::displn(s, kSearchHint);
  console::disp(s, "$BLUE$Searching for$YELLOW$ " + console::literal_text(s.door.zippy_text).str() +
                       " $WHITE$");
  scan_transfer_log(s);
  console::newline(s);
  if (s.door.hit_count > 0 && s.door.results_written) {
    show_zippy_results(s);
  } else {
    no_records(s);
  }
  return true;
}

// The PCBDOOR entry. False when the door is to end.
bool pcbdoor_entry(session::Session& s) {
  const std::optional<std::string> value = s.machine.dos.get_environment(kPcbdoorVariable);
  if (!value || value->empty()) return true;
  const support::PStr<50> given(*value);
  const support::PathText name = support::strip_extension(given);
  if (index_refuses(s, name)) {
    console::displn(s, kNotInIndex);
    return false;
  }
  s.door.target_name = support::default_extension_of(name, s.door_config.default_extension);
  s.door.target_name = support::default_extension_of(support::upper_copy(s.door.target_name),
                                                     s.door_config.default_extension);
  s.door.hit_count = 0;
  s.door.scan_mode = ScanMode::file;
  profile_file(s);
  return true;
}

void show_menu(session::Session& s) {
  if (s.state.security_level >= s.door_config.zippy_level) {
    console::displn(s,
                    "$GREEN$[$RED$P$GREEN$]rofile, [$RED$Y$GREEN$]our Stats, "
                    "[$RED$Z$GREEN$]ippy scan, [$RED$E$GREEN$]xit.");
  } else {
    console::displn(s,
                    "$GREEN$[$RED$P$GREEN$]rofile, [$RED$Y$GREEN$]our Stats, [$RED$E$GREEN$]xit.");
  }
  console::disp(s, "$CYAN$The datafile contains approximately $WHITE$" +
                       record_estimate_text(s.door.record_estimate).str() + "$CYAN$ records.");
  console::newline(s);
  command_prompt(s);
}

}  // namespace

bool index_refuses(session::Session& s, std::string_view name) {
  const std::string_view path = s.door_config.index_path;
  // An index that cannot be opened (missing, a directory, locked) is not used.
  if (path.empty() || !support::can_open_file(s, path)) return false;
  return !index_lookup(s, path, name);
}

void command_prompt(session::Session& s) {
  console::disp(s, "$GREEN$($RED$");
  console::disp(s, support::int_text(session::minutes_used(s)));
  console::disp(s, "$GREEN$ Used,$RED$ ");
  console::disp(s, support::int_text(session::minutes_left(s)));
  console::disp(s, "$GREEN$ Left)");
  console::disp(s, " - Your Command$WHITE$ $FIRST$ $GREEN$? ");
  support::flush_local_keys(s);
  end_when_over(s);
}

void remove_temp_files(session::Session& s) {
  for (const std::string_view name : {kHitListName, kLastHitName}) {
    if (support::can_open_file(s, name)) session::file_delete(s, name);
  }
}

void run_command_loop(session::Session& s) {
  end_when_over(s);
  if (!pcbdoor_entry(s)) return;
  for (;;) {
    end_when_over(s);
    remove_temp_files(s);
    console::newline(s);
    show_menu(s);
    support::Str255 command;
    console::input_line(s, command, 1, true, true);
    console::newline(s);
    const char letter = command.empty() ? '\0' : support::upper_char(command[0]);
    switch (letter) {
      case 'P':
        if (!file_profile(s)) return;
        break;
      case 'Y':
        your_stats(s);
        break;
      case 'Z':
        if (!zippy_scan(s)) return;
        break;
      case 'E':
        session::door_exit(s);
      default:
        break;
    }
  }
}

}  // namespace door
