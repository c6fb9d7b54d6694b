// The local console: the sysop's screen and keyboard on the machine the door runs on. Everything
// shown locally goes through the local output stream (local_write), whose ANSI interpreter makes
// the local screen look like the caller's; local keys are read here and merged with the caller's
// by the console's get_key.
#pragma once

#include <cstdint>
#include <string_view>

namespace session {
struct Session;
}

namespace comm {

// Start-up: the BIOS-or-direct choice from PCB ("/BIO") and OVCRT, the colours the interpreter
// starts from, the window height of an EGA or VGA screen, the full window.
void init_local_console(session::Session& s);

// The local output stream: interprets the text's ANSI sequences on the local screen and shows
// the result. Sets the console's cursor_moved when a sequence positioned the cursor.
void local_write(session::Session& s, std::string_view text);

// Keyboard. read_local_key gives an extended key as 0 first and its scan code on the next call.
bool local_key_pressed(session::Session& s);
std::uint8_t read_local_key(session::Session& s);
// The local keyboard has ended for good (standard input of a stream console at its end). It
// counts as the sysop ending the session: local_key_pressed sets session_over when it sees it.
bool local_input_ended(session::Session& s);
// A sysop's screen and keyboard are attached at all (not so with the console kept in memory).
bool local_console_attached(session::Session& s);

// Window and cursor (columns and rows counted from 1, relative to the window).
void local_window(session::Session& s, int left, int top, int right, int bottom);
void local_full_window(session::Session& s);  // rows 1..window_bottom + 2
void local_text_window(session::Session& s, int rows);
void local_goto(session::Session& s, int column, int row);
void local_position(session::Session& s, int column, int row);  // local_goto, cursor_moved
int local_where_x(session::Session& s);
int local_where_y(session::Session& s);

// Attributes.
void local_normal_colour(session::Session& s);         // 15: bright white on black
void local_reverse_colour(session::Session& s);        // 0x70: black on light grey
void local_blink_reverse_colour(session::Session& s);  // 0xF0: blinking black on light grey
void save_local_attribute(session::Session& s);
void restore_local_attribute(session::Session& s);
std::uint8_t local_attribute(session::Session& s);

// Puts the hardware cursor one row below the status area, through the video BIOS.
void park_local_cursor(session::Session& s);

// The sysop status area (rows window_bottom + 1 and + 2): the caller's name, node, security,
// minutes left, the door's name and the sysop keys. Drawn straight into the screen cells, so it
// is not part of the local output stream; window, cursor and attribute are left as found.
// Draws only while the status area is open (open_status_area until clear_status_area).
void show_status_line(session::Session& s);
// Takes the status area away (blank rows) at the end of a local run.
void clear_status_area(session::Session& s);
// Start of the session: when the cursor is below window_bottom, two line ends first; then the
// text window rows 1..window_bottom, the cursor on its last row, and the status line.
void open_status_area(session::Session& s);

// An extended local key was read (read_local_key gave 0): reads its scan code and acts on it.
// F10 ends the session (sysop disconnect); other keys do nothing. The caller gets no_key_code.
void sysop_function_key(session::Session& s);

}  // namespace comm
