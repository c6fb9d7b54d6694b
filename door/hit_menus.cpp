// The two hit menus.
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/macros.h"
#include "console/output.h"
#include "door/command_loop.h"
#include "door/door.h"
#include "door/hit_files.h"
#include "door/screens.h"
#include "session/session.h"
#include "session/session_end.h"
#include "support/case.h"
#include "support/number_text.h"

namespace door {
namespace {

struct HitMenuTexts {
  std::string_view hits;
  std::string_view display;
  std::string_view show;
  std::string_view quit;
  void (*on_display)(Door&);
  void (*on_show)(Door&);
};

constexpr HitMenuTexts kFileMenu{
    "$MAGENTA$Number of hits:$WHITE$ ",
    "$GREEN$[$CYAN$D$GREEN$]$WHITE$isplay File Profile.",
    "$GREEN$[$CYAN$S$GREEN$]$WHITE$how activity on file.",
    "$GREEN$[$CYAN$Q$GREEN$]$WHITE$uit.",
    show_file_stats,
    show_file_activity,
};

constexpr HitMenuTexts kUserMenu{
    "$MAGENTA$Number of hits: $WHITE$",
    "$GREEN$[$CYAN$D$GREEN$]$WHITE$isplay User Profile.",
    "$GREEN$[$CYAN$S$GREEN$]$WHITE$how user activity.",
    "$GREEN$[$CYAN$Q$GREEN$]$WHITE$uit.$WHITE$",
    show_user_stats,
    show_user_activity,
};

// Throws away what the caller typed ahead of the menu key. get_key answers 11 at once while the
// output stays aborted and 227 once the session is over, however long input seems to wait, so
// either ends the flush.
void drop_type_ahead(session::Session& s) {
  while (!s.state.session_over && console::input_pending(s)) {
    const console::Key k = console::get_key(s);
    if (k == console::abort_key || k == console::carrier_lost_code) break;
  }
}

void run_hit_menu(Door& d, const HitMenuTexts& m) {
  session::Session& s = d.session;
  for (;;) {
    if (s.state.session_over) session::door_exit(s);
    // A pass starts with a fresh count, so after a Ctrl-K the caller's next key gets through.
    s.console.line_count = 1;
    console::displn(s, std::string(m.hits) + support::long_text(d.state.hit_count).str());
    console::newline(s);
    console::displn(s, m.display);
    console::displn(s, m.show);
    console::displn(s, m.quit);
    command_prompt(d);
    drop_type_ahead(s);
    const char key = support::upper_char(static_cast<char>(console::get_key(s)));
    console::displn(s, console::literal_text(std::string_view(&key, 1)));
    switch (key) {
      case 'D':
        m.on_display(d);
        break;
      case 'S':
        m.on_show(d);
        break;
      case 'Q':
        close_hit_list(d);
        return;
      default:
        break;
    }
  }
}

}  // namespace

void file_hits_menu(Door& d) {
  run_hit_menu(d, kFileMenu);
}
void user_hits_menu(Door& d) {
  run_hit_menu(d, kUserMenu);
}

}  // namespace door
