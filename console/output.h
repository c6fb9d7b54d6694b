// The output side of the console: the one primitive every text goes through, and the operations
// the screens call. All texts are at most 255 bytes; longer ones are cut.
#pragma once

#include <string_view>

namespace session {
struct Session;
}

namespace console {

// Sends text, in this order, to the caller's line (unless local), the debug capture file, the
// printer echo and the local screen; keeps current_line; shows a pending "^K" first and polls
// the local keyboard once (also for an empty text). No macro substitution. While a log scan
// runs, its ScanOutput may keep the text for the caller and the local screen, to go out with
// others in one piece (console/scan_output.h).
void emit_text(session::Session& s, std::string_view text);
void emit_char(session::Session& s, char c);
void emit_spaces(session::Session& s, int count);  // 0..255 blanks
void beep(session::Session& s);                    // BEL

void disp_raw(session::Session& s, std::string_view text);    // emit_text, no substitution
void displn_raw(session::Session& s, std::string_view text);  // disp_raw, then newline

// Macro substitution of a copy of text, then emit_text.
void disp(session::Session& s, std::string_view text);
void displn(session::Session& s, std::string_view text);  // disp, then newline

// Shows a text that came from outside (the caller's typing, log fields) exactly as written:
// no macro tokens or @X codes in it are expanded and no control byte reaches the terminal
// (each byte below 32 and DEL is shown as '.'). No line end.
void disp_literal(session::Session& s, std::string_view outside_text);

// Line end: waits for the line's queue to shrink, checks the carrier, CR and LF, counts a line.
void newline(session::Session& s);

void clear_screen(session::Session& s);  // ESC "[2J" to every caller; line_count unchanged
void clear_eol(session::Session& s);     // ESC "[K" to every caller

// After something wrote over the screen: drops local type-ahead and puts the output in the
// interrupted state, so the line editor draws its prompt again.
void request_redisplay(session::Session& s);

}  // namespace console
