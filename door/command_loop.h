// The door's command loop: the PCBDOOR entry, the menu and the P, Y, Z and E commands.
#pragma once

#include <string_view>

namespace door {

struct Door;

// The environment variable that names a file to profile before the menu appears.
inline constexpr std::string_view kPcbdoorVariable = "PCBDOOR";

// The PCBDOOR entry, then the menu loop; returns when the door is to end (an empty answer at
// the P or Z prompt, Z below the level, a PCBDOOR file the index does not know). E and the end
// of the session end the door at once.
void run_command_loop(Door& d);

// "(used Used, left Left) - Your Command name ? ", then the local keyboard's waiting keys are
// dropped.
void command_prompt(Door& d);

// Deletes $$TEMP$$.010 and then $$TEMP$$.020, each when it can be opened.
void remove_temp_files(Door& d);

// True when the configured fast file index refuses name: the index can be opened and does not
// hold it.
bool index_refuses(Door& d, std::string_view name);

}  // namespace door
