// Text file display: a file shown line by line with macro substitution, @X colour codes and
// paging; graphics, language and security variants of the name are preferred when they exist.
#pragma once

#include <string_view>

namespace session {
struct Session;
}

namespace console {

// Display modes of show_text_file.
inline constexpr int kDisplayLines = 1;      // line processing, then a line end
inline constexpr int kDisplaySemicolon = 2;  // ';' in column 1 becomes a blank; displn
inline constexpr int kDisplayHelp = 4;       // help topics
inline constexpr int kDisplayUpload = 5;     // the upload checks' files

// Shows the first existing variant of name (at most 50); nothing when none exists, when it is a
// device or pipe (which may never end), or when the output is already stopped.
void show_text_file(session::Session& s, std::string_view name, int mode);

// show_text_file(name, 1).
void display_file(session::Session& s, std::string_view name);

}  // namespace console
