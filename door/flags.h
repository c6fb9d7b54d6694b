// Download flags handed back to PCBoard: the keyboard-stuff file PCBSTUFF.KBD in the node's
// directory, which PCBoard takes as typed input once the door has returned. It holds one line
// without a line end: "FL " before the first flagged name, then every name followed by ';'.
#pragma once

#include <string_view>

namespace door {

struct Door;

inline constexpr std::string_view kStuffFileSuffix = "\\pcbstuff.kbd";

// Whether name can go into the keyboard-stuff file: one file name or pattern, made only of DOS
// file-name characters, '.', '?' and '*'. Anything else (';', blanks, line ends, control bytes,
// path separators) would hand PCBoard more than the one name.
bool flaggable_name(std::string_view name);

// Creates the keyboard-stuff file empty (replacing an earlier one) as system_dir (exactly as
// given on the command line) + "\pcbstuff.kbd", and keeps it open until the program ends. A
// file that cannot be created ends the door through the run-time error reporter.
void create_stuff_file(Door& d, std::string_view system_dir_as_given);

// Writes "FL " (the first time) + name + ";" to the keyboard-stuff file, flushed at once, and
// tells the caller. A name that is not one file name or pattern is refused with a message and
// never written.
void flag_for_download(Door& d, std::string_view name);

// Closes the keyboard-stuff file when it is open.
void close_stuff_file(Door& d);

}  // namespace door
