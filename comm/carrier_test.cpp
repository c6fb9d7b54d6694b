/*
 * Runs the carrier supervision, the keyboard time-out, the hang-up and off-hook steps and the
 * waits for the transmit ring against a fake line and a fake clock. A test sets line signals or
 * feeds bytes, calls one routine, then checks session_over, the text on the local screen, the
 * bytes sent and the fake milliseconds used up. Time passes only on the fake clock, so its on_idle
 * hook is where a test changes the line in the middle of a wait. Output from opening the port is
 * discarded first wherever exact output matters.
 */
#include "comm/carrier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comm/serial.h"
#include "comm/serial_test_session.h"
#include "support/clock.h"
#include "support/heap_text.h"

namespace comm {
namespace {

using rig::Backend;
using rig::LineSession;

// The search resumes one character after each match, so overlapping matches would count too.
std::size_t count_of(const std::string& s, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// The port is opened before each test because a line the driver cannot watch is not supervised;
// without it a lost carrier would go unnoticed. Tests that need several runs build their own
// LineSession instead of reusing this one.
class Carrier : public ::testing::Test {
 protected:
  Carrier() { comm_open(*t); }
  LineSession t;
};

TEST_F(Carrier, PresentCarrierChangesNothing) {
  check_carrier(*t);
  EXPECT_FALSE(t->state.session_over);
  EXPECT_EQ(t.host.clock.monotonic_ms(), 0);
}

// The clock must have moved by at least 1000 ms, which proves the loss was given its second before
// being reported. The busy flag must be clear again afterwards, or later checks would return at
// once as if one were still running.
TEST_F(Carrier, ALossIsReportedAfterASecond) {
  t.line.carrier_on = false;
  check_carrier(*t);
  EXPECT_TRUE(t->state.session_over);
  EXPECT_GE(t.host.clock.monotonic_ms(), 1000);
  EXPECT_NE(t.take_local().find("Carrier Lost ..."), std::string::npos);
  EXPECT_FALSE(t->comm.check_carrier_busy);
}

// The signal is raised before the check, so the one-second wait is skipped while the message is
// still shown.
TEST_F(Carrier, AfterTheHostsHangupSignalTheLossIsReportedAtOnce) {
  t.host.clock.signal_hangup();
  t.line.carrier_on = false;
  check_carrier(*t);
  EXPECT_TRUE(t->state.session_over);
  EXPECT_LT(t.host.clock.monotonic_ms(), 100);
  EXPECT_NE(t.take_local().find("Carrier Lost ..."), std::string::npos);
}

// The carrier returns 300 ms into the one-second wait. That suppresses the message but does not
// rescue the session, which ends all the same.
TEST_F(Carrier, ADropShorterThanASecondEndsTheSessionSilently) {
  t.line.carrier_on = false;
  t.host.clock.on_idle = [&](int) {
    if (t.host.clock.monotonic_ms() >= 300) t.line.carrier_on = true;
  };
  check_carrier(*t);
  EXPECT_TRUE(t->state.session_over);
  EXPECT_EQ(t.take_local().find("Carrier Lost"), std::string::npos);
}

TEST_F(Carrier, OnlySessionModesDashAndNReport) {
  for (const char mode : {'-', 'N', 'K', 'R'}) {
    // Each mode gets a fresh session, because session_over stays set once a loss has been handled
    // and would make the next round prove nothing.
    LineSession u;
    comm_open(*u);
    u->state.session_mode = mode;
    u.line.carrier_on = false;
    check_carrier(*u);
    EXPECT_TRUE(u->state.session_over);
    const bool shown = u.take_local().find("Carrier Lost") != std::string::npos;
    EXPECT_EQ(shown, mode == '-' || mode == 'N') << mode;
  }
}

// With the logoff already processed, the loss is expected: the clock must still read exactly 0, so
// not even a short wait is allowed.
TEST_F(Carrier, AfterLogoffOrTheEndALossIsSilentAndImmediate) {
  t->state.logoff_processed = true;
  t.line.carrier_on = false;
  check_carrier(*t);
  EXPECT_TRUE(t->state.session_over);
  EXPECT_EQ(t.host.clock.monotonic_ms(), 0);
  EXPECT_EQ(t.take_local().find("Carrier Lost"), std::string::npos);
}

TEST(CarrierUnwatched, ALineTheDriverCannotSeeIsNoLostCaller) {
  // A fatal message before the interrupt port is set up, or about a port nothing is wired to,
  // ends its line with the carrier check; the caller is not reported lost for it.
  struct Case {
    const char* what;
    Backend backend;
    std::int16_t comm_port;
    bool open;
    bool close;
    bool ends;  // the session is over afterwards
  };
  // The first three cases have a configured port that cannot be watched and must leave the session
  // alone. Port 0 is different: there the check does end the session and reports the loss.
  for (const Case c :
       {Case{"interrupt port not opened yet", Backend::interrupt, 1, false, false, false},
        Case{"interrupt port closed", Backend::interrupt, 1, true, true, false},
        Case{"BIOS port without a line", Backend::bios, 2, false, false, false},
        Case{"no port at all", Backend::interrupt, 0, false, false, true}}) {
    LineSession t(c.backend);
    t->config.comm_port = c.comm_port;
    if (c.open) comm_open(*t);
    if (c.close) comm_close(*t);
    // Clears what opening or closing the port may have shown, so the text examined below comes
    // from check_carrier alone.
    t.take_local();
    const std::int64_t start = t.host.clock.monotonic_ms();
    check_carrier(*t);
    EXPECT_EQ(t->state.session_over, c.ends) << c.what;
    const std::string shown = t.take_local();
    EXPECT_EQ(shown.find("Carrier Lost") != std::string::npos, c.ends) << c.what;
    // Only the unwatched cases must leave the clock untouched; the case that ends the session may
    // spend the one-second wait.
    if (!c.ends) {
      EXPECT_EQ(t.host.clock.monotonic_ms(), start) << c.what;
    }
  }
}

TEST_F(Carrier, LocalModeIsNeverSupervised) {
  t->state.local_mode = true;
  t.line.carrier_on = false;
  check_carrier(*t);
  EXPECT_FALSE(t->state.session_over);
}

// Runs get_key's wait without keys: one turn per pass, until the time-out says so or the fake
// clock has run for max_seconds. Gives the seconds it took.
std::int64_t wait_without_keys(LineSession& t, std::int64_t max_seconds, bool* expired) {
  const std::int64_t start = t.host.clock.monotonic_ms();
  IdleTimeout timeout = start_idle_timeout(*t);
  *expired = false;
  // The bound is for time-outs that are not meant to come. Nothing else in the loop moves the fake
  // clock, so it relies on the turn giving up its time slice.
  while (t.host.clock.monotonic_ms() - start < max_seconds * 1000) {
    if (idle_timeout_turn(*t, timeout)) {
      *expired = true;
      break;
    }
  }
  // Whole seconds, rounded down: a time-out noticed at 60,050 ms counts as 60.
  return (t.host.clock.monotonic_ms() - start) / 1000;
}

// With a limit of 60 seconds the entire wait lies within the last 90, so all four bells of the
// minute ring before the time-out at second 60.
TEST_F(Carrier, KeyboardTimeoutRingsInTheLastNinetySecondsThenEnds) {
  t->config.idle_timeout_minutes = 1;
  t.line.take_sent();
  bool expired = false;
  EXPECT_EQ(wait_without_keys(t, 120, &expired), 60);
  EXPECT_TRUE(expired);
  EXPECT_TRUE(t->state.session_over);
  const std::string sent = t.line.sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\x07'), 4);  // seconds 2, 30, 55 and 58
  EXPECT_NE(t.take_local().find("Keyboard Time Expired!"), std::string::npos);
}

TEST_F(Carrier, BellsComeOnlyInTheLastNinetySeconds) {
  t->config.idle_timeout_minutes = 3;
  bool expired = false;
  std::vector<std::int64_t> bells;
  std::size_t seen = 0;
  t.host.clock.on_idle = [&](int) {
    // The index seen survives between calls, so each bell byte is recorded once, with the second
    // in which the hook first finds it.
    const std::string& sent = t.line.sent();
    for (; seen < sent.size(); ++seen) {
      if (sent[seen] == '\x07') bells.push_back(t.host.clock.monotonic_ms() / 1000);
    }
  };
  wait_without_keys(t, 400, &expired);
  EXPECT_TRUE(expired);
  // 180 s limit: the bells of the second and third minute within its last 90 seconds.
  EXPECT_EQ(bells, (std::vector<std::int64_t>{115, 118, 122, 150, 175, 178}));
}

// Both waits run for 200 seconds, far past the one-minute limit of the second, so it is the chat
// flag alone that holds the time-out off there.
TEST_F(Carrier, NoTimeoutWhenNoneIsSetOrTheSysopChats) {
  bool expired = false;
  t->config.idle_timeout_minutes = 0;
  wait_without_keys(t, 200, &expired);
  EXPECT_FALSE(expired);
  t->config.idle_timeout_minutes = 1;
  t->comm.sysop_chat_active = true;
  wait_without_keys(t, 200, &expired);
  EXPECT_FALSE(expired);
  EXPECT_FALSE(t->state.session_over);
}

// The wall clock is moved while the monotonic clock runs on, and both the 60 seconds and the four
// bells must come out unchanged. Starting at 23:59:30 passes midnight halfway; starting at 0:00:00
// and stepping back 60 s after 20 s lands at 23:59:20 of the day before.
TEST(KeyboardTimeout, KeepsItsLengthAcrossMidnightAndSettingsOfTheClock) {
  struct Case {
    const char* what;
    int start_hour;
    int start_minute;
    int start_second;
    std::int64_t step_ms;  // the wall clock's step 20 s into the wait
  };
  for (const Case c :
       {Case{"midnight passes", 23, 59, 30, 0}, Case{"an hour forward", 12, 0, 0, 3'600'000},
        Case{"an hour back", 12, 0, 0, -3'600'000},
        Case{"back across midnight", 0, 0, 0, -60'000}}) {
    LineSession t;
    comm_open(*t);
    host::WallTime start = t.host.clock.now();
    start.hour = c.start_hour;
    start.minute = c.start_minute;
    start.second = c.start_second;
    t.host.clock.set_now(start);
    t->config.idle_timeout_minutes = 1;
    t.line.take_sent();
    bool stepped = false;
    t.host.clock.on_idle = [&](int) {
      // The step is made once only; without the flag every later idle call would shift the wall
      // clock again.
      if (stepped || t.host.clock.monotonic_ms() < 20'000) return;
      t.host.clock.step_wall_ms(c.step_ms);
      stepped = true;
    };
    bool expired = false;
    EXPECT_EQ(wait_without_keys(t, 200, &expired), 60) << c.what;
    EXPECT_TRUE(expired) << c.what;
    const std::string sent = t.line.sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\x07'), 4) << c.what;
  }
}

struct LimitCase {
  std::int16_t minutes;
  std::int32_t seconds;
};

class IdleLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(IdleLimit, IsSixtyTimesMinutesInSixteenSignedBits) {
  LineSession t;
  t->config.idle_timeout_minutes = GetParam().minutes;
  EXPECT_EQ(idle_limit_seconds(*t), GetParam().seconds);
}

// 546 minutes give 32760, the last product that fits. 547 give 32820, which wraps to 32820 - 65536
// = -32716 and so means no time-out. 1092 give 65520, or -16, while 1093 give 65580, which wraps
// round to a real limit of 44 seconds.
INSTANTIATE_TEST_SUITE_P(Cases, IdleLimit,
                         ::testing::Values(LimitCase{0, 0}, LimitCase{1, 60}, LimitCase{-3, -180},
                                           LimitCase{546, 32760}, LimitCase{547, -32716},
                                           LimitCase{1092, -16}, LimitCase{1093, 44}));

TEST_F(Carrier, DropCarrierHoldsLongerWhenTheSpeedsDiffer) {
  struct Case {
    const char* connect;
    const char* port;
    std::int64_t ms;
  };
  // Both totals include the 500 ms with DTR low: 5500 is the 5-second hold plus 500, and 1000
  // leaves a 500 ms hold when the speeds agree. The speed texts are five characters wide, hence
  // the blank after 2400.
  for (const Case c : {Case{"19200", "19200", 1000}, Case{"2400 ", "19200", 5500}}) {
    LineSession u;
    comm_open(*u);
    u->sys.set_connect_speed(c.connect);
    u->sys.set_port_speed(c.port);
    u.line.take_sent();
    comm_send(*u, "goodbye");
    drop_carrier(*u);
    // The queued text must have left before DTR fell, and the hang-up message must not be among
    // the bytes sent to the caller.
    EXPECT_EQ(u.line.sent(), "goodbye");
    EXPECT_FALSE(u.line.dtr);
    const std::int64_t took = u.host.clock.monotonic_ms();
    EXPECT_GE(took, c.ms);
    EXPECT_LT(took, c.ms + 100);
    EXPECT_EQ(u.take_local(), "Drop Carrier ....  ");
  }
}

// With nobody left on the line there is no output to wait for, so a slow connect speed must not
// bring the 5-second hold.
TEST_F(Carrier, DropCarrierAfterTheCallerHungUpDoesNotHoldLonger) {
  t->sys.set_connect_speed("2400 ");
  t.line.carrier_on = false;
  drop_carrier(*t);
  EXPECT_LT(t.host.clock.monotonic_ms(), 1100);
  EXPECT_FALSE(t.line.dtr);
}

TEST_F(Carrier, DropCarrierAfterTheHostsHangupSignalHoldsNothing) {
  t->sys.set_connect_speed("2400 ");
  t.host.clock.signal_hangup();
  t.line.carrier_on = false;
  drop_carrier(*t);
  EXPECT_LT(t.host.clock.monotonic_ms(), 100);
  EXPECT_FALSE(t.line.dtr);
  EXPECT_EQ(t.take_local(), "Drop Carrier ....  ");
}

// The stop character is fed and settled before the text is queued, so the text is really held.
// Hanging up must still send it although the caller never released it and the session is over.
TEST_F(Carrier, DropCarrierReleasesOutputHeldByTheStopCharacter) {
  t.line.feed("\x13");
  t.settle();
  comm_send(*t, "queued");
  t->state.session_over = true;
  drop_carrier(*t);
  EXPECT_EQ(t.line.sent(), "queued");
}

// A modem on the line: answers each command it receives with the given lines.
class Modem {
 public:
  explicit Modem(LineSession& t) : t_(t) {
    // The line keeps a callback that points at this object, so the modem must stay in place and
    // alive for as long as the line may send to it.
    t.line.respond = [this](std::string_view sent) { return answer(sent); };
  }
  std::vector<std::string> replies_to_command;  // each attempt takes the next entry
  std::string command = "ATH1";
  int commands = 0;
  int returns = 0;

 private:
  std::string answer(std::string_view sent) {
    // A command may arrive in pieces, so bytes are gathered until a carriage return completes a
    // line; what follows the last return stays for the next call.
    pending_ += sent;
    std::string out;
    std::size_t cr;
    while ((cr = pending_.find('\r')) != std::string::npos) {
      const std::string line = pending_.substr(0, cr);
      pending_.erase(0, cr + 1);
      if (line == command) {
        // The index stops at the last entry, which then answers all further attempts: with ERROR
        // and OK, the first command gets ERROR and later ones OK. The list must hold at least one
        // entry, since the size less one would wrap round for an empty list.
        out += replies_to_command[std::min<std::size_t>(static_cast<std::size_t>(commands),
                                                        replies_to_command.size() - 1)];
        ++commands;
      } else if (line.empty()) {
        ++returns;
      }
    }
    return out;
  }
  LineSession& t_;
  std::string pending_;
};

class OffHook : public ::testing::Test {
 protected:
  OffHook() {
    comm_open(*t);
    // The same text as Modem::command, which must match it exactly for the fake modem to answer.
    support::savestr(*t, t->config.offhook_command, "ATH1");
    t.line.carrier_on = false;  // the caller has gone; the modem is in command mode
    t.line.take_sent();
    t.take_local();
  }
  LineSession t;
};

// The lone return sent first gets no answer, which gives the "?" on the screen. The echoed command
// then arrives as a line of its own and must not be taken for a wrong answer, or a second attempt
// would follow.
TEST_F(OffHook, OkAfterTheEchoEndsAfterOneAttempt) {
  Modem modem(t);
  modem.replies_to_command = {"ATH1\r\r\nOK\r\n"};
  take_offhook(*t);
  EXPECT_EQ(modem.commands, 1);
  EXPECT_EQ(modem.returns, 1);
  EXPECT_EQ(t.take_local(), "Going Off-Hook ... ? ATH1 OK \r\n");
  EXPECT_TRUE(t.line.dtr);
}

// A line feed after a single character does not end a response, so the wait runs out and gives
// "?". A time-out stops the attempts, hence one command rather than six.
TEST_F(OffHook, OneCharacterLinesAreNeverAResponse) {
  Modem modem(t);
  modem.replies_to_command = {"0\r\n"};  // a numeric result code
  take_offhook(*t);
  EXPECT_EQ(modem.commands, 1);
  EXPECT_EQ(t.take_local(), "Going Off-Hook ... ? ? \r\n");
}

TEST_F(OffHook, OtherAnswersAreRetriedSixTimesAtMost) {
  Modem modem(t);
  modem.replies_to_command = {"ERROR\r\n"};
  take_offhook(*t);
  EXPECT_EQ(modem.commands, 6);
  EXPECT_EQ(count_of(t.take_local(), "ERROR "), 6u);
}

TEST_F(OffHook, AnswerAfterARetry) {
  Modem modem(t);
  modem.replies_to_command = {"ERROR\r\n", "OK\r\n"};
  take_offhook(*t);
  EXPECT_EQ(modem.commands, 2);
}

// One wait follows the lone return and one follows the command. The second time-out ends the work
// at once, so the command is sent only once.
TEST_F(OffHook, ASilentModemCostsOneAttempt) {
  take_offhook(*t);
  EXPECT_EQ(count_of(t.line.sent(), "ATH1\r"), 1u);
  EXPECT_EQ(t.take_local(), "Going Off-Hook ... ? ? \r\n");
  const std::int64_t took = t.host.clock.monotonic_ms();
  EXPECT_GE(took, 10000);  // two waits of five to six seconds
  EXPECT_LE(took, 12100);
}

TEST_F(OffHook, AModemThatNeverFallsSilentCannotHoldTheDoor) {
  // A line every second, for ever.
  std::int64_t next = 0;
  // The variable next moves on by a second with each line, so idle calls within the same second
  // feed nothing more. The lines are neither silence nor "OK", so only the limits on attempts and
  // lines read can end the work.
  t.host.clock.on_idle = [&](int) {
    if (t.host.clock.monotonic_ms() >= next) {
      t.line.feed("RING\r\n");
      next += 1000;
    }
  };
  take_offhook(*t);
  EXPECT_LE(count_of(t.line.sent(), "ATH1\r"), 6u);
  EXPECT_LT(t.host.clock.monotonic_ms(), 6 * 12 * 6000);
}

TEST_F(OffHook, AnEchoThatNeverEndsIsBounded) {
  Modem modem(t);
  // Forty blanks and nine echoed commands with no "OK" among them: skipping echoes must not go on
  // without limit or lead to more than six attempts.
  modem.replies_to_command = {std::string(40 * 1, ' ') +
                              "ATH1\r\nATH1\r\nATH1\r\nATH1\r\nATH1\r\n"
                              "ATH1\r\nATH1\r\nATH1\r\nATH1\r\n"};
  take_offhook(*t);
  EXPECT_LE(modem.commands, 6);
}

// A modem still connected would not be listening for commands, so DTR is dropped once to end the
// call and must be up again when the command is sent.
TEST_F(OffHook, CarrierStillThereIsDroppedFirst) {
  Modem modem(t);
  modem.replies_to_command = {"OK\r\n"};
  t.line.carrier_on = true;
  take_offhook(*t);
  EXPECT_EQ(t.line.dtr_drops, 1);
  EXPECT_TRUE(t.line.dtr);
  EXPECT_EQ(modem.commands, 1);
}

// With DSR off both reads give up without using any time, yet each still shows its "?".
TEST_F(OffHook, AConnectionThatHasEndedAnswersNothingAtOnce) {
  t.line.dsr_on = false;  // a socket after the hang-up: nobody there to answer
  take_offhook(*t);
  EXPECT_EQ(t.host.clock.monotonic_ms(), 0);
  EXPECT_EQ(t.take_local(), "Going Off-Hook ... ? ? \r\n");
}

TEST_F(OffHook, NothingWithoutAPortOrLocally) {
  t->state.local_mode = true;
  take_offhook(*t);
  // Local mode is switched off again so that the second call is stopped by the missing port alone.
  t->state.local_mode = false;
  t->config.comm_port = 0;
  take_offhook(*t);
  EXPECT_EQ(t.take_local(), "");
  EXPECT_EQ(t.line.sent(), "");
}

TEST_F(OffHook, ModemLinesSkipControlBytesAndShortLines) {
  // The empty line at the start ends nothing, and the control bytes between the letters are left
  // out, so the response reads "OK".
  t.line.feed("\r\n\x01O\x02K\r\n");
  EXPECT_EQ(read_modem_line(*t), "OK");
  EXPECT_EQ(t.take_local(), "OK ");
  // A line feed after a single character ends nothing: the character stays in the line.
  t.line.feed("7\r\nOK\r\n");
  EXPECT_EQ(read_modem_line(*t), "7OK");
}

// The waits for the transmit ring end; none can hold the node for ever.
class BoundedWaits : public ::testing::Test {
 protected:
  BoundedWaits() {
    comm_open(*t);
    t.line.take_sent();
  }
  LineSession t;
};

TEST_F(BoundedWaits, OutputHeldByTheStopCharacterEndsAsAKeyboardTimeout) {
  for (const int minutes : {0, 2}) {
    LineSession u;
    comm_open(*u);
    u->config.idle_timeout_minutes = static_cast<std::int16_t>(minutes);
    u.line.feed("\x13");
    u.settle();
    comm_send(*u, "held");
    const std::int64_t start = u.host.clock.monotonic_ms();
    comm_drain(*u);
    const std::int64_t seconds = (u.host.clock.monotonic_ms() - start) / 1000;
    // The count follows the board's limit, here 2 minutes or 120 seconds; with no limit set, ten
    // minutes apply so that the wait still ends.
    EXPECT_EQ(seconds, minutes == 0 ? 600 : 120) << minutes;
    EXPECT_TRUE(u->state.session_over);
    EXPECT_NE(u.take_local().find("Keyboard Time Expired!"), std::string::npos);
  }
}

TEST_F(BoundedWaits, TheHoldKeepsItsLengthWhenTheClockIsSet) {
  for (const std::int64_t step : {3'600'000, -3'600'000}) {
    LineSession u;
    comm_open(*u);
    u->config.idle_timeout_minutes = 2;
    u.line.feed("\x13");
    u.settle();
    comm_send(*u, "held");
    const std::int64_t start = u.host.clock.monotonic_ms();
    bool stepped = false;
    u.host.clock.on_idle = [&](int) {
      // The clock is set 30 seconds into the hold, once, and the full 120 seconds must still be
      // measured.
      if (stepped || u.host.clock.monotonic_ms() - start < 30'000) return;
      u.host.clock.step_wall_ms(step);
      stepped = true;
    };
    comm_drain(*u);
    EXPECT_EQ((u.host.clock.monotonic_ms() - start) / 1000, 120) << step;
    EXPECT_TRUE(u->state.session_over) << step;
  }
}

TEST_F(BoundedWaits, OutputHeldByCtsEndsAsAKeyboardTimeout) {
  t->config.idle_timeout_minutes = 1;
  t.line.cts_on = false;
  // 2805 bytes wait when the twelfth text comes: it throttles, and CTS never comes back.
  for (int i = 0; i < 12; ++i) comm_send(*t, std::string(255, 'x'));
  EXPECT_TRUE(t->state.session_over);
  // What the cut-short wait left no room for was dropped, not written over what waits.
  EXPECT_EQ(t->comm.transmit_ring.count, ByteRing::kSize);
  EXPECT_GE(t.host.clock.monotonic_ms(), 60000);
  EXPECT_LT(t.host.clock.monotonic_ms(), 62000);
}

TEST_F(BoundedWaits, ProgressKeepsTheHoldCountFromEndingTheSession) {
  // CTS goes off and on again each 20 s: output moves, so the ten-minute count never runs out.
  t.line.write_room = 0;
  for (int i = 0; i < 8; ++i) comm_send(*t, std::string(255, 'x'));
  t.host.clock.on_idle = [&](int) {
    const std::int64_t now = t.host.clock.monotonic_ms();
    // CTS is off for seconds 0 to 19, on for 20 to 39, and so on, and while it is on each idle
    // call lets one byte out. The held spells may add up to more than ten minutes, because the
    // count starts afresh when output moves.
    t.line.cts_on = (now / 20000) % 2 == 1;
    if (t.line.cts_on) t.line.write_room = 1;
  };
  comm_drain(*t);
  EXPECT_FALSE(t->state.session_over);
  EXPECT_EQ(t->comm.transmit_ring.count, 0);
}

TEST_F(BoundedWaits, EndWhenTheCarrierDrops) {
  t.line.cts_on = false;
  comm_send(*t, "never");
  t.host.clock.on_idle = [&](int) {
    if (t.host.clock.monotonic_ms() > 3000) t.line.carrier_on = false;
  };
  comm_drain(*t);
  EXPECT_LT(t.host.clock.monotonic_ms(), 3100);
  EXPECT_FALSE(t->state.session_over);  // ending it is check_carrier's business
}

// Compare ASessionOverStillSendsWhatFlows: once the session is over, held output is abandoned at
// once, but output that still moves is sent to the end.
TEST_F(BoundedWaits, EndAtOnceWhenTheSessionIsOverAndOutputIsHeld) {
  t.line.cts_on = false;
  comm_send(*t, "never");
  t->state.session_over = true;
  comm_drain(*t);
  EXPECT_LT(t.host.clock.monotonic_ms(), 100);
}

TEST_F(BoundedWaits, EndAtOnceWhenOnlyTheLogoffFileIsHeld) {
  // The logoff file is shown with the session held open; the caller's Ctrl-S is not waited out.
  t.line.feed("\x13");
  t.settle();
  comm_send(*t, "goodbye");
  t->state.showing_logoff_file = true;
  comm_drain(*t);
  EXPECT_LT(t.host.clock.monotonic_ms(), 100);
  EXPECT_EQ(t.take_local().find("Keyboard Time Expired!"), std::string::npos);
}

// CTS and the carrier signal stay on here; the line merely accepts nothing. After a minute the
// driver itself counts the carrier as lost, and check_carrier then ends the session on that basis.
TEST_F(BoundedWaits, ALineThatTakesNoByteForAMinuteIsALostCarrier) {
  t.line.write_room = 0;
  comm_send(*t, "stuck");
  comm_drain(*t);
  EXPECT_FALSE(carrier_present(*t));
  const std::int64_t took = t.host.clock.monotonic_ms();
  EXPECT_GE(took, 60000);
  EXPECT_LT(took, 61000);
  check_carrier(*t);
  EXPECT_TRUE(t->state.session_over);
}

TEST(BoundedWaitsOfBothDrivers, ALineThatTakesNothingHoldsEitherForAMinuteAtMost) {
  for (const Backend b : {Backend::interrupt, Backend::bios}) {
    SCOPED_TRACE(b == Backend::bios ? "bios" : "interrupt");
    LineSession u(b);
    comm_open(*u);
    u.line.write_room = 0;
    // More than the interrupt back end's ring holds: both drivers have to wait for the line.
    for (int i = 0; i < 20; ++i) comm_send(*u, std::string(255, 'x'));
    const std::int64_t took = u.host.clock.monotonic_ms();
    EXPECT_FALSE(carrier_present(*u));
    EXPECT_GE(took, 60000);
    EXPECT_LT(took, 61000);
    // With the carrier gone, the texts of the logoff work do not wait for the line again.
    for (int i = 0; i < 20; ++i) comm_send(*u, "Minutes Used");
    EXPECT_LT(u.host.clock.monotonic_ms() - took, 1000);
  }
}

TEST(BoundedWaitsOfBothDrivers, ASlowLineGetsEveryByte) {
  for (const Backend b : {Backend::interrupt, Backend::bios}) {
    SCOPED_TRACE(b == Backend::bios ? "bios" : "interrupt");
    LineSession u(b);
    comm_open(*u);
    u.line.write_room = 0;
    u.host.clock.on_idle = [&](int) { u.line.write_room += 10; };
    for (int i = 0; i < 11; ++i) comm_send(*u, std::string(255, 'y'));
    comm_drain(*u);
    u.host.clock.on_idle = nullptr;
    // Opens the line wide and lets it settle, so bytes still on their way after the drain are
    // counted too. All 11 x 255 = 2805 must arrive, in either driver.
    u.line.write_room = 1000;
    u.settle();
    EXPECT_EQ(u.line.sent(), std::string(11 * 255, 'y'));
    EXPECT_FALSE(u->state.session_over);
  }
}

TEST_F(BoundedWaits, ASessionOverStillSendsWhatFlows) {
  // Time limit reached with the caller still there: the logoff texts reach the caller.
  t.line.write_room = 0;
  t.host.clock.on_idle = [&](int) { t.line.write_room += 100; };
  t->state.session_over = true;
  for (int i = 0; i < 11; ++i) comm_send(*t, std::string(255, 'y'));
  comm_drain(*t);
  EXPECT_EQ(t.line.sent().size(), 11u * 255u);
}

}  // namespace
}  // namespace comm
