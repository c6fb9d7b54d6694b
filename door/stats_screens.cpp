// The statistics screens and activity lists of the hit menus.
#include <string>

#include "comm/local_console.h"
#include "console/colour.h"
#include "console/input.h"
#include "console/macros.h"
#include "console/output.h"
#include "console/paging.h"
#include "door/door.h"
#include "door/hit_files.h"
#include "door/screens.h"
#include "session/session.h"
#include "session/session_end.h"
#include "session/text_file.h"
#include "support/case.h"
#include "support/mbf.h"
#include "support/number_text.h"
#include "support/pad.h"

namespace door {
namespace {

constexpr int kTitleWidth = 78;
constexpr int kValueWidth = 10;
constexpr char kDoubleLine = static_cast<char>(205);

void end_when_over(session::Session& s) {
  if (s.state.session_over) session::door_exit(s);
}

void stat_line(session::Session& s, std::string_view label, std::string_view value) {
  console::displn(s, std::string(label) + support::pad_left(value, kValueWidth).str());
}

// The hit list as it is on the disk, paged like a displayed file, each line shown exactly as
// written: the lines hold the log's fields, so nothing in them is taken as a macro, a colour
// code or a terminal control.
void show_hit_list(session::Session& s) {
  if (console::check_more(s)) return;
  session::TextFile list;
  session::assign_text_file(s, list, kHitListName);
  if (session::open_text_read(s, list) != 0) return;
  console::reset_colour(s);
  support::Str255 line;
  for (;;) {
    // As in a displayed file, no colour is carried along: a More prompt inside the list puts
    // none back.
    s.console.current_colour.clear();
    if (session::text_eof(s, list)) break;
    session::read_line(s, list, line);
    if (console::check_more(s)) {
      console::newline(s);  // the stopped line still ends, as in a displayed file
      break;
    }
    console::disp_literal(s, line);
    console::newline(s);
  }
  s.console.current_colour.clear();
  session::text_close(s, list);
  comm::show_status_line(s);
  if (s.console.line_count >= console::kInterruptedLineCount) s.console.line_count = 1;
}

void show_activity(Door& d, std::string_view title, std::string_view subject) {
  session::Session& s = d.session;
  end_when_over(s);
  console::clear_screen(s);
  console::displn(s, centred_title(title, subject));
  console::newline(s);
  console::displn(s, kListHeading);
  console::displn(s, list_rule());
  show_hit_list(s);
  console::wait_for_enter(s);
}

}  // namespace

support::Str255 list_rule() {
  support::Str255 rule("$WHITE$");
  rule += support::repeat_char(kDoubleLine, kTitleWidth);
  return rule;
}

support::Str255 centred_title(std::string_view title, std::string_view subject) {
  support::Str255 text(title);
  text += console::literal_text(support::upper_copy(subject));
  support::Str255 result("$RED$");
  result += support::center_text(text, kTitleWidth);
  return result;
}

void show_user_stats(Door& d) {
  session::Session& s = d.session;
  end_when_over(s);
  console::clear_screen(s);
  console::disp(s, centred_title("Transfer profile statistics for $WHITE$", s.user.name()));
  console::newline(s);
  console::newline(s);
  const auto up_bytes = s.user.upload_bytes();
  const auto down_bytes = s.user.download_bytes();
  stat_line(s, "$MAGENTA$Number of Uploads        : $WHITE$",
            support::int_text(s.user.upload_count()));
  stat_line(s, "$MAGENTA$Upload Bytes Total       : $WHITE$", support::mbf_double_text(up_bytes));
  stat_line(s, "$MAGENTA$Number of Downloads      : $WHITE$",
            support::int_text(s.user.download_count()));
  stat_line(s, "$MAGENTA$Download Bytes           : $WHITE$", support::mbf_double_text(down_bytes));
  console::wait_for_enter(s);
}

void show_file_stats(Door& d) {
  session::Session& s = d.session;
  end_when_over(s);
  console::clear_screen(s);
  console::disp(s, centred_title("Transfer profile statistics for $WHITE$", d.state.target_name));
  console::newline(s);
  console::newline(s);
  if (d.state.uploader.empty()) d.state.uploader = "$RED$Not Available";
  if (d.state.upload_date.empty()) d.state.upload_date = "$RED$00-00-00";
  // The captured statistics are literal copies of the log's fields (see capture_hit), so only
  // the door's own colour tokens expand here.
  console::displn(s, "$MAGENTA$Uploaded By                : $WHITE$" + d.state.uploader.str());
  console::displn(s, "$MAGENTA$Date of Upload             : $WHITE$" + d.state.upload_date.str());
  console::displn(s, "$MAGENTA$Number of times Downloaded : $WHITE$" +
                         support::real_text(d.hit.download_count(), 0, 0).str());
  console::displn(
      s, "$MAGENTA$Last Download Date         : $WHITE$" + d.state.last_download_date.str());
  console::wait_for_enter(s);
}

void show_user_activity(Door& d) {
  show_activity(d, "Transfer profile activity for $WHITE$", d.session.user.name());
}

void show_file_activity(Door& d) {
  show_activity(d, "Transfer profile activity for ", d.state.target_name);
}

}  // namespace door
