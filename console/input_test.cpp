#include "console/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "comm/local_console.h"
#include "console/output.h"
#include "console/paging.h"
#include "console/scan_output.h"
#include "console/test_session.h"

namespace console {
namespace {

using rig::TestSession;

// A line typed at the local keyboard; the local screen shows what the editor echoed.
struct Typed {
  std::string dest;
  std::string shown;
};

// A test whose keys run out meets the keyboard time-out, which ends the session.
Typed type_line(TestSession& t, std::string_view keys, int max_len, bool echo,
                bool accept_when_full, std::string_view start = "") {
  t.screen.type(keys);
  t.take_local();
  support::Str255 dest(start);
  input_line(*t, dest, max_len, echo, accept_when_full);
  return {dest.str(), t.take_local()};
}

// The editor sends the default colour sequence before the line and after every key; a caller
// without graphics gets none, so these tests see only the echo.
TEST(LineEditor, OneKeyPromptReturnsAtTheKeyWhileGetInputWaitsForEnter) {
  TestSession t;
  Typed one = type_line(t, "y", 1, true, true);
  EXPECT_EQ(one.dest, "y");
  EXPECT_EQ(one.shown, "y");
  EXPECT_FALSE(t->state.session_over);  // it did not wait for another key

  TestSession u;
  u.screen.type("yz\r");
  u.take_local();
  support::Str255 dest("old");
  get_input(*u, dest, 1);
  EXPECT_EQ(dest.str(), "y");
  EXPECT_EQ(u.take_local(), "y\x07\x18\x08 \x08");
  EXPECT_FALSE(u->state.session_over);
}

TEST(LineEditor, EchoOffShowsDotsAndKeepsTheText) {
  TestSession t;
  Typed r = type_line(t, "abc\r", 10, false, false);
  EXPECT_EQ(r.dest, "abc");
  EXPECT_EQ(r.shown, "...");
}

TEST(LineEditor, KeyRules) {
  struct Case {
    const char* name;
    std::string keys;
    int max_len;
    bool accept_when_full;
    bool esc_option;
    std::string start;
    std::string dest;
    std::string shown;
  };
  const std::string full = "\x07\x18\x08 \x08";
  const std::string control = "\x18\x18\x18\x08\x08\x08   \x08\x08\x08";
  const Case cases[] = {
      {"tab into an empty line", "\t\r", 10, false, false, "", "    ", "    "},
      {"tab at 8 of 10 stops at the maximum", "\t\r", 10, false, false, "abcdefgh", "abcdefgh  ",
       "abcdefgh  "},
      {"tab at 5 fills to 8", "\t\r", 20, false, false, "abcde", "abcde   ", "abcde   "},
      {"tab into a full line", "\t\r", 3, false, false, "abc", "abc", "abc" + full},
      {"tab fills a one-key prompt", "\t", 2, true, false, "", "  ", "  "},
      {"backspace and delete",
       "ab\x08\x7f"
       "c\r",
       10, false, false, "", "c",
       "ab\x08 \x08\x08 \x08"
       "c"},
      {"backspace on an empty line", "\x08\r", 10, false, false, "", "", ""},
      {"escape erases the line", "\x1b\r", 10, false, false, "xyz", "",
       "xyz\x08 \x08\x08 \x08\x08 \x08"},
      {"escape kept at a one-key prompt", "\x1b", 1, true, true, "", "\x1b", "\x1b"},
      {"escape option without accept erases", "ab\x1b\r", 10, false, true, "", "",
       "ab\x08 \x08\x08 \x08"},
      {"full line", "abcd\r", 3, false, false, "", "abc", "abc" + full},
      {"control key", std::string("\x01") + "\r", 10, false, false, "", "", control},
      {"line feed ignored", "a\nb\r", 10, false, false, "", "ab", "ab"},
      {"filtered character dropped",
       std::string("a\x80"
                   "b\r"),
       10, false, false, "", "ab", "ab"},
  };
  for (const Case& c : cases) {
    TestSession t;
    t->config.esc_key_option = c.esc_option;
    Typed r = type_line(t, c.keys, c.max_len, true, c.accept_when_full, c.start);
    EXPECT_EQ(r.dest, c.dest) << c.name;
    EXPECT_EQ(r.shown, c.shown) << c.name;
  }
}

TEST(LineEditor, AbortedOutputDrawsThePromptAgainAfterTheMark) {
  TestSession t;
  emit_text(*t, "Name? ");
  t->console.line_count = kAbortPendingLineCount;
  Typed r = type_line(t, "abc\r", 20, true, false);
  EXPECT_EQ(r.dest, "abc");
  EXPECT_EQ(r.shown, "^K\r\n\rName? abc");
  EXPECT_EQ(t->console.current_line.str(), "Name? abc");
  EXPECT_EQ(t->console.line_count, 1);
}

TEST(LineEditor, CtrlKAbortsAndTheNextTurnRedraws) {
  TestSession t;
  emit_text(*t, "Name? ");
  Typed r = type_line(t, "ab\x0b", 20, true, false);
  // The local keyboard is polled while output goes out: after the key 'a' is taken, the look
  // made for its echo takes the 'b' ahead and the next one the Ctrl-K, which drops the 'b' with
  // the abort; the next turn draws the prompt again. The keys then run out and the keyboard
  // time-out ends the session.
  EXPECT_EQ(r.dest, "\xE3");
  EXPECT_EQ(r.shown.substr(0, 13), "a^K\r\n\rName? a");
}

TEST(LineEditor, SessionOverGivesTheEndCode) {
  TestSession t;
  t->state.session_over = true;
  support::Str255 dest("abc");
  input_line(*t, dest, 10, true, false);
  EXPECT_EQ(dest.str(), "\xE3");
}

TEST(LineEditor, ExtendedAndLocal227KeysAreIgnored) {
  TestSession t;
  t.screen.type_extended(0x3B);  // F1
  t.screen.type(
      "\xE3"
      "a\r");
  support::Str255 dest;
  input_line(*t, dest, 10, true, false);
  EXPECT_EQ(dest.str(), "a");
}

TEST(LineEditor, EndOfTheLocalKeyboardEndsTheLine) {
  TestSession t;
  t.screen.type("abc");
  t.screen.end_input();
  t.take_local();
  support::Str255 dest;
  input_line(*t, dest, 10, true, false);
  // The looks made for the echoes take "b" and "c" ahead; the end counts only once the line
  // has them too, and then ends it as a lost caller does.
  EXPECT_TRUE(t->state.session_over);
  EXPECT_EQ(t.take_local(), "abc");
  EXPECT_EQ(t.screen.keys_left(), 0u);
  EXPECT_TRUE(t->console.local_typeahead.empty());
  EXPECT_EQ(dest.str(), "\xE3");
}

TEST(LineEditor, RandomKeysNeverBreakTheEditor) {
  TestSession t;
  std::mt19937 rng(1234);
  std::string keys;
  for (int i = 0; i < 65536; ++i) keys += static_cast<char>(rng() & 0xFF);
  t.screen.type(keys);
  t.screen.end_input();
  int lines = 0;
  while (!t->state.session_over && lines < 100000) {
    support::Str255 dest;
    int max_len = static_cast<int>(rng() % 255) + 1;
    input_line(*t, dest, max_len, (rng() & 1) != 0, (rng() & 2) != 0);
    ASSERT_LE(dest.size(), static_cast<std::size_t>(max_len));
    ++lines;
  }
  EXPECT_TRUE(t->state.session_over);
  EXPECT_EQ(t.screen.keys_left(), 0u);
}

TEST(GetKey, TypeAheadComesFirst) {
  TestSession t;
  t->console.local_typeahead = "xy";
  t.screen.type("z");
  EXPECT_EQ(get_key(*t), 'x');
  EXPECT_EQ(get_key(*t), 'y');
  EXPECT_EQ(get_key(*t), 'z');
}

TEST(GetKey, AbortedOutputGivesCtrlKUntilAPromptResetsIt) {
  TestSession t;
  t->console.line_count = 2000;
  EXPECT_EQ(get_key(*t), abort_key);
  EXPECT_EQ(get_key(*t), abort_key);
  t.screen.type("q");
  EXPECT_EQ(get_key(*t), 'q');  // a local key is looked at first
}

TEST(GetKey, LocalSessionSeesNoLine) {
  TestSession t;
  EXPECT_FALSE(input_pending(*t));
  EXPECT_FALSE(key_ready(*t));
  t.screen.type("a");
  t->machine.give_up_time_slice();  // the host's keys are asked for again after a "no"
  EXPECT_TRUE(key_ready(*t));
  t->console.local_typeahead = "b";
  EXPECT_TRUE(key_ready(*t));
}

// While a scan runs, a "no" may be answered again from what the last look found, but never for
// long: a key typed at the console after it shows within a few dozen looks, and at the first look
// after the machine has asked the host for I/O.
TEST(GetKey, KeyTypedAfterANoShowsSoon) {
  TestSession t;
  ScanOutput scan(*t);
  ASSERT_FALSE(scan.key_ready());
  t.screen.type("a");
  int looks = 1;
  while (!scan.key_ready() && looks < 100) ++looks;
  EXPECT_LE(looks, 33);

  (void)comm::read_local_key(*t);
  ASSERT_FALSE(scan.key_ready());
  t.screen.type("b");
  t->machine.give_up_time_slice();
  EXPECT_TRUE(scan.key_ready());

  // Type-ahead and keys in the keyboard buffer are seen at once.
  (void)comm::read_local_key(*t);
  ASSERT_FALSE(scan.key_ready());
  t->console.local_typeahead = "c";
  EXPECT_TRUE(scan.key_ready());
  t->console.local_typeahead.clear();
  ASSERT_FALSE(scan.key_ready());
  t->machine.keyboard.press('d');
  EXPECT_TRUE(scan.key_ready());
}

// In a scan the "no" is given again only while nothing waits in the type-ahead, the keyboard
// buffer or either of the serial driver's rings: with any of them filled, the next look looks
// again and finds the key typed at the console since.
TEST(GetKey, ANoIsNotGivenAgainWhileAnythingIsBuffered) {
  struct Case {
    const char* what;
    std::function<void(session::Session&)> fill;
  };
  const Case cases[] = {
      {"type-ahead", [](session::Session& s) { s.console.local_typeahead = "x"; }},
      {"keyboard buffer", [](session::Session& s) { s.machine.keyboard.press('x'); }},
      {"receive ring", [](session::Session& s) { s.comm.receive_ring.count = 1; }},
      {"transmit ring", [](session::Session& s) { s.comm.transmit_ring.count = 1; }},
  };
  for (const Case& c : cases) {
    TestSession t;
    ScanOutput scan(*t);
    ASSERT_FALSE(scan.key_ready()) << c.what;
    t.screen.type("a");
    c.fill(*t);
    EXPECT_TRUE(scan.key_ready()) << c.what;
    t->comm.receive_ring.count = 0;
    t->comm.transmit_ring.count = 0;
  }
}

// key_ready itself looks every time: a key typed after a "no" shows at the next look, even while
// the scan's own "no" would still hold.
TEST(GetKey, KeyReadyLooksEveryTime) {
  TestSession t;
  ScanOutput scan(*t);
  ASSERT_FALSE(scan.key_ready());
  ASSERT_FALSE(key_ready(*t));
  t.screen.type("a");
  EXPECT_TRUE(key_ready(*t));
  (void)comm::read_local_key(*t);
  ASSERT_FALSE(key_ready(*t));
  t.screen.type("b");
  EXPECT_TRUE(key_ready(*t));
}

TEST(AbortOutput, EntersTheAbortPendingState) {
  TestSession t;
  t->console.local_typeahead = "abc";
  t->state.pending_input = "N P";
  abort_output(*t);
  EXPECT_EQ(t->console.line_count, kAbortPendingLineCount);
  EXPECT_TRUE(t->console.local_typeahead.empty());
  EXPECT_TRUE(t->state.pending_input.empty());
}

}  // namespace
}  // namespace console

namespace console {
namespace {

TEST(RemoteInput, CallerBytesAndTheSwallowed227) {
  TestSession t(true);
  t.line.feed(
      "\xE3"
      "hi\r");
  EXPECT_TRUE(input_pending(*t));
  EXPECT_TRUE(key_ready(*t));
  support::Str255 dest;
  get_input(*t, dest, 10);
  EXPECT_EQ(dest.str(), "hi");
  EXPECT_EQ(t.take_sent(), "hi");
  EXPECT_FALSE(input_pending(*t));
}

// A real line brings bytes and a lost carrier only when it is pumped; in a scan key_ready asks
// the line no more often than that, and must still see each of them once it has been.
TEST(RemoteInput, KeyReadySeesWhatAPumpedLineBrings) {
  struct Case {
    const char* what;
    std::function<void(rig::FakeLine&)> happen;
  };
  const Case cases[] = {
      {"a key", [](rig::FakeLine& l) { l.feed("k"); }},
      {"a lost carrier", [](rig::FakeLine& l) { l.carrier_on = false; }},
  };
  for (const Case& c : cases) {
    TestSession t(true);
    ScanOutput scan(*t);
    t.line.arrives_when_pumped = true;
    t.take_sent();
    EXPECT_FALSE(scan.key_ready()) << c.what;
    EXPECT_FALSE(scan.key_ready()) << c.what;
    c.happen(t.line);
    t.machine->give_up_time_slice();  // the lines are pumped
    EXPECT_TRUE(scan.key_ready()) << c.what;
    EXPECT_TRUE(scan.key_ready()) << c.what;  // and stays ready until it is dealt with
  }
  TestSession t(true);
  ScanOutput scan(*t);
  t.line.arrives_when_pumped = true;
  EXPECT_FALSE(scan.key_ready());
  t.line.feed("k");
  EXPECT_FALSE(scan.key_ready());  // still with the host
  t.machine->give_up_time_slice();
  EXPECT_TRUE(scan.key_ready());
  EXPECT_EQ(get_key(*t), 'k');
  EXPECT_FALSE(scan.key_ready());
}

TEST(RemoteInput, LostCarrierEndsTheLineWithTheEndCode) {
  TestSession t(true);
  t.line.feed("ab");
  // The carrier goes while the editor waits for the third key.
  t.host.clock.on_idle = [&](int) { t.line.carrier_on = false; };
  support::Str255 dest;
  get_input(*t, dest, 10);
  EXPECT_EQ(dest.str(), "\xE3");
  EXPECT_TRUE(t->state.session_over);
  EXPECT_TRUE(key_ready(*t));  // a lost carrier counts as ready
}

TEST(RemoteInput, TypeAheadKeyLeavesTheStopCharacterAlone) {
  TestSession t(true);
  t->console.local_typeahead = "x";
  t->comm.stop_char = 19;
  EXPECT_EQ(get_key(*t), 'x');
  EXPECT_EQ(t->comm.stop_char, 19);
  // Ctrl-S is an ordinary key while a key is awaited.
  bool fed = false;
  t.host.clock.on_idle = [&](int) {
    if (!fed) t.line.feed("\x13");
    fed = true;
  };
  EXPECT_EQ(get_key(*t), 0x13);
  EXPECT_EQ(t->comm.stop_char, 255);
}

TEST(RemoteInput, CallersCtrlKStopsAListingAndThePromptComesBack) {
  TestSession t(true);
  t->user.set_page_length(23);
  emit_text(*t, "Command? ");
  t.take_sent();
  // The caller's Ctrl-K arrives while the listing is sent.
  t.line.feed("\x0b");
  int shown = 0;
  while (shown < 100 && !check_more(*t)) {
    displn(*t, "a listing line");
    ++shown;
  }
  EXPECT_LT(shown, 100);
  EXPECT_GE(t->console.line_count, kInterruptedLineCount);
  t.line.feed("q\r");
  support::Str255 dest;
  input_line(*t, dest, 10, true, false);
  EXPECT_EQ(dest.str(), "q");
  std::string sent = t.take_sent();
  EXPECT_NE(sent.find("^K\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\rCommand? q"), std::string::npos) << sent;
}

}  // namespace
}  // namespace console
