// Where the console hands over to the sysop's facilities while the door runs, beyond the function
// keys and the status line of the local console (comm/local_console.h): keyboard-file input,
// node chat notices, command translation and help topics. This build has no keyboard files, no
// chat notices and no translation files; "?" shows the help file as it stands.
#pragma once

#include <string_view>

namespace session {
struct Session;
}

namespace console {

// Keyboard-file input: true and key set while a key file feeds keys; false when none is active.
bool keyboard_file_key(session::Session& s, char& key);

// Asks once whether another node wants to chat (before the line editor reads a line).
void node_chat_check(session::Session& s);

// The command translation of an answer line, under a request name such as "PROXMORE".
void translate_command(session::Session& s, std::string_view request_name);

// The help display for a help file name such as "PROMORE"; nothing when the file is missing.
void show_help(session::Session& s, std::string_view help_name);

// Help-topic handling of one line of a help file.
void help_topic_line(session::Session& s, std::string_view line);

}  // namespace console
