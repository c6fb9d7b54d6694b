// Where the console hands over to the sysop's facilities while the door runs (function keys,
// keyboard-file input, node chat notices, the status line, command translation, help topics).
// This build has none of them beyond what the rest of the system relies on: an extended local
// key is taken as handled, there is no keyboard-file input, no chat notice, no translation, and
// "?" shows the help file as a plain display file.
#pragma once

#include <string_view>

namespace session {
struct Session;
}

namespace console {

// An extended local key was read (its first code 0): reads its second code and acts on it.
void sysop_function_key(session::Session& s);

// Keyboard-file input: true and key set while a key file feeds keys; false when none is active.
bool keyboard_file_key(session::Session& s, char& key);

// Asks once whether another node wants to chat (before the line editor reads a line).
void node_chat_check(session::Session& s);

// Redraws the sysop status line.
void refresh_status_line(session::Session& s);

// The command translation of an answer line, under a request name such as "PROXMORE".
void translate_command(session::Session& s, std::string_view request_name);

// The help display for a help file name such as "PROMORE".
void show_help(session::Session& s, std::string_view help_name);

}  // namespace console
