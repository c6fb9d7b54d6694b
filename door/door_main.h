// The door's program: the session's start-up, then the door's own (the keyboard-stuff file, its
// name, its settings) and the command loop. Returns only by ending the program (ProgramEnd).
#pragma once

#include <string_view>

namespace session {
struct Session;
}

namespace door {

inline constexpr std::string_view kProgramName = "Tallyscope 1.7";

// The start-up order: door_init, the keyboard-stuff file in the system directory as given on
// the command line, the program name, the door's settings, then the command loop and door_exit.
// The module initialisations (session::start_up) have run before.
[[noreturn]] void door_main(session::Session& s);

}  // namespace door
