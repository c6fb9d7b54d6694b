/*
 * Runs the door from the PCBDOOR entry through a menu loop that reads one key and hands it to its
 * command. A search resets the hit count and sets the scan mode in the shared door state before
 * scan_transfer_log reads the log; afterwards the hit count and results_written choose between the
 * result screens and the No Records message. A command that can end the door returns false, which
 * makes the loop return, while E and a finished session leave through door_exit.
 */
#include "door/command_loop.h"

#include <optional>
#include <string>

#include "console/input.h"
#include "console/macros.h"
#include "console/output.h"
#include "door/config.h"
#include "door/door.h"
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

// Acts on the session_over flag. The loop asks before the PCBDOOR entry and at the start of a
// pass, and command_prompt asks last, so a finished session does not wait for another command.
void end_when_over(session::Session& s) {
  if (s.state.session_over) session::door_exit(s);
}

// After a scan without hits.
void no_records(Door& d) {
  session::Session& s = d.session;
  // The list is closed first, so that its file is not deleted while still open.
  close_hit_list(d);
  remove_temp_files(d);
  console::disp(s, kNoRecords);
}

// The file search, its result screens and the download offer (also the PCBDOOR entry's).
void profile_file(Door& d) {
  session::Session& s = d.session;
  console::displn(s, kSearchHint);
  console::disp(s, "$BLUE$Searching for $WHITE$");
  // The name goes out as literal text, so a $ or @ in it is not taken as a colour code or macro.
  console::disp_literal(s, d.state.target_name);
  scan_transfer_log(d);
  console::newline(s);
  // Both are needed: a count above zero without written results also ends in no_records.
  if (d.state.hit_count > 0 && d.state.results_written) {
    file_hits_menu(d);
    console::newline(s);
    console::disp(s, "$GREEN$Flag$WHITE$ " + console::literal_text(d.state.target_name).str() +
                         "$GREEN$ for download @FIRST@? [Y/N]: ");
    support::Str255 answer;
    console::get_input(s, answer, 1);
    support::upper_ascii(answer);
    if (answer == "Y") flag_for_download(d, d.state.target_name);
    d.state.target_name.clear();
  } else {
    no_records(d);
  }
}

// P. False when the door is to end.
bool file_profile(Door& d) {
  session::Session& s = d.session;
  d.state.hit_count = 0;
  d.state.scan_mode = ScanMode::file;
  console::disp(s, "$GREEN$" + d.config.file_prompt.str() +
                       " or [$RED$Enter$GREEN$] to quit $YELLOW$($WHITE$");
  // Twelve characters hold a full DOS name such as FILENAME.ZIP: eight, the dot and three.
  console::get_input(s, d.state.target_name, 12);
  support::upper_ascii(d.state.target_name);
  if (d.state.target_name.empty()) return false;
  console::displn(s, "$YELLOW$)");
  // The index is asked before the default extension is added. A refusal returns true, so the
  // caller gets the menu again, whereas the PCBDOOR entry ends the door.
  if (index_refuses(d, d.state.target_name)) {
    console::displn(s, kNotInIndex);
    return true;
  }
  d.state.target_name = support::default_extension_of(support::upper_copy(d.state.target_name),
                                                      d.config.default_extension);
  profile_file(d);
  return true;
}

// Y.
void your_stats(Door& d) {
  session::Session& s = d.session;
  d.state.hit_count = 0;
  d.state.scan_mode = ScanMode::user;
  console::displn(s, kSearchHint);
  console::disp(s, "$BLUE$Searching for$YELLOW$ @USER@ $WHITE$");
  scan_transfer_log(d);
  console::newline(s);
  if (d.state.hit_count > 0 && d.state.results_written) {
    user_hits_menu(d);
  } else {
    no_records(d);
  }
}

// Z. False when the door is to end.
bool zippy_scan(Door& d) {
  session::Session& s = d.session;
  // The caller's current level, the one the menu goes by: the level stored in the record would
  // keep the scan for a caller whose subscription has expired.
  if (s.state.security_level < d.config.zippy_level) return false;
  d.state.hit_count = 0;
  d.state.scan_mode = ScanMode::text;
  console::disp(s,
                "$GREEN$Enter any text to scan for or [$RED$Enter$GREEN$] to quit "
                "$YELLOW$($WHITE$");
  console::get_input(s, d.state.zippy_text, 25);
  if (d.state.zippy_text.empty()) return false;
  console::displn(s, "$YELLOW$)");
  support::upper_ascii(d.state.zippy_text);
  console::displn(s, kSearchHint);
  console::disp(s, "$BLUE$Searching for$YELLOW$ " +
                       console::literal_text(d.state.zippy_text).str() + " $WHITE$");
  scan_transfer_log(d);
  console::newline(s);
  if (d.state.hit_count > 0 && d.state.results_written) {
    show_zippy_results(d);
  } else {
    no_records(d);
  }
  return true;
}

// The PCBDOOR entry. False when the door is to end.
bool pcbdoor_entry(Door& d) {
  session::Session& s = d.session;
  const std::optional<std::string> value = s.machine.dos.get_environment(kPcbdoorVariable);
  if (!value || value->empty()) return true;
  const support::PStr<50> given(*value);
  // The extension given in the variable is dropped: with ZIP as the default, foo.arj becomes foo,
  // then foo.ZIP, and at last FOO.ZIP.
  const support::PathText name = support::strip_extension(given);
  if (index_refuses(d, name)) {
    console::displn(s, kNotInIndex);
    return false;
  }
  d.state.target_name = support::default_extension_of(name, d.config.default_extension);
  d.state.target_name = support::default_extension_of(support::upper_copy(d.state.target_name),
                                                      d.config.default_extension);
  d.state.hit_count = 0;
  d.state.scan_mode = ScanMode::file;
  profile_file(d);
  return true;
}

// The level test is the one zippy_scan makes, and an equal level is enough in both. Leaving Z out
// of the menu does not block the key, so zippy_scan tests again; the two must change together.
void show_menu(Door& d) {
  session::Session& s = d.session;
  if (s.state.security_level >= d.config.zippy_level) {
    console::displn(s,
                    "$GREEN$[$RED$P$GREEN$]rofile, [$RED$Y$GREEN$]our Stats, "
                    "[$RED$Z$GREEN$]ippy scan, [$RED$E$GREEN$]xit.");
  } else {
    console::displn(s,
                    "$GREEN$[$RED$P$GREEN$]rofile, [$RED$Y$GREEN$]our Stats, [$RED$E$GREEN$]xit.");
  }
  console::disp(s, "$CYAN$The datafile contains approximately $WHITE$" +
                       record_estimate_text(d.state.record_estimate).str() + "$CYAN$ records.");
  console::newline(s);
  command_prompt(d);
}

}  // namespace

bool index_refuses(Door& d, std::string_view name) {
  session::Session& s = d.session;
  const std::string_view path = d.config.index_path;
  // An index that cannot be opened (missing, a directory, locked) is not used.
  if (path.empty() || !support::can_open_file(s, path)) return false;
  // Reached with an index that opens. One with a cut-off header yields no name, so it refuses the
  // file instead of letting it through.
  return !index_lookup(s, path, name);
}

void command_prompt(Door& d) {
  session::Session& s = d.session;
  console::disp(s, "$GREEN$($RED$");
  console::disp(s, support::int_text(session::minutes_used(s)));
  console::disp(s, "$GREEN$ Used,$RED$ ");
  console::disp(s, support::int_text(session::minutes_left(s)));
  console::disp(s, "$GREEN$ Left)");
  console::disp(s, " - Your Command$WHITE$ $FIRST$ $GREEN$? ");
  support::flush_local_keys(s);
  end_when_over(s);
}

void remove_temp_files(Door& d) {
  session::Session& s = d.session;
  for (const std::string_view name : {kHitListName, kLastHitName}) {
    // The open test skips a file that is not there, so a second call in a row does nothing.
    if (support::can_open_file(s, name)) session::file_delete(s, name);
  }
}

void run_command_loop(Door& d) {
  session::Session& s = d.session;
  end_when_over(s);
  if (!pcbdoor_entry(d)) return;
  for (;;) {
    // A command can return normally although the session ended inside it, so the flag is checked
    // again before the menu is drawn.
    end_when_over(s);
    remove_temp_files(d);
    console::newline(s);
    show_menu(d);
    support::Str255 command;
    // At most one character, taken without Enter: from the keys Pfoo the command is P, and foo is
    // left for the file prompt.
    console::input_line(s, command, 1, true, true);
    console::newline(s);
    // An empty line has no first character to read; the zero used instead matches no case, and the
    // menu is shown again.
    const char letter = command.empty() ? '\0' : support::upper_char(command[0]);
    switch (letter) {
      case 'P':
        if (!file_profile(d)) return;
        break;
      case 'Y':
        your_stats(d);
        break;
      case 'Z':
        if (!zippy_scan(d)) return;
        break;
      case 'E':
        // door_exit does not come back, so no break is needed before default.
        session::door_exit(s);
      default:
        break;
    }
  }
}

}  // namespace door
