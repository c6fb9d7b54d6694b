// The paged results of a text scan, and the yes/no question that turns the pages.
#include <string>

#include "console/input.h"
#include "console/macros.h"
#include "console/output.h"
#include "door/door.h"
#include "door/hit_files.h"
#include "door/screens.h"
#include "session/session.h"
#include "session/session_end.h"
#include "session/text_file.h"
#include "support/case.h"
#include "support/fields.h"
#include "support/number_text.h"
#include "support/system.h"

namespace door {
namespace {

constexpr std::string_view kHighlightOn = "@X70";
constexpr std::string_view kHighlightOff = "@X0A";
constexpr std::size_t kResultLineMax = 80;

// Starts a page. The count is set back after the clear and before the heading, so that the
// heading's own lines take up part of the page.
void page_head(Door& d) {
  session::Session& s = d.session;
  console::clear_screen(s);
  s.console.line_count = 1;
  console::newline(s);
  console::displn(s,
                  "$YELLOW$Number of Hits: $WHITE$" + support::long_text(d.state.hit_count).str());
  console::displn(s, kListHeading);
  console::displn(s, list_rule());
}

}  // namespace

// For the line ABCDEF and the text CD, find_text gives 3, counted from 1, so start is 2, stop is 4
// and the result is AB@X70CD@X0AEF.
support::Str255 zippy_highlight(std::string_view line, std::string_view text) {
  // The line is made literal first and searched in that form, so the highlight codes are the
  // only codes in the result and the search can never land inside one of them.
  const support::Str255 shown = console::literal_text(line);
  const support::Str255 wanted = console::literal_text(text);
  const int found = support::find_text(wanted, shown);
  const std::size_t start = found > 0 ? static_cast<std::size_t>(found - 1) : 0;
  // The smaller value keeps stop within the line, since substr throws when its start lies past the
  // end.
  const std::size_t stop = std::min(shown.size(), start + wanted.size());
  const std::string_view v = shown.view();
  support::Str255 result(v.substr(0, start));
  result += kHighlightOn;
  result += v.substr(start, stop - start);
  result += kHighlightOff;
  result += v.substr(stop);
  return result;
}

void show_zippy_results(Door& d) {
  session::Session& s = d.session;
  if (d.state.hit_count > 0) close_hit_list(d);
  session::TextFile list;
  session::assign_text_file(s, list, kHitListName);
  session::set_text_buffer(list, kHitListBuffer);
  const int opened = session::open_text_read(s, list);
  if (opened != 0) door_file_failure(s, opened, kHitListName, "opening");

  page_head(d);
  support::PStr<kResultLineMax> line;
  for (;;) {
    // Tested before each read, so an empty list shows just the heading and ends without a
    // question.
    if (session::text_eof(s, list)) {
      session::text_close(s, list);
      return;
    }
    if (s.state.session_over) session::door_exit(s);
    session::read_line(s, list, line);
    console::displn(s, "$GREEN$" + zippy_highlight(line, d.state.zippy_text).str());
    // With a page length of 23, lines follow one another until the count reaches 23; then the
    // question comes.
    if (s.user.page_length() > s.console.line_count) continue;
    // Drops keys typed ahead at the local keyboard, which could otherwise answer the question
    // before it is seen.
    support::flush_local_keys(s);
    if (!ask_yes_no(d, "Display more records @FIRST@?")) {
      session::text_close(s, list);
      return;
    }
    // This also sets the count back to 1; without that the question would return after every
    // further line.
    page_head(d);
  }
}

// Enter alone, or Y in either case, means yes; any other answer means no.
bool ask_yes_no(Door& d, std::string_view question) {
  session::Session& s = d.session;
  console::disp(s, "$YELLOW$" + std::string(question) + " $GREEN$(enter)=" + "yes" + "? ");
  support::Str255 answer;
  console::get_input(s, answer, 1);
  return answer.empty() || support::upper_copy(answer) == "Y";
}

}  // namespace door
