#include "door/program.h"

#include "door/command_loop.h"
#include "door/config.h"
#include "door/door.h"
#include "door/flags.h"
#include "session/session.h"
#include "session/session_end.h"
#include "session/startup.h"

namespace door {

void door_main(Door& d) {
  session::Session& s = d.session;
  session::door_init(s);
  // The second argument exactly as given: system_dir has been adjusted for joining names.
  create_stuff_file(
      d, s.state.args.size() >= 2 ? std::string_view(s.state.args[1]) : std::string_view());
  s.state.program_name = kProgramName;
  load_door_config(d);
  if (s.state.session_over) session::door_exit(s);
  run_command_loop(d);
  session::door_exit(s);
}

}  // namespace door
