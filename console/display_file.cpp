// Display files: variant search, reading with @X conversion, line processing and paging.
#include "console/display_file.h"

#include <algorithm>
#include <cstdint>

#include "comm/local_console.h"
#include "console/colour.h"
#include "console/macros.h"
#include "console/output.h"
#include "console/paging.h"
#include "console/toolkit.h"
#include "session/failure.h"
#include "session/file_access.h"
#include "session/session.h"
#include "support/number_text.h"

namespace console {

namespace {

using Name = support::PStr<50>;
using Line = support::Str255;

constexpr std::size_t kMaxName = 50;
constexpr std::size_t kMaxBaseName = 8;
constexpr std::size_t kMaxExtension = 4;  // the dot included
constexpr std::size_t kLongLine = 250;    // a longer screen line is shown in pieces
constexpr std::int32_t kMaxBuffer = 4096;
constexpr char kCtrlZ = 26;

// The security level as at least three digits ("010").
support::PStr<6> security_text(const session::Session& s) {
  support::PStr<6> text(support::int_text(s.state.security_level).view());
  while (text.size() < 3) {
    support::PStr<6> padded("0");
    padded += text.view();
    text = padded;
  }
  return text;
}

// The candidates of one suffix: the security variant (when the base name allows one), then the
// name itself. Returns true and sets found to the first that exists.
bool find_with_suffix(session::Session& s, std::string_view name, std::string_view suffix,
                      std::string_view security, Name& found) {
  support::PStr<64> full(name);
  full += suffix;
  std::string_view f = full.view();
  std::size_t dir_end = f.find_last_of("\\:");
  dir_end = dir_end == std::string_view::npos ? 0 : dir_end + 1;
  std::string_view dir = f.substr(0, dir_end);
  std::string_view rest = f.substr(dir_end);
  std::size_t dot = rest.rfind('.');
  std::string_view base = rest.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  base = base.substr(0, std::min(base.size(), kMaxBaseName));
  ext = ext.substr(0, std::min(ext.size(), kMaxExtension));

  std::size_t shortest = suffix.starts_with('G') ? 4 : 3;
  if (base.size() > shortest && static_cast<unsigned char>(base[2]) > '9') {
    Name candidate(dir);
    candidate += security.substr(0, 3);
    candidate += base.substr(3);
    candidate += ext;
    if (session::file_exists(s, candidate.view())) {
      found = candidate;
      return true;
    }
  }
  Name candidate(dir);
  candidate += base;
  candidate += ext;
  if (session::file_exists(s, candidate.view())) {
    found = candidate;
    return true;
  }
  return false;
}

// The first variant that exists: graphics and language first, the plain name last.
bool find_display_file(session::Session& s, std::string_view name, Name& found) {
  support::PStr<6> security = security_text(s);
  std::string_view lang = s.state.language_ext.view();
  support::PStr<5> graphics_lang("G");
  graphics_lang += lang;
  if (s.state.graphics_mode) {
    if (find_with_suffix(s, name, graphics_lang.view(), security.view(), found)) return true;
    if (find_with_suffix(s, name, "G", security.view(), found)) return true;
  }
  if (find_with_suffix(s, name, lang, security.view(), found)) return true;
  return find_with_suffix(s, name, "", security.view(), found);
}

// One display in progress.
struct Display {
  session::Session& s;
  int mode;
  int handle;
  char* buffer;
  std::size_t size;
  std::size_t count = 0;
  std::size_t position = 0;
  bool macros_on = true;
  Line line;

  char next_char() {
    if (position >= count) {
      int n = session::handle_read(s, handle, buffer, size);
      if (n <= 0) return kCtrlZ;
      count = static_cast<std::size_t>(n);
      position = 0;
    }
    return buffer[position++];
  }

  bool help_mode() const { return mode == kDisplayHelp; }

  // Substitution, the two switch lines, and the line shown; the line is emptied.
  void process_line() {
    if (macros_on && !help_mode()) {
      expand_macros(s, line);
    } else {
      restore_literal_marks(line);
    }
    if (line == "$NOMACS$") {
      macros_on = !macros_on;
    } else if (line == "$HELPFILE$") {
      mode = kDisplayHelp;
    } else if (help_mode()) {
      help_topic_line(s, line.view());
    } else {
      emit_text(s, line.view());
    }
    line.clear();
  }

  // The end of a file line; false when the listing must stop.
  bool end_of_line() {
    bool stop = check_more(s);
    if (stop) line.clear();
    if (mode == kDisplaySemicolon) {
      if (!line.empty() && line[0] == ';') line[0] = ' ';
      displn(s, line.view());
      line.clear();
    } else {
      process_line();
      newline(s);
    }
    return !stop;
  }

  // A screen line grown past the long-line mark is shown in pieces on the same screen line;
  // false when the listing must stop.
  bool long_piece() {
    if (check_more(s)) {
      line.clear();
      return false;
    }
    process_line();
    return true;
  }

  // One character into the line; false when reading ends.
  bool take(char c) {
    line += c;
    std::size_t n = line.size();
    if (n >= 4 && line[n - 4] == '@' && line[n - 3] == 'X') {
      support::PStr<4> code(line.view().substr(n - 4));
      line.truncate(n - 4);
      ColourText colour = attr_code_sequence(s, code.view());
      // A colour sequence never goes out cut: the line so far is shown first when both would
      // not fit.
      if (line.size() + colour.size() > line.capacity() && !long_piece()) return false;
      line += colour.view();
    }
    if (line.size() > kLongLine) return long_piece();
    return true;
  }

  void run() {
    for (;;) {
      s.console.current_colour.clear();
      char c = next_char();
      if (c == '\r') continue;
      if (c == '\n') {
        if (!end_of_line()) return;
        continue;
      }
      if (c == kCtrlZ) {
        process_line();
        return;
      }
      if (!take(c)) return;
    }
  }
};

}  // namespace

void show_text_file(session::Session& s, std::string_view name_in, int mode) {
  std::string_view name = name_in.substr(0, std::min(name_in.size(), kMaxName));
  if (check_more(s) || name.empty()) return;
  Name found;
  if (!find_display_file(s, name, found)) return;
  // A device or pipe shows nothing, as a missing file does: reading one may wait for ever.
  if (session::names_device(s, found.view())) return;
  int handle = session::handle_open(s, found.view(), session::kOpenRead);
  if (handle == -1) return;
  reset_colour(s);

  std::int32_t size = std::min(session::largest_free_block(s) / 4, kMaxBuffer);
  if (size < 1) {
    session::handle_close(s, handle);
    session::show_and_log(s, "Can't allocate DISPLAY_FILE buffer!", true);
    return;
  }
  void* block = session::dos_getmem(s, static_cast<std::size_t>(size));

  Display d{s, mode, handle, static_cast<char*>(block), static_cast<std::size_t>(size), 0,
            0, true, {}};
  d.run();
  d.process_line();

  session::handle_close(s, handle);
  session::release_mem(s, block);
  comm::show_status_line(s);
  if (s.console.line_count >= kInterruptedLineCount) s.console.line_count = 1;
}

void display_file(session::Session& s, std::string_view name) {
  show_text_file(s, name, kDisplayLines);
}

}  // namespace console
