// Macro substitution: session values, colours, screen control and actions named by tokens such
// as "$FIRST$", "@TIMELEFT@", "$RED$", "@X0A" in a text about to be shown or logged.
#pragma once

#include <string_view>

#include "console/state.h"  // MacroParams
#include "support/pstr.h"

namespace session {
struct Session;
}

namespace console {

// Replaces every token in text (at most 255 bytes; longer results are cut). Actions ("@WAIT@",
// "@BEEP@") run at once, before the text is shown; "@CLS@", "$NONSTOP$" and "@MORE@" change
// line_count. Parameter texts ("$2$", "$3$", "$4$") are put in last and never searched. Texts of
// the caller's records ("$FIRST$", "$NAME$", "@CITY@", "$C$" ...) go in as literal_text makes
// them: shown and logged as written, never taken for tokens.
void expand_macros(session::Session& s, support::Str255& text);

// The text holds a token's first character or a literal mark: expand_macros may change it. Most
// texts (a scan's progress dots) hold neither.
bool may_expand(std::string_view text);

// A copy of an outside text (the caller's typing, transfer-log fields) that disp, displn and the
// file display show exactly as written, while colour tokens of the text around it still expand:
// '$' and '@' are held as marks that no token matches and that expand_macros turns back into
// '$' and '@' as its last step; every byte below 32 and DEL becomes '.'. Use it where the door
// puts outside text into a text of its own: displn(s, "$GREEN$" + literal_text(field)).
support::Str255 literal_text(std::string_view outside_text);

// The marks literal_text uses; they never reach the terminal.
inline constexpr char kLiteralDollar = '\x0E';
inline constexpr char kLiteralAt = '\x0F';

// Turns literal_text's marks back into '$' and '@' (expand_macros does it; the file display
// does it for lines it shows without substitution).
void restore_literal_marks(support::Str255& text);

}  // namespace console
