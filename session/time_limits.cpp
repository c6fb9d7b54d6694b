// Time supervision. Sums of minutes are taken in 32 bits and held to the 16-bit fields they are
// stored in, so a large allowance never wraps round into a negative time left.

#include "session/time_limits.h"

#include "console/output.h"
#include "console/paging.h"
#include "session/failure.h"
#include "session/session.h"
#include "support/clock.h"

namespace session {

namespace {

// Works out how many minutes a session has left, and marks it over when they run out. The figure
// is computed afresh from the clock on every request and also stored in s.sys, where the event
// check reads it back. A scheduled event shortens the session by lowering the added minutes, so
// later requests see the cut without knowing about the event. Clock times earlier than the login
// minute count as the next day's.
constexpr std::int32_t kDay = 1440;

std::int16_t clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// A part of the event time: its two characters as a decimal number, 0 when they are not one.
std::int32_t two_digit_part(std::string_view text, std::size_t at) {
  if (text.size() <= at) return 0;
  std::string_view part = text.substr(at, 2);
  std::int32_t v = 0;
  bool any = false;
  for (char c : part) {
    // Leading blanks are skipped, so " 8" gives 8, but a blank after a digit gives 0 for the whole
    // part.
    if (c == ' ' && !any) continue;
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    any = true;
  }
  return any ? v : 0;
}

}  // namespace

int minutes_now(Session& s) {
  return support::minutes_of_day(s);
}

std::int16_t minutes_used(Session& s) {
  std::int32_t now = minutes_now(s);
  std::int32_t login = s.sys.login_minute();
  // Past midnight: login at 1430 and now 10 gives 1450 - 1430 = 20 minutes used.
  if (now < login) now += kDay;
  return clamp16(now - login);
}

std::int16_t minutes_left(Session& s) {
  std::int32_t left = std::int32_t{s.sys.time_allowed()} - minutes_used(s) + s.sys.added_minutes() +
                      s.sys.credit_minutes() + s.sys.minutes_adjust();
  std::int16_t stored = clamp16(left);
  s.sys.set_minutes_left_field(stored);
  return stored;
}

std::int16_t minutes_until_event(Session& s) {
  if (!s.config.event_active) return 9999;
  std::string_view t = s.config.event_time.view();
  std::int32_t event = two_digit_part(t, 0) * 60 + two_digit_part(t, 3);
  std::int32_t login = s.sys.login_minute();
  std::int32_t now = minutes_now(s);
  // Both times are placed after login before they are compared. Login 23:00 (1380), event 02:00
  // and now 00:30 become 1560 and 1470, so with a margin of 5 the result is 85. It goes negative
  // once the margin is reached.
  if (event < login) event += kDay;
  if (now < login) now += kDay;
  return clamp16(event - (now + s.config.event_margin));
}

bool event_time_check(Session& s, EventQuery query) {
  if (!s.config.event_active) return false;
  if (!s.config.event_no_reduction && minutes_left(s) > minutes_until_event(s)) {
    std::int16_t until = minutes_until_event(s);
    if (s.state.event_message_pending) {
      s.console.macro_params.macro_word5 = static_cast<std::uint16_t>(until);
      console::displn(s,
                      "$WHITE$Time limit reduced from ($TIME$) because an event is scheduled in "
                      "$5W$ minutes.");
      s.state.event_message_pending = false;
    }
    // Relies on the field minutes_left stored in the condition above. With 60 left and 20 until
    // the event, added minutes drop by 40, and the next minutes_left gives 20.
    s.sys.set_added_minutes(
        clamp16(std::int32_t{s.sys.added_minutes()} + until - s.sys.minutes_left_field()));
  }
  if (query == EventQuery::limit) return minutes_left(s) >= minutes_until_event(s);
  // Adding the margin back tests the event time itself, not the earlier point where the margin
  // begins.
  return std::int32_t{minutes_until_event(s)} + s.config.event_margin < 1;
}

void check_time_limit(Session& s) {
  if (s.state.time_check_busy) return;
  s.state.time_check_busy = true;
  char mode = s.state.session_mode;
  if ((mode == '-' || mode == 'N') && !s.state.time_check_suspended && minutes_left(s) <= 0 &&
      !s.state.session_over) {
    // Set before the output, so the message is shown once per session end.
    s.state.session_over = true;
    console::newline(s);
    show_and_log(s, "Time Limit Exceeded!", true);
  }
  s.state.time_check_busy = false;
}

void add_credit_time(Session& s, std::int32_t seconds) {
  if (s.state.credit_busy) return;
  s.state.credit_busy = true;
  std::int32_t m = seconds / 60;
  s.sys.set_credit_minutes(clamp16(std::int32_t{s.sys.credit_minutes()} + m));
  // Called for its reduction, its answer unused: new credit may reach past the event.
  if (m > 0) event_time_check(s, EventQuery::limit);
  s.state.credit_busy = false;
}

void auto_disconnect_warning(Session& s) {
  std::int16_t left = minutes_left(s);
  if (left == s.state.last_warned_minutes || s.state.session_mode != '-') return;
  // Recorded even when no warning follows, so each minute value is handled once, however often
  // this is called.
  s.state.last_warned_minutes = left;
  if (left >= 5) return;
  console::erase_prompt_line(s, 0);
  s.console.macro_params.macro_word5 = static_cast<std::uint16_t>(left < 0 ? 0 : left);
  console::disp(s, "$RED$Warning: Automatic disconnect in ($5W$) minute");
  console::disp(s, left == 1 ? "! " : "s! ");
  console::newline(s);
  console::beep(s);
  console::request_redisplay(s);
}

void show_time_left(Session& s) {
  console::disp(s, "$YELLOW$($RED$@TIMELEFT@ left$YELLOW$) ");
}

}  // namespace session
