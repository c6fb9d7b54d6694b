// The door's settings: lines 3 to 8 of its configuration file, and the size of the transfer log
// behind the record estimate of the menu.
#pragma once

#include <string_view>

#include "door/state.h"
#include "support/pstr.h"

namespace door {

struct Door;

inline constexpr double kBytesPerRecord = 56.94;
// A configuration file of this name is no file: the door then runs with empty settings.
inline constexpr std::string_view kNoConfigFile = "NONE";

// Reads the size of the transfer log into record_estimate ("Unable to open" and the end of the
// door when it cannot be opened) and lines 3 to 8 of the configuration file into config.
void load_door_config(Door& d);

// One configuration line (number 3 to 8, already cut to 40 characters and trimmed) into the
// settings; other numbers change nothing.
void apply_config_line(DoorConfig& config, int number, std::string_view line);

// The record estimate as the menu shows it: rounded to a whole number, halves upward, with
// thousands commas, right-aligned in 6 columns while it fits.
support::Str255 record_estimate_text(double estimate);

}  // namespace door
