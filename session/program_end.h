// The end of the program. door_exit and fatal_exit never return: they throw ProgramEnd with the
// exit code, and only main catches it. Nothing else throws across modules.
#pragma once

namespace session {

struct ProgramEnd {
  int exit_code;
};

}  // namespace session
