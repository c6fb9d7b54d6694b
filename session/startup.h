// Session start-up: the command line, the start values of the shared state, the derived session
// file names, the local sysop login and the debug capture file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/pstr.h"

namespace session {

struct Session;

// The start values of the shared state, set before anything is read: the PCBOARD.SYS image is
// spaces with the display on, port speed "19200" and connect speed "Local"; the USERS record and
// the PCBOARD.DAT values are zeroed; the caller's texts and the stacked input are empty.
void set_start_values(Session& s);

// Takes the command line (the arguments after the program name): config_path, system_dir (a
// 3-character value loses its last character), session_mode, suppress_pauses, and the paths of
// $DOOR.BAT and PCBOARD.SYS.
void read_arguments(Session& s, std::span<const std::string> args);

// The module initialisations that run before door_init, in their order: the local video
// driver, the diagnostic sink and PRODEBUG, RETRY_COUNT, the date, the start values and the
// arguments, the local screen and keyboard, the display state and the serial buffers.
void start_up(Session& s, std::span<const std::string> args);

// Everything the door needs before its first screen: the exit guards, the command line check
// (usage and exit 99), PCBOARD.SYS, PCBOARD.DAT and the USERS record (or the local login), the
// port, the carrier check, the status line, the session names, the capture file and the event
// check. Ends the program through fatal_error on bad arguments or unreadable files.
void door_init(Session& s);

// Builds the local sysop session for user record 1 with 120 minutes; called by door_init.
void local_login(Session& s);

// Reads line 1 of the configuration file: 'I' or 'H' in a remote session chooses the
// interrupt-driven UART driver. "NONE" keeps the BIOS services and opens nothing.
void select_comm_driver(Session& s);

// Local break keys never stop the door, and an unexpected internal failure ends it through the
// run-time error reporter.
void install_exit_guards(Session& s);

// scratch_name, mail_name, door_res_path and capture_path.
void derive_session_names(Session& s);

// Opens capture_path for append; on success the capture file becomes the diagnostic sink.
void open_capture(Session& s);
// Closes the capture file when it is open; capture and debug output are off afterwards.
void close_capture(Session& s);

}  // namespace session
