// The result screens after a scan with hits: the file and user hit menus, their statistics
// screens and activity lists, the paged Zippy results, and the yes/no question.
#pragma once

#include <string_view>

#include "support/pstr.h"

namespace door {

struct Door;

// The heading of every list, and the rule under it (78 double horizontal lines).
inline constexpr std::string_view kListHeading =
    "$BLUE$FUN User Name                     Date   Time  File Name     CPS";
support::Str255 list_rule();

// "$RED$" + title text + the subject (upper-cased, shown exactly as written), centred in 78
// columns; the centred length counts every character of the title text, colour tokens included.
support::Str255 centred_title(std::string_view title, std::string_view subject);

// Menus after a file profile and after the caller's own scan; return on Q, closing the hit list.
void file_hits_menu(Door& d);
void user_hits_menu(Door& d);

// Statistics and activity screens; each ends with the Enter pause.
void show_file_stats(Door& d);
void show_user_stats(Door& d);
void show_file_activity(Door& d);
void show_user_activity(Door& d);

// The hit list of a text scan, a page at a time, each match highlighted.
void show_zippy_results(Door& d);

// The Zippy line with the highlight around the first occurrence of text: "@X70" before it and
// "@X0A" after it, the line's own characters held as literal text. Text that the line does not
// hold (it matched a field the list does not show) highlights the line's first characters.
support::Str255 zippy_highlight(std::string_view line, std::string_view text);

// Shows question with yes as the Enter default; true for Enter, 'y' or 'Y'.
bool ask_yes_no(Door& d, std::string_view question);

}  // namespace door
