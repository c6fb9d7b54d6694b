// The More prompt, the Enter pause and the answer line of the prompts.
#include "console/paging.h"

#include <algorithm>

#include "comm/local_console.h"
#include "console/colour.h"
#include "console/input.h"
#include "console/output.h"
#include "console/toolkit.h"
#include "session/failure.h"
#include "session/session.h"
#include "session/time_limits.h"
#include "support/case.h"
#include "support/numbers.h"
#include "support/trim.h"

namespace console {

namespace {

constexpr std::string_view kMorePrompt = "More:";
constexpr std::string_view kMoreOptions = "(Enter) or (Y)es, (N)o, (NS)non-stop? ";
constexpr std::string_view kEnterPrompt = "Press (Enter) to continue:";
constexpr std::string_view kTranslationName = "PROXMORE";
constexpr std::string_view kMoreHelpName = "PROMORE";
constexpr std::int16_t kMorePromptLimit = 20;
constexpr int kPageLengthOff = 5;  // a page length of this or less turns paging off
// Keeps show_prompt's text within a Str255: two colour parts of 8 and two texts of at most 80 make
// 176.
constexpr std::size_t kPromptPart = 80;

// more_prompt repeats the prompt on ask_again and returns true for stop alone.
enum class Answer { go_on, stop, ask_again };

bool paging_off(const session::Session& s) {
  return s.state.suppress_pauses || s.state.showing_logoff_file ||
         s.user.page_length() <= kPageLengthOff;
}

// The cast matters where char is signed: byte 0xE9 would be -23 there and count as a control byte.
bool is_word_delimiter(char c) {
  return static_cast<unsigned char>(c) <= 32 || c == ';' || c == ',';
}

// What the caller's answer at the More prompt does; sets the states it names.
Answer judge_more_answer(session::Session& s, bool& keep_pending) {
  auto& word = s.console.command_word;
  std::string_view w = word.view();
  if (w.empty() || w[0] == 'Y') return Answer::go_on;
  // Tested before the plain 'N' below, which would otherwise take it as No. Two letters decide, so
  // "NSX" is non-stop too.
  if (w[0] == 'N' && w.size() > 1 && w[1] == 'S') {
    s.console.line_count = kNonStopLineCount;
    return Answer::go_on;
  }
  // Stands before the branches that ask again, so the loop in more_prompt ends once the session is
  // over.
  if (s.state.session_over) return Answer::stop;
  if (w[0] == 'N') {
    s.console.line_count = kStoppedLineCount;
    // With "N P" the word "N" is already taken and "P" is left for the next prompt. A plain "N"
    // leaves nothing, so the earlier pending input comes back.
    keep_pending = !s.state.pending_input.empty();
    return Answer::stop;
  }
  if (w == "?") {
    show_help(s, kMoreHelpName);
    return Answer::ask_again;
  }
  if (w[0] == '?') return Answer::ask_again;
  if (w[0] == 'F') {
    s.state.pending_input.clear();
    return Answer::ask_again;
  }
  // Any other word stops as No does; the whole answer line waits for the next prompt.
  unget_command_word(s);
  // Must follow unget_command_word, which copies the caller's word from here back into
  // pending_input.
  word = "NO";
  s.console.line_count = kStoppedLineCount;
  keep_pending = true;
  return Answer::stop;
}

// The answer is read through the same pending_input and command_word that the interrupted command
// uses, so these are saved first, with the colour and the error count, and put back after the
// loop.
bool more_prompt(session::Session& s) {
  support::Str255 saved_pending = s.state.pending_input;
  support::PStr<128> saved_word = s.console.command_word;
  ColourText saved_colour = s.console.current_colour;
  std::int16_t saved_errors = s.state.input_error_count;
  session::count_input_error(s, 0);

  bool keep_pending = false;
  Answer answer = Answer::ask_again;
  while (answer == Answer::ask_again) {
    session::count_input_error(s, kMorePromptLimit);
    s.console.line_count = 1;
    if (s.state.session_mode != 'K') session::show_time_left(s);
    prompt_line(s, kMorePrompt, kMoreOptions);
    s.console.line_count = 1;
    take_command_word(s);
    answer = judge_more_answer(s, keep_pending);
  }

  s.state.input_error_count = saved_errors;
  if (!keep_pending) s.state.pending_input = saved_pending;
  s.console.command_word = saved_word;
  s.console.current_colour = saved_colour;
  // Erasing the prompt reset the colour, so the listing's own is sent again before its next line.
  emit_text(s, s.console.current_colour.view());
  // Otherwise the next check_more could replace the fresh count with the cursor's row.
  s.console.cursor_moved = false;
  return answer == Answer::stop;
}

}  // namespace

bool check_more(session::Session& s) {
  // Comes before the session_over test, so if the limit ends the session the listing stops in this
  // same call.
  session::check_time_limit(s);
  if (s.state.session_over || s.console.line_count >= kStoppedLineCount) return true;
  if (s.console.cursor_moved) {
    int row = comm::local_where_y(s);
    int lc = s.console.line_count;
    // Counts outside 2 to 99 are left alone: a page just begun and the large negative non-stop
    // count must not be replaced by a row.
    if (row > 1 && row < s.local.window_bottom && lc > 1 && lc < 100) {
      s.console.line_count = static_cast<std::int16_t>(row);
    }
  }
  if (paging_off(s)) {
    // No pause ever comes to bring the count back, so a long listing would otherwise count
    // itself into the stopped range and end without a word.
    if (s.console.line_count >= kStoppedLineCount / 2) s.console.line_count = 1;
    return false;
  }
  if (s.console.line_count <= s.user.page_length()) return false;
  return more_prompt(s);
}

void force_more(session::Session& s) {
  s.console.cursor_moved = false;
  // A page length of 23 gives 24, the first count that prompts. cursor_moved is cleared above
  // because the row could otherwise overwrite this value. With paging off there is still no
  // prompt.
  s.console.line_count = static_cast<std::int16_t>(s.user.page_length() + 1);
}

void wait_for_enter(session::Session& s) {
  if (s.state.showing_logoff_file) return;
  newline(s);
  s.console.command_word.clear();
  s.state.pending_input.clear();
  prompt_line(s, kEnterPrompt, "");
}

void show_prompt(session::Session& s, std::string_view prompt, std::string_view options) {
  support::Str255 text("$YELLOW$");
  text += prompt.substr(0, std::min(prompt.size(), kPromptPart));
  text += " $GREEN$";
  text += options.substr(0, std::min(options.size(), kPromptPart));
  disp(s, text.view());
}

void prompt_line(session::Session& s, std::string_view prompt, std::string_view options) {
  show_prompt(s, prompt, options);
  read_command_line(s, true);
  translate_command(s, kTranslationName);
  // Also undoes the non-stop count a trailing " NS" has set, so "Y NS" at the More prompt gives
  // one normal page.
  s.console.line_count = 1;
}

void read_command_line(session::Session& s, bool erase) {
  auto& pending = s.state.pending_input;
  pending.clear();
  get_input(s, pending, 255);
  support::upper_ascii(pending);
  if (erase) {
    // Runs before the suffix is cut off below, because the whole typed answer is on the screen and
    // has to be blanked.
    erase_prompt_line(s, static_cast<int>(pending.size()));
  } else {
    newline(s);
  }
  std::size_t p = pending.view().find(" NS");
  if (p == std::string_view::npos) p = pending.view().find(";NS");
  // The match must end the line: in "A NS B" it is at 1, and 1 + 3 is not 6, so the text stays.
  // "NS" alone has no separator and remains a word.
  if (p != std::string_view::npos && p + 3 == pending.size()) {
    pending.truncate(p);
    s.console.line_count = kNonStopLineCount;
  }
}

void erase_prompt_line(session::Session& s, int n) {
  if (s.console.printer_echo) session::print_line(s, "\n");
  // Read before the CR goes out, since that empties current_line. For "Q? abc" it is 6, and with n
  // = 3 nine blanks are written.
  int w = static_cast<int>(s.console.current_line.size());
  if (s.state.graphics_mode) {
    disp_raw(s, "\r\x1b[K");
  } else {
    emit_char(s, '\r');
    emit_spaces(s, std::min(n + w, 255));
    emit_char(s, '\r');
  }
  reset_colour(s);
}

void take_command_word(session::Session& s) {
  // The interrupted state is left standing, because the line editor needs it to draw its prompt
  // again.
  if (s.console.line_count >= kStoppedLineCount && s.console.line_count < kInterruptedLineCount) {
    s.console.line_count = 1;  // taking a word after a No ends the stopped state
  }
  s.console.command_word = next_word(s.state.pending_input);
  s.console.command_value = support::digits_int(s.console.command_word.view());
}

void unget_command_word(session::Session& s) {
  if (s.console.command_word.empty()) return;
  support::Str255 line(s.console.command_word.view());
  line += ' ';
  line += s.state.pending_input.view();
  // Removes the blank added above when nothing was pending: "42X" comes back without one.
  support::trim_trailing(line);
  s.state.pending_input = line;
}

support::PStr<128> next_word(support::Str255& text) {
  support::trim_trailing(text);
  support::trim_leading(text);
  std::string_view t = text.view();
  std::size_t end = 0;
  while (end < t.size() && !is_word_delimiter(t[end])) ++end;
  // Copied before text is assigned below, because t is a view into text.
  support::PStr<128> word(t.substr(0, end));
  // Counts from the uncut word, so the tail of a word over 128 is dropped, not returned next. Just
  // one delimiter goes: "a,,b" leaves ",b", and the next call returns an empty word.
  std::size_t rest = end < t.size() ? end + 1 : end;
  text.assign(t.substr(rest));
  return word;
}

}  // namespace console
