/*
 * Collects the files a caller flags into one line of typed input for PCBoard, written through a
 * DOS handle kept in the door's state. create_stuff_file has to run first, flag_for_download then
 * appends one checked name per call, and close_stuff_file ends the writing. A negative
 * stuff_handle means no file is open.
 */
#include "door/flags.h"

#include "console/macros.h"
#include "console/output.h"
#include "door/door.h"
#include "door/hit_files.h"
#include "session/file_access.h"
#include "session/session.h"
#include "support/pstr.h"

namespace door {
namespace {

// The punctuation DOS accepts in a file name.
constexpr std::string_view kDosNamePunctuation = "!#$%&'()-@^_`{}~";

bool dos_name_char(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  if (c >= 128 && c <= 254) return true;  // the PC character set's letters and signs
  return kDosNamePunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool flaggable_name(std::string_view name) {
  // An empty name would put a bare ';' into the line.
  if (name.empty()) return false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // A path such as "C:\A.ZIP" is refused at its ':'.
    if (!dos_name_char(c) && c != '.' && c != '?' && c != '*') return false;
  }
  return true;
}

void create_stuff_file(Door& d, std::string_view system_dir_as_given) {
  session::Session& s = d.session;
  support::PStr<128> name(system_dir_as_given);
  name += kStuffFileSuffix;
  // Kept so that later write failures can name the file.
  d.state.stuff_name = name;
  const int h = session::handle_create(s, name);
  if (h < 0) door_file_failure(s, s.files.last_error, name, "creating");
  d.state.stuff_handle = static_cast<std::int16_t>(h);
}

void flag_for_download(Door& d, std::string_view name) {
  session::Session& s = d.session;
  // Checked before anything is written, so a refused name leaves the file and flag_started
  // unchanged.
  if (!flaggable_name(name)) {
    console::newline(s);
    console::displn(s, "@BEEP@$RED$Not flagged: $WHITE$" + console::literal_text(name).str() +
                           "$RED$ is not a file name.");
    return;
  }
  // Flagging A.ZIP and then B.ARJ leaves "FL A.ZIP;B.ARJ;" in the file.
  support::Str255 text(d.state.flag_started ? "" : "FL ");
  text += name;
  text += ';';
  // 6 is the DOS error for an invalid handle.
  if (d.state.stuff_handle < 0) door_file_failure(s, 6, d.state.stuff_name, "writing");
  // Written straight to the handle: nothing is held back in a buffer.
  if (session::handle_write(s, d.state.stuff_handle, text.data(), text.size()) !=
      static_cast<int>(text.size())) {
    // A short write counts as a failure too, since part of a name would be left in the line.
    door_write_failure(s, d.state.stuff_name);
  }
  console::newline(s);
  console::displn(s, "$MAGENTA$File $WHITE$" + console::literal_text(name).str() +
                         "$MAGENTA$ flagged for download");
  // Set only after the write, so "FL " is left out from the second name on.
  d.state.flag_started = true;
}

void close_stuff_file(Door& d) {
  if (d.state.stuff_handle >= 0) session::handle_close(d.session, d.state.stuff_handle);
  // Makes a second close do nothing and sends a later flag to the invalid-handle failure.
  d.state.stuff_handle = -1;
}

}  // namespace door
