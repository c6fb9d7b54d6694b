/*
 * Checks the session's time arithmetic against clock minutes worked out by hand. caller() starts a
 * board and fixes the mode, the log-on minute and the allowance, set_clock() moves the wall clock,
 * and event_board() adds an event where a test needs one; the functions under test then work on
 * that one session. Results show in the PCBOARD.SYS fields, session_over, the caller log and the
 * local screen text. take_local() hands over that text and empties it, so a later look sees just
 * what was written since.
 */
#include "session/time_limits.h"

#include <gtest/gtest.h>

#include "session/test_board.h"
#include "support/heap_text.h"

namespace session {
namespace {

using rig::BoardSession;
using rig::set_clock;

// A session in mode '-' with the given allowance, logged on at login.
void caller(BoardSession& t, int login, int allowed, char mode = '-') {
  t.start({"A.CNF", "C:\\PCB"});
  t->state.session_mode = mode;
  t->sys.set_login_minute(static_cast<std::uint16_t>(login));
  t->sys.set_time_allowed(static_cast<std::uint16_t>(allowed));
  // With the three adjustments at 0 the time left is the allowance less the minutes used.
  t->sys.set_added_minutes(0);
  t->sys.set_credit_minutes(0);
  t->sys.set_minutes_adjust(0);
}

TEST(Minutes, UsedAndLeftAcrossMidnight) {
  struct Case {
    int login;
    int now;
    int used;
  };
  // A clock below the log-on minute means that midnight has passed, so a day is added: 10 - 1430 +
  // 1440 = 20. Equal minutes count as 0, not as a full day.
  const Case cases[] = {
      {1430, 10, 20}, {600, 610, 10}, {600, 600, 0}, {1439, 0, 1}, {0, 1439, 1439}};
  for (const Case& c : cases) {
    BoardSession t;
    caller(t, c.login, 60);
    set_clock(t, c.now);
    EXPECT_EQ(minutes_used(*t), c.used) << c.login << " " << c.now;
  }
}

TEST(Minutes, LeftSumsTheAdjustmentsAndIsStoredForPcboard) {
  BoardSession t;
  caller(t, 600, 60);
  set_clock(t, 610);
  EXPECT_EQ(minutes_left(*t), 50);
  EXPECT_EQ(t->sys.minutes_left_field(), 50);
  t->sys.set_added_minutes(5);
  t->sys.set_credit_minutes(-3);
  t->sys.set_minutes_adjust(10);
  // 60 allowed + 5 added - 3 credit + 10 adjustment - 10 used = 62; a negative credit takes time
  // away.
  EXPECT_EQ(minutes_left(*t), 62);
  EXPECT_EQ(t->sys.minutes_left_field(), 62);
}

TEST(Minutes, ALargeAllowanceNeverWrapsIntoNoTimeLeft) {
  struct Case {
    int allowed;
    int added;
    int credit;
    std::int16_t left;
  };
  // The allowance is read as unsigned: 65535 - 10 = 65525 is clamped to 32767, where a plain cut
  // to 16 bits would give -11 and end the session. At the other end -65546 is held at -32768.
  const Case cases[] = {
      {65535, 0, 0, 32767},          // PCBoard's "unlimited"
      {32767, 32767, 32767, 32767},  // the sum is far beyond 16 bits
      {40000, 0, 0, 32767},
      {0, -32768, -32768, -32768},
  };
  for (const Case& c : cases) {
    BoardSession t;
    caller(t, 600, c.allowed);
    t->sys.set_added_minutes(static_cast<std::int16_t>(c.added));
    t->sys.set_credit_minutes(static_cast<std::int16_t>(c.credit));
    set_clock(t, 610);
    EXPECT_EQ(minutes_left(*t), c.left) << c.allowed;
    check_time_limit(*t);
    EXPECT_EQ(t->state.session_over, c.left <= 0) << c.allowed;
  }
}

TEST(TimeLimit, EndsTheSessionOnlyInModesDashAndN) {
  struct Case {
    char mode;
    bool suspended;
    bool ends;
  };
  const Case cases[] = {{'-', false, true},  {'N', false, true},  {'K', false, false},
                        {'R', false, false}, {'G', false, false}, {'-', true, false}};
  for (const Case& c : cases) {
    BoardSession t;
    caller(t, 600, 30, c.mode);
    t->state.time_check_suspended = c.suspended;
    // 40 minutes used of 30 leave -10 in each case, so the mode and the suspension alone decide
    // the outcome.
    set_clock(t, 640);
    check_time_limit(*t);
    EXPECT_EQ(t->state.session_over, c.ends) << c.mode;
    std::string shown = t.take_local();
    EXPECT_EQ(shown.find("Time Limit Exceeded!") != std::string::npos, c.ends) << c.mode;
  }
}

TEST(TimeLimit, ExceededIsShownAndLoggedOnce) {
  BoardSession t;
  t.host.write_file("CALLER", "");
  caller(t, 600, 30);
  support::savestr(*t, t->config.caller_log_path, "C:\\CALLER");
  set_clock(t, 631);
  check_time_limit(*t);
  // The session is already over here, so this call must not add a second log entry.
  check_time_limit(*t);
  // The entry is 6 blanks, 20 characters of text and 36 blanks, 62 in all, before the line end.
  EXPECT_EQ(t.file("CALLER"), "      Time Limit Exceeded!" + std::string(36, ' ') + "\r\n");
}

void event_board(BoardSession& t, const char* time, int margin) {
  t->config.event_active = true;
  t->config.event_time = time;
  // The margin is taken off the time until the event: 02:00 is minute 120, and with a margin of 5
  // it leaves 25 at minute 90.
  t->config.event_margin = static_cast<std::int16_t>(margin);
}

TEST(Event, ReductionShownOnceWithTheTimeBeforeIt) {
  BoardSession t;
  caller(t, 60, 60);
  event_board(t, "02:00", 5);
  set_clock(t, 90);
  EXPECT_EQ(minutes_until_event(*t), 25);
  EXPECT_TRUE(event_time_check(*t, EventQuery::limit));
  std::string shown = t.take_local();
  EXPECT_NE(shown.find("Time limit reduced from (30) because an event is scheduled in 25 "
                       "minutes."),
            std::string::npos)
      << shown;
  EXPECT_EQ(minutes_left(*t), 25);
  // The cut from 30 to 25 is booked as -5 added minutes; the allowance field itself is not what
  // shrinks.
  EXPECT_EQ(t->sys.added_minutes(), -5);

  // Later reductions happen silently.
  t->sys.set_credit_minutes(10);
  // The credit would raise the time left to 35; this check brings it back to 25.
  event_time_check(*t, EventQuery::limit);
  EXPECT_EQ(minutes_left(*t), 25);
  EXPECT_EQ(t.take_local().find("reduced"), std::string::npos);
}

TEST(Event, QueriesAndTheNextDaysEvent) {
  struct Case {
    const char* time;
    int login;
    int now;
    int margin;
    int until;
    bool due;
  };
  // The margin shortens the time until the event but does not make it due: at 614 the count is
  // already -4, yet the event comes due at 615. An event earlier than the log-on minute belongs to
  // the next day, as 01:00 does for a log-on at 600.
  const Case cases[] = {
      {"02:00", 60, 90, 5, 25, false},
      {"01:00", 600, 610, 0, 1440 - 610 + 60, false},  // earlier than the log-on: tomorrow
      {"10:15", 600, 615, 5, -5, true},
      {"10:15", 600, 614, 5, -4, false},
      {"xx:15", 0, 5, 0, 10, false},      // a part that is not a number counts 0
      {"10:15", 1430, 5, 5, 605, false},  // both the event and the clock are past midnight
  };
  for (const Case& c : cases) {
    BoardSession t;
    caller(t, c.login, 600);
    event_board(t, c.time, c.margin);
    set_clock(t, c.now);
    EXPECT_EQ(minutes_until_event(*t), c.until) << c.time << " " << c.now;
    EXPECT_EQ(event_time_check(*t, EventQuery::due), c.due) << c.time << " " << c.now;
  }
}

TEST(Event, NoneConfiguredOrNoReduction) {
  BoardSession t;
  caller(t, 60, 60);
  set_clock(t, 90);
  EXPECT_EQ(minutes_until_event(*t), 9999);
  EXPECT_FALSE(event_time_check(*t, EventQuery::limit));
  EXPECT_EQ(minutes_left(*t), 30);

  event_board(t, "02:00", 5);
  t->config.event_no_reduction = true;
  // The event still bounds the caller, 25 minutes against 30, so the query answers true although
  // the allowance stays as it is.
  EXPECT_TRUE(event_time_check(*t, EventQuery::limit));
  EXPECT_EQ(minutes_left(*t), 30);
  EXPECT_EQ(t.take_local().find("reduced"), std::string::npos);
}

TEST(CreditTime, WholeMinutesAndNeverPastTheEvent) {
  BoardSession t;
  caller(t, 60, 60);
  set_clock(t, 90);
  add_credit_time(*t, 119);
  EXPECT_EQ(t->sys.credit_minutes(), 1);
  // Odd seconds are not carried over: 119 and 59 make 178 seconds, but they are converted
  // separately into 1 and 0 minutes.
  add_credit_time(*t, 59);
  EXPECT_EQ(t->sys.credit_minutes(), 1);
  add_credit_time(*t, 2'000'000'000);
  EXPECT_EQ(t->sys.credit_minutes(), 32767);  // held, not wrapped

  BoardSession e;
  caller(e, 60, 60);
  event_board(e, "02:00", 5);
  set_clock(e, 90);
  // Ten credit minutes would make 40, but the event leaves 25.
  add_credit_time(*e, 600);
  EXPECT_EQ(minutes_left(*e), 25);
}

TEST(AutoDisconnect, WarnsOnceForEachMinuteFromFourDown) {
  BoardSession t;
  caller(t, 600, 30);
  t->sys.set_caller_alarm(true);  // bells sound locally
  set_clock(t, 620);              // 10 left: nothing
  auto_disconnect_warning(*t);
  EXPECT_EQ(t.take_local().find("Warning"), std::string::npos);

  set_clock(t, 627);  // 3 left
  auto_disconnect_warning(*t);
  std::string shown = t.take_local();
  EXPECT_NE(shown.find("Warning: Automatic disconnect in (3) minutes! "), std::string::npos);
  EXPECT_NE(shown.find('\x07'), std::string::npos);
  EXPECT_EQ(t->console.line_count, 2000);  // the line editor draws its prompt again

  auto_disconnect_warning(*t);  // still 3: not again
  EXPECT_EQ(t.take_local().find("Warning"), std::string::npos);

  set_clock(t, 628);
  auto_disconnect_warning(*t);
  EXPECT_NE(t.take_local().find("disconnect in (2) minutes! "), std::string::npos);
  set_clock(t, 629);
  auto_disconnect_warning(*t);
  EXPECT_NE(t.take_local().find("disconnect in (1) minute! "), std::string::npos);
  // 32 minutes used of 30 leave -2, which is still announced as 0.
  set_clock(t, 632);
  auto_disconnect_warning(*t);
  EXPECT_NE(t.take_local().find("disconnect in (0) minutes! "), std::string::npos);
}

TEST(AutoDisconnect, OnlyInModeDash) {
  BoardSession t;
  caller(t, 600, 30, 'N');
  // 3 minutes left would bring a warning in mode '-'.
  set_clock(t, 627);
  auto_disconnect_warning(*t);
  EXPECT_EQ(t.take_local().find("Warning"), std::string::npos);
}

TEST(TimeLeft, MorePromptTimeLine) {
  BoardSession t;
  caller(t, 600, 30);
  set_clock(t, 610);
  // This call stores the 20 minutes in the PCBOARD.SYS field before the line is shown.
  minutes_left(*t);
  show_time_left(*t);
  EXPECT_EQ(t.take_local(), "(20 left) ");
}

}  // namespace
}  // namespace session
