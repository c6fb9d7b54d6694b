/*
 * Checks console output byte by byte: the tests write through the output calls and compare what
 * reached the local screen and, in a remote session, the caller's line. take_local and take_sent
 * return what has come since the last take, so a take before the call under test drops earlier
 * output. The first tests run a local session and also watch current_line, line_count and the
 * type-ahead. The later ones open a remote session with TestSession t(true), and the gathering
 * tests put a ScanOutput on it to see that kept texts reach both sides in order.
 */
#include "console/output.h"

#include <gtest/gtest.h>

#include <string>

#include "console/input.h"
#include "console/macros.h"
#include "console/scan_output.h"
#include "console/test_session.h"
#include "session/startup.h"
#include "session/time_limits.h"

namespace console {
namespace {

using rig::TestSession;

// Showing the mark does not cancel the abort: the count ends at 2001, beyond the 1000 at which
// check_more ends a listing.
TEST(EmitText, AbortPendingShowsTheMarkOnALineOfItsOwn) {
  TestSession t;
  t->console.line_count = kAbortPendingLineCount;
  t.take_local();
  disp(*t, "text");
  EXPECT_EQ(t.take_local(), "^K\r\ntext");
  EXPECT_EQ(t->console.line_count, 2001);
}

// With the alarm off the BEL is left out of current_line as well as the local screen, so a text of
// nothing but BEL shows nothing there.
TEST(EmitText, QuietCallerAlarmKeepsTheBellOffTheLocalScreen) {
  TestSession t;
  t->sys.set_caller_alarm(false);  // " 0"
  t->console.current_line.clear();
  t.take_local();
  emit_text(*t, "\aWake up");
  EXPECT_EQ(t.take_local(), "Wake up");
  EXPECT_EQ(t->console.current_line.str(), "Wake up");
  emit_text(*t, "\a");
  EXPECT_EQ(t.take_local(), "");
  t->sys.set_caller_alarm(true);
  emit_text(*t, "\aWake up");
  EXPECT_EQ(t.take_local(), "\aWake up");
}

TEST(EmitText, CurrentLineStartsAgainAtACarriageReturn) {
  TestSession t;
  emit_text(*t, "prompt ");
  // The CR empties the line and the erase sequence behind it is not taken in. erase_prompt_line
  // relies on this length to work out how many blanks to write.
  emit_text(*t, "\r\x1b[K");
  EXPECT_EQ(t->console.current_line.str(), "");
  emit_text(*t, "abc");
  EXPECT_EQ(t->console.current_line.str(), "abc");
  // "abc" and ten texts of 100 make 1003 characters with no CR between them, so the line stops at
  // its limit of 255.
  for (int i = 0; i < 10; ++i) emit_text(*t, std::string(100, 'x'));
  EXPECT_EQ(t->console.current_line.size(), 255u);
}

TEST(EmitText, EmptyTextStillLooksAtTheLocalKeyboard) {
  TestSession t;
  t.screen.type("ab");
  t.take_local();
  // One call takes one key: 'a' moves to the type-ahead and 'b' stays queued on the screen.
  emit_text(*t, "");
  EXPECT_EQ(t->console.local_typeahead.str(), "a");
  EXPECT_EQ(t.take_local(), "");
  // A local Ctrl-K while output runs aborts it.
  t.screen.type("\x0b");
  // Two calls are needed because 'b' is still queued ahead of the Ctrl-K. The first takes 'b', the
  // second takes the Ctrl-K, which also throws away the type-ahead collected so far.
  emit_text(*t, "");
  emit_text(*t, "");
  EXPECT_EQ(t->console.line_count, kAbortPendingLineCount);
  EXPECT_TRUE(t->console.local_typeahead.empty());
}

TEST(EmitText, DisplayOffKeepsTheLocalScreenQuiet) {
  TestSession t;
  t->sys.set_display_on(false);
  t.take_local();
  emit_text(*t, "hidden");
  EXPECT_EQ(t.take_local(), "");
  EXPECT_EQ(t->console.current_line.str(), "hidden");
}

// The line end of displn passes through the capture too, so the file has CR and LF after "one" and
// nothing after "two".
TEST(EmitText, CaptureFileGetsEveryText) {
  TestSession t;
  t->state.capture_path = "DEBUG.OUT";
  session::open_capture(*t);
  ASSERT_TRUE(t->state.capture_active);
  displn(*t, "one");
  emit_text(*t, "two");
  session::close_capture(*t);
  EXPECT_EQ(t.host.read_file("DEBUG.OUT"), "one\r\ntwo");
}

TEST(Output, NewlineCountsAndScreenControlsDoNot) {
  TestSession t;
  // Two line ends are counted: newline takes 5 to 6, and the one inside displn_raw takes it to 7.
  // The screen controls, blanks and BEL add nothing.
  t->console.line_count = 5;
  t.take_local();
  newline(*t);
  clear_screen(*t);
  clear_eol(*t);
  emit_spaces(*t, 3);
  emit_spaces(*t, 0);
  beep(*t);
  displn_raw(*t, "$RED$");
  EXPECT_EQ(t.take_local(), "\r\n\x1b[2J\x1b[K   \a$RED$\r\n");
  EXPECT_EQ(t->console.line_count, 7);
}

TEST(Output, RedisplayRequestDropsTypeAhead) {
  TestSession t;
  t->console.local_typeahead = "abc";
  request_redisplay(*t);
  EXPECT_TRUE(t->console.local_typeahead.empty());
  EXPECT_EQ(t->console.line_count, kInterruptedLineCount);
}

TEST(Output, LiteralDisplayOfOutsideText) {
  TestSession t;
  t->state.first_name = "JOHN";
  t.take_local();
  // Just the ESC byte turns into '.', which leaves "[2J" as plain text. The name token stays as
  // typed although first_name is set.
  disp_literal(*t, "$FIRST$\x1b[2J@X1F");
  EXPECT_EQ(t.take_local(), "$FIRST$.[2J@X1F");
}

// disp: a text without tokens or literal marks goes out as it is, cut to 255; marks and tokens
// are still worked out.
TEST(Output, DispShowsTextsWithoutTokensAsTheyAreAndWorksOutTheRest) {
  TestSession t;
  t->state.first_name = "JOHN";
  struct Case {
    std::string text;
    std::string shown;
  };
  // The last case shows that the cut comes before the substitution: 254 x's and "$FIRST$" make 261
  // characters, the cut to 255 leaves a lone "$", and that is no longer a token.
  const Case cases[] = {
      {".", "."},
      {"\b\x1b[K", "\b\x1b[K"},
      {std::string(300, 'x'), std::string(255, 'x')},
      {literal_text("a$b@c").str(), "a$b@c"},
      {"Hi $FIRST$", "Hi JOHN"},
      {std::string(254, 'x') + "$FIRST$", std::string(254, 'x') + "$"},
  };
  for (const Case& c : cases) {
    t.take_local();
    disp(*t, c.text);
    EXPECT_EQ(t.take_local(), c.shown) << c.text.substr(0, 20);
  }
}

TEST(Output, TimeUsedIsTakenAtTheMoment) {
  TestSession t;
  host::WallTime now = t.host.clock.now();
  // The login time is a minute of the day, so 14:05 would be 14 * 60 + 5 = 845. The clock then
  // moves on 7 minutes, and the token has to read it at expansion to give "7".
  t->sys.set_login_minute(static_cast<std::uint16_t>(now.hour * 60 + now.minute));
  t.host.clock.advance_ms(7 * 60 * 1000);
  support::Str255 text("@TIMEUSED@");
  expand_macros(*t, text);
  EXPECT_EQ(text.str(), "7");
}

}  // namespace
}  // namespace console

namespace console {
namespace {

TEST(RemoteOutput, AbortPendingMarkReachesTheCaller) {
  TestSession t(true);
  t.take_sent();
  t->console.line_count = kAbortPendingLineCount;
  disp(*t, "text");
  EXPECT_EQ(t.take_sent(), "^K\r\ntext");
  EXPECT_EQ(t->console.line_count, 2001);
}

TEST(RemoteOutput, CallerHearsTheBellTheLocalScreenDoesNot) {
  TestSession t(true);
  t->sys.set_caller_alarm(false);
  t.take_sent();
  t.take_local();
  // current_line follows the local form of the text, without the BEL, even though the caller was
  // sent it.
  emit_text(*t, "\aHello");
  EXPECT_EQ(t.take_sent(), "\aHello");
  EXPECT_EQ(t.take_local(), "Hello");
  EXPECT_EQ(t->console.current_line.str(), "Hello");
}

TEST(RemoteOutput, ColourReachesBothCallerAndLocalScreen) {
  TestSession t(true);
  t->state.graphics_mode = true;
  t.take_sent();
  t.take_local();
  // first_name is not set here, so $FIRST$ becomes nothing and the "!" follows the blank directly.
  displn(*t, "$GREEN$Thanks for calling, $FIRST$!");
  EXPECT_EQ(t.take_sent(), "\x1b[0;1;32mThanks for calling, !\r\n");
  EXPECT_EQ(t.take_local(), "\x1b[0;1;32mThanks for calling, !\r\n");
}

// Gathered output: the caller and the local screen get the same bytes in the same order, kept
// texts together in one piece.
TEST(GatheredOutput, CallerAndLocalScreenGetTheTextsInOnePiece) {
  TestSession t(true);
  ScanOutput scan(*t);
  t.take_sent();
  t.take_local();
  scan.begin_gathering();
  emit_text(*t, ".");  // the first goes at once
  EXPECT_EQ(t.line.take_sent(), ".");
  // Kept from here on. The sequence from clear_eol is gathered like any text, so it keeps its
  // place between the backspace and the dot.
  emit_text(*t, "\b");
  clear_eol(*t);
  emit_text(*t, ".");
  EXPECT_EQ(t.take_local(), ".");
  EXPECT_EQ(t.take_sent(), "");
  scan.end_gathering();
  EXPECT_EQ(t.take_sent(), "\b\x1b[K.");
  EXPECT_EQ(t.take_local(), "\b\x1b[K.");
  emit_text(*t, "after");
  EXPECT_EQ(t.take_sent(), "after");
  EXPECT_EQ(t.take_local(), "after");

  // A text that is not gathered sends what was kept first, on both sides.
  scan.begin_gathering();
  emit_text(*t, "..");
  scan.pause_gathering();
  emit_text(*t, "!");
  EXPECT_EQ(t.take_sent(), "..!");
  EXPECT_EQ(t.take_local(), "..!");
}

TEST(GatheredOutput, LongRunsGoOutWholeAndInOrder) {
  TestSession t(true);
  ScanOutput scan(*t);
  t.take_sent();
  scan.begin_gathering();
  std::string expected;
  // 700 single letters and the 255 plus signs make 955 bytes, which must arrive without loss or
  // swapping wherever the pieces are split.
  for (int i = 0; i < 700; ++i) {
    const std::string text(1, static_cast<char>('a' + i % 26));
    emit_text(*t, text);
    expected += text;
  }
  emit_text(*t, std::string(255, '+'));  // more than the room left: what is kept goes first
  expected += std::string(255, '+');
  scan.end_gathering();
  EXPECT_EQ(t.take_sent(), expected);
}

TEST(GatheredOutput, TextsOutsideTheGatheringGoAfterWhatWasKept) {
  TestSession t(true);
  ScanOutput scan(*t);
  t.take_sent();
  scan.begin_gathering();
  emit_text(*t, "a");
  emit_text(*t, "b");
  // Pausing sends nothing by itself: "b" is still held at the next check and goes out in front of
  // "message".
  scan.pause_gathering();
  EXPECT_EQ(t.take_sent(), "a");
  emit_text(*t, "message");  // say a fatal error's, which ends the session
  EXPECT_EQ(t.take_sent(), "bmessage");
  scan.begin_gathering();
  emit_text(*t, "c");  // kept: a text went out since the last wait for a key
  EXPECT_EQ(t.take_sent(), "");
  scan.end_gathering();
  EXPECT_EQ(t.take_sent(), "c");
}

TEST(GatheredOutput, TheLocalScreenKeepsItsOwnTextsOnceTheyDiffer) {
  TestSession t(true);
  ScanOutput scan(*t);
  t->sys.set_caller_alarm(false);
  t.take_sent();
  t.take_local();
  scan.begin_gathering();
  emit_text(*t, "a");  // goes at once
  emit_text(*t, "b");
  emit_text(*t, "\ac");  // the bell stays off the local screen
  emit_text(*t, "d");
  t->sys.set_display_on(false);
  emit_text(*t, "e");  // the caller's only
  t->sys.set_display_on(true);
  emit_text(*t, "f");
  scan.end_gathering();
  // The sides differ by the BEL and the "e". "f" is on both again, so the display switch is
  // applied to each text when it is emitted, not to the piece when it is sent.
  EXPECT_EQ(t.take_sent(), "ab\acdef");
  EXPECT_EQ(t.take_local(), "abcdf");
  // The next piece is the same on both sides again.
  scan.begin_gathering();
  emit_text(*t, "g");
  emit_text(*t, "h");
  scan.end_gathering();
  EXPECT_EQ(t.take_sent(), "gh");
  EXPECT_EQ(t.take_local(), "gh");
}

// The last text is a view into current_line, which emit_text itself extends. It reads "xyz" at the
// call and must go out as that, whatever the line holds afterwards.
TEST(GatheredOutput, ATextThatIsPartOfTheConsoleStateGoesOutAsItWas) {
  TestSession t(true);
  ScanOutput scan(*t);
  t.take_sent();
  t.take_local();
  scan.begin_gathering();
  emit_text(*t, "x");
  emit_text(*t, "yz");
  // The current line's own text, while the steps change the current line.
  emit_text(*t, t->console.current_line.view());
  scan.end_gathering();
  EXPECT_EQ(t.take_sent(), "xyzxyz");
  EXPECT_EQ(t.take_local(), "xyzxyz");
}

// The kept "b" has to leave before the mark, or the caller would see the abort ahead of text
// written earlier.
TEST(GatheredOutput, PendingAbortMarkFollowsWhatWasGathered) {
  TestSession t(true);
  ScanOutput scan(*t);
  t.take_sent();
  scan.begin_gathering();
  emit_text(*t, "a");
  emit_text(*t, "b");
  t->console.line_count = kAbortPendingLineCount;  // a Ctrl-K came in
  emit_text(*t, "c");
  scan.end_gathering();
  EXPECT_EQ(t.take_sent(), "ab^K\r\nc");
}

TEST(GatheredOutput, WaitForAKeySendsWhatWasGatheredAndTheNextTextGoesAtOnce) {
  TestSession t(true);
  ScanOutput scan(*t);
  t.take_sent();
  scan.begin_gathering();
  emit_text(*t, "a");
  emit_text(*t, "b");
  t.line.feed("k");
  EXPECT_EQ(get_key(*t), 'k');
  EXPECT_EQ(t.line.take_sent(), "ab");
  // Waiting for a key sends the kept text but leaves the stop character at 255; the text after it
  // brings back 19.
  EXPECT_EQ(t->comm.stop_char, 255);
  emit_text(*t, "c");  // sent as before: the driver's stop character is Ctrl-S again
  EXPECT_EQ(t->comm.stop_char, 19);
  EXPECT_EQ(t.line.take_sent(), "c");
  scan.end_gathering();
}

}  // namespace
}  // namespace console
