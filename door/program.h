// The door's program once the session has started: the keyboard-stuff file, the door's name and
// settings, the command loop and the end. Returns only by ending the program (ProgramEnd).
#pragma once

#include <string_view>

namespace door {

struct Door;

inline constexpr std::string_view kProgramName = "Tallyscope 1.7";

// The start-up order: door_init, the keyboard-stuff file in the system directory as given on
// the command line, the program name, the door's settings, then the command loop and door_exit.
// The module initialisations (session::start_up) have run before.
[[noreturn]] void door_main(Door& d);

}  // namespace door
