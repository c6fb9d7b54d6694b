// Paging and prompts: the More prompt at each full page, the Enter pause, and the answer line
// that prompts read into pending_input and take from word by word.
#pragma once

#include <string_view>

#include "support/pstr.h"

namespace session {
struct Session;
}

namespace console {

// Called before output that may fill a page; shows the More prompt when the page is full (never
// while the logoff file is shown). True when the listing must end (stopped, interrupted, session
// over, or the caller said No).
bool check_more(session::Session& s);

// The next check_more shows the More prompt.
void force_more(session::Session& s);

// "Press (Enter) to continue:" and an answer line; pauses in every session, but not in the logoff
// file shown after its end.
void wait_for_enter(session::Session& s);

// "$YELLOW$" + prompt + " $GREEN$" + options (each cut to 80).
void show_prompt(session::Session& s, std::string_view prompt, std::string_view options);
// show_prompt, read_command_line with the erase on, command translation "PROXMORE",
// line_count := 1.
void prompt_line(session::Session& s, std::string_view prompt, std::string_view options);

// Reads one answer line into pending_input, upper-cased; a trailing " NS" or ";NS" is removed
// and switches to non-stop. erase: blank the prompt line afterwards instead of a line end.
void read_command_line(session::Session& s, bool erase);

// Blanks the screen line holding a prompt and an answer of n characters.
void erase_prompt_line(session::Session& s, int n);

// Moves the first word of pending_input into command_word (and its digits into command_value).
void take_command_word(session::Session& s);
// Puts command_word back in front of pending_input.
void unget_command_word(session::Session& s);

// Trims text, then removes and returns its first word (up to a blank, control byte, ';' or ','),
// cut to 128; the one delimiter after the word is removed as well.
support::PStr<128> next_word(support::Str255& text);

}  // namespace console
