// The sysop facilities this build offers at the console's hand-over points.
#include "console/toolkit.h"

#include "console/display_file.h"
#include "console/output.h"

namespace console {

bool keyboard_file_key(session::Session& /*s*/, char& /*key*/) {
  return false;
}

void node_chat_check(session::Session& /*s*/) {}

void translate_command(session::Session& /*s*/, std::string_view /*request_name*/) {}

void show_help(session::Session& s, std::string_view help_name) {
  show_text_file(s, help_name, kDisplayHelp);
}

// Without topic files a help line is shown as it stands.
void help_topic_line(session::Session& s, std::string_view line) {
  emit_text(s, line);
}

}  // namespace console
