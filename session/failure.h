// The door's records of what happened: caller-log lines (with the printer echo), show-and-log
// notices, the input error count and the fatal-error path through which every unrecoverable
// failure ends the program with exit code 99.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>

#include "session/program_end.h"

namespace session {

struct Session;

inline constexpr int kExitFatal = 99;
inline constexpr std::string_view kLibraryVersion = "3.44 of 03-12-92";
inline constexpr std::string_view kErrorFileName = "$door.err";
inline constexpr std::size_t kLogLineWidth = 62;

// Expands the macros of text and appends it to the caller log as exactly 62 characters and
// CR LF; echoed to the printer while PCBOARD.SYS has it on. A log that cannot be opened is
// skipped silently; once that has happened while the door ends, the rest of the end's lines pass
// it by. While lines are held (hold_log_lines) they wait in memory instead.
void log_line(Session& s, std::string_view text);

// From now on caller-log lines wait until release_held_log_lines: door_exit holds them while it
// writes the USERS record and PCBOARD.SYS back, which must not wait for a log that is slow to
// open or cannot be opened at all.
void hold_log_lines(Session& s);

// Appends the lines that waited, in their order, in one opening of the caller log, each line a
// record of its own; lines go straight to the log again.
void release_held_log_lines(Session& s);

// Shows "$WHITE$" + text with a line end when show, and logs six spaces + text.
void show_and_log(Session& s, std::string_view text, bool show);

// Sends text to the printer port; a time-out switches the printer echo off for the session.
void print_line(Session& s, std::string_view text);

// Records the error in "$door.err", on the local screen, to the caller, in the caller log and on
// standard error, closes the port and the capture file, pauses, and ends with exit code 99. Neither
// PCBOARD.SYS nor the USERS record is written, except those an ending door had still to write.
// The caller log's held lines are written. A failure while it runs ends the program at once (99).
[[noreturn]] void fatal_exit(Session& s, std::string_view text);

// Two bells and a line end on the local screen, then fatal_exit("Error: " + message).
[[noreturn]] void fatal_error(Session& s, std::string_view message);

// fatal_error for a file operation that failed: the sysop's line on standard error also tells
// what was being done ("opening", "reading", "writing") to which file, what the file is on the
// host and why it failed (error: the DOS error; kNone for a short read or write). reason, when
// given, stands in for the host's account of why.
[[noreturn]] void fatal_file_error(Session& s, std::string_view message, std::string_view doing,
                                   std::string_view path, std::uint16_t error,
                                   std::string_view reason = {});

// "[code] Can't open: " + the file of the last DOS file operation; reason, when given, tells the
// sysop why in place of the host's account (as for fatal_file_error).
[[noreturn]] void fatal_cant_open(Session& s, std::uint16_t code, std::string_view reason = {});

// The 15-second pause before a fatal end; a key waiting at the local keyboard ends it.
void fatal_delay(Session& s);

// Counts an invalid answer; at limit the session ends ("Excessive Input Errors!"). A limit
// below 1 starts the count again.
void count_input_error(Session& s, std::int16_t limit);

// "Runtime error: N PC=XXXX:XXXX" for an unexpected internal failure.
std::string runtime_error_text(std::exception_ptr error);

// The run-time error reporter: ends the program through fatal_exit with the text above (99).
[[noreturn]] void report_runtime_error(Session& s, std::exception_ptr error);

// The run-time error of a failed DOS file operation, numbered with its DOS error code as the
// run-time library numbers I/O errors ("Runtime error: 5 PC=..."); a write the disk did not take
// whole (error kNone) is run-time error 101. Standard error gets the file's account as
// fatal_file_error gives it (reason too).
[[noreturn]] void runtime_file_error(Session& s, std::uint16_t error, std::string_view doing,
                                     std::string_view path, std::string_view reason = {});

// The category of the system_error that carries a DOS error code to the run-time error reporter.
const std::error_category& dos_error_category();

// Runs body and gives the program's exit code: ProgramEnd's code, or 99 after an escaping
// exception or failed allocation reported through the run-time error reporter.
template <class Body>
int run_program(Session& s, Body&& body) {
  try {
    try {
      body();
      return 0;
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    } catch (...) {
      report_runtime_error(s, std::current_exception());
    }
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  } catch (...) {
    return kExitFatal;
  }
}

}  // namespace session
