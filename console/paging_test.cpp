/*
 * Drives paging and prompts with keys typed ahead on a local session, then checks the return
 * value, the text shown and the state left behind. Most CheckMore tests set line_count by hand to
 * stand at a chosen point of a page, so no listing has to be written first. line_count carries the
 * paging state as well as the lines: 1 starts a page, 1000 and above stops the listing, and a
 * large negative value means non-stop. The later tests cover the answer line and the splitting of
 * words, which the More prompt is built on.
 */
#include "console/paging.h"

#include <gtest/gtest.h>

#include <string>

#include "console/colour.h"
#include "console/output.h"
#include "console/test_session.h"

namespace console {
namespace {

using rig::TestSession;

// A local session whose caller has a 23-line page and has typed keys.
struct Paged : TestSession {
  // The keys are queued before any prompt appears, so each must include the "\r" that ends its
  // answer line. With the default page of 23, a count of 24 is the first that prompts.
  explicit Paged(std::string_view keys = "", int page_length = 23) {
    s->user.set_page_length(static_cast<std::uint8_t>(page_length));
    screen.type(keys);
  }
};

TEST(CheckMore, PromptComesOnlyWhenThePageIsFull) {
  Paged t("\r");
  t->console.line_count = 23;
  EXPECT_FALSE(check_more(*t));
  EXPECT_EQ(t.take_local().find("More:"), std::string::npos);
  t->console.line_count = 24;
  EXPECT_FALSE(check_more(*t));
  std::string shown = t.take_local();
  EXPECT_NE(shown.find("More: (Enter) or (Y)es, (N)o, (NS)non-stop? "), std::string::npos);
  EXPECT_EQ(t->console.line_count, 1);  // Enter: a full page follows
}

TEST(CheckMore, ShortPagesAndSuppressedPausesNeverPrompt) {
  // 5 is the longest page length that still turns paging off. The count of 400 is far past such a
  // page, yet below the 500 at which check_more sets it back to 1.
  Paged five("", 5);
  five->console.line_count = 400;
  EXPECT_FALSE(check_more(*five));
  Paged suppressed("", 23);
  suppressed->state.suppress_pauses = true;
  suppressed->console.line_count = 24;
  EXPECT_FALSE(check_more(*suppressed));
  EXPECT_EQ(suppressed.take_local().find("More:"), std::string::npos);
}

TEST(CheckMore, WithoutPagingALongListingIsNeverCutOff) {
  struct Case {
    int page_length;
    bool suppress_pauses;
  };
  for (Case c : {Case{0, false}, Case{5, false}, Case{23, true}}) {
    Paged t("", c.page_length);
    t->state.suppress_pauses = c.suppress_pauses;
    t->sys.set_display_on(false);
    // 5000 lines would run well past the stop mark of 1000 if check_more did not bring the count
    // back to 1 whenever it reaches 500.
    for (int line = 0; line < 5000; ++line) {
      ASSERT_FALSE(check_more(*t)) << "page " << c.page_length << " line " << line;
      newline(*t);
    }
  }
}

TEST(CheckMore, TimeLineComesBeforeThePromptExceptInALocalLogin) {
  Paged t("\r");
  // Any mode but 'K' gets the time line, which more_prompt writes before each showing of the
  // prompt.
  t->state.session_mode = '-';
  t->sys.set_minutes_left_field(42);
  t->console.line_count = 24;
  EXPECT_FALSE(check_more(*t));
  std::string shown = t.take_local();
  std::size_t time = shown.find(" left");
  ASSERT_NE(time, std::string::npos) << shown;
  EXPECT_LT(time, shown.find("More:"));
}

// Nothing may be shown in these states: check_more returns before it looks at the page, so no
// prompt can appear after a stop.
TEST(CheckMore, StoppedInterruptedAndOverAlwaysStop) {
  for (std::int16_t lc :
       {std::int16_t{1000}, std::int16_t{1999}, std::int16_t{2000}, std::int16_t{9000}}) {
    Paged t;
    t->console.line_count = lc;
    EXPECT_TRUE(check_more(*t)) << lc;
    EXPECT_EQ(t.take_local(), "") << lc;
  }
  Paged over;
  over->state.session_over = true;
  EXPECT_TRUE(check_more(*over));
}

TEST(CheckMore, Answers) {
  struct Case {
    const char* keys;
    bool stop;
    std::int16_t line_count;
    const char* pending_after;
  };
  // "KEEP" stands for commands already waiting. It survives every answer except those that bring a
  // command of their own: "N P" leaves "P", and "quit" is itself put back as "QUIT". The two cases
  // marked as asked again hold a second answer, which ends the loop.
  const Case cases[] = {
      {"\r", false, 1, "KEEP"},
      {"y\r", false, 1, "KEEP"},
      {"Yes\r", false, 1, "KEEP"},
      {"NS\r", false, kNonStopLineCount, "KEEP"},
      {"ns\r", false, kNonStopLineCount, "KEEP"},
      {"NSX\r", false, kNonStopLineCount, "KEEP"},
      {"Y NS\r", false, 1, "KEEP"},  // the suffix goes; the page is a normal one
      {"N\r", true, 1000, "KEEP"},
      {"N P\r", true, 1000, "P"},
      {"P\r", true, 1000, "P"},
      {"quit\r", true, 1000, "QUIT"},
      {"?X\r\r", false, 1, "KEEP"},  // asked again
      {"F\ry\r", false, 1, "KEEP"},  // asked again
  };
  for (const Case& c : cases) {
    Paged t(c.keys);
    t->state.pending_input = "KEEP";
    t->console.command_word = "WORD";
    t->console.line_count = 24;
    EXPECT_EQ(check_more(*t), c.stop) << c.keys;
    EXPECT_EQ(t->console.line_count, c.line_count) << c.keys;
    EXPECT_EQ(t->state.pending_input.str(), c.pending_after) << c.keys;
    // The answer passed through command_word, so finding "WORD" there shows that it was restored.
    EXPECT_EQ(t->console.command_word.str(), "WORD") << c.keys;
    EXPECT_FALSE(t->state.session_over) << c.keys;
  }
}

TEST(CheckMore, NonStopLastsUntilTheCountClimbsPastThePage) {
  Paged t("NS\r");
  t->console.line_count = 24;
  EXPECT_FALSE(check_more(*t));
  t.take_local();
  t->sys.set_display_on(false);
  int lines = 0;
  while (t->console.line_count <= 23) {
    ASSERT_FALSE(check_more(*t));
    newline(*t);
    ++lines;
  }
  // The non-stop count starts at -30000 and the loop ends at 24, the first count past the page, so
  // 30000 + 24 lines go by without a prompt.
  EXPECT_EQ(lines, 30024);
  EXPECT_EQ(t.take_local().find("More:"), std::string::npos);
}

TEST(CheckMore, TwentiethShowingEndsTheSession) {
  std::string keys;
  // Each "?" shows the help and asks again. The twentieth showing reaches the limit, and its "?"
  // then meets session_over and stops the listing.
  for (int i = 0; i < 20; ++i) keys += "?\r";
  Paged t(keys);
  // Three earlier errors must not shorten the run: the prompt counts from zero, so all 20 showings
  // still come.
  t->state.input_error_count = 3;
  t->console.line_count = 24;
  EXPECT_TRUE(check_more(*t));
  EXPECT_TRUE(t->state.session_over);
  std::string shown = t.take_local();
  EXPECT_NE(shown.find("Excessive Input Errors!"), std::string::npos);
  std::size_t prompts = 0;
  for (std::size_t at = shown.find("More:"); at != std::string::npos;
       at = shown.find("More:", at + 1)) {
    ++prompts;
  }
  EXPECT_EQ(prompts, 20u);
  EXPECT_EQ(t->state.input_error_count, 3);  // the session's own count comes back
}

TEST(CheckMore, EighteenQuestionsThenYesGoesOn) {
  std::string keys;
  // The "Y" answers the nineteenth showing, one short of the limit.
  for (int i = 0; i < 18; ++i) keys += "?\r";
  keys += "Y\r";
  Paged t(keys);
  t->console.line_count = 24;
  EXPECT_FALSE(check_more(*t));
  EXPECT_FALSE(t->state.session_over);
}

TEST(CheckMore, ColourBeforeThePromptComesBack) {
  Paged t("\r");
  t->state.graphics_mode = true;
  disp(*t, "$GREEN$listing");
  t->console.line_count = 24;
  t.take_local();
  EXPECT_FALSE(check_more(*t));
  std::string shown = t.take_local();
  // The colour sequence is 9 bytes long, ESC included. It must be the very last output, so that
  // the listing goes on in green after the prompt is erased.
  EXPECT_EQ(shown.substr(shown.size() - 9), "\x1b[0;1;32m");
  EXPECT_EQ(t->console.current_colour.str(), "\x1b[0;1;32m");
}

TEST(CheckMore, CursorRowBringsTheCountInLine) {
  Paged t;
  // Moves the cursor without any line end, so line_count knows nothing of it. check_more then
  // takes the row, 10, in place of 3, and that is still within the page.
  emit_text(*t, "\x1b[10;1H");
  EXPECT_TRUE(t->console.cursor_moved);
  t->console.line_count = 3;
  EXPECT_FALSE(check_more(*t));
  EXPECT_EQ(t->console.line_count, 10);
}

TEST(Prompts, WaitForEnterPausesEvenWhenPausesAreSuppressed) {
  Paged t("x y\r");
  t->state.suppress_pauses = true;
  t->state.pending_input = "stacked";
  wait_for_enter(*t);
  EXPECT_NE(t.take_local().find("Press (Enter) to continue:"), std::string::npos);
  // The whole line up to Enter is consumed, not just one key.
  EXPECT_EQ(t.screen.keys_left(), 0u);
  EXPECT_FALSE(t->state.session_over);
  EXPECT_EQ(t->console.line_count, 1);
}

TEST(Prompts, AnswerLineIsBlankedForPlainAndGraphicsCallers) {
  Paged plain("abc\r");
  disp(plain.operator*(), "Q? ");
  // Drops the prompt from the output but not from current_line, which the blanking still measures.
  plain.take_local();
  read_command_line(*plain, true);
  // The line held "Q? abc" (6), the answer 3: nine blanks between two CRs.
  EXPECT_EQ(plain.take_local(), "abc\r" + std::string(9, ' ') + "\r");
  EXPECT_EQ(plain->state.pending_input.str(), "ABC");

  Paged graphics("abc\r");
  graphics->state.graphics_mode = true;
  graphics.take_local();
  read_command_line(*graphics, true);
  std::string shown = graphics.take_local();
  // A graphics caller gets one erase sequence in place of blanks, followed by the colour reset.
  EXPECT_NE(shown.find("\r\x1b[K\x1b[0m"), std::string::npos) << shown;
}

TEST(Prompts, TrailingNonStopAndItsSeparators) {
  struct Case {
    const char* keys;
    const char* pending;
    bool non_stop;
  };
  const Case cases[] = {
      {"y ns\r", "Y", true},         {"y;ns\r", "Y", true},       {"ns\r", "NS", false},
      {"a ns b\r", "A NS B", false}, {"a nsx\r", "A NSX", false},
  };
  for (const Case& c : cases) {
    Paged t(c.keys);
    // An ordinary count, so the non-stop value can come from the suffix alone.
    t->console.line_count = 4;
    read_command_line(*t, false);
    EXPECT_EQ(t->state.pending_input.str(), c.pending) << c.keys;
    EXPECT_EQ(t->console.line_count == kNonStopLineCount, c.non_stop) << c.keys;
  }
}

TEST(Words, NextWordAndPuttingItBack) {
  struct Case {
    const char* text;
    const char* word;
    const char* rest;
  };
  const Case cases[] = {
      {"  abc def  ", "abc", "def"}, {"a;b,c", "a", "b,c"}, {"a,,b", "a", ",b"}, {"", "", ""},
      {"single", "single", ""},      {"\t x\ty", "x", "y"},
  };
  for (const Case& c : cases) {
    support::Str255 text(c.text);
    EXPECT_EQ(next_word(text).str(), c.word) << c.text;
    EXPECT_EQ(text.str(), c.rest) << c.text;
  }
  support::Str255 long_word(std::string(200, 'w') + " tail");
  // The word is cut to 128, but all 200 letters leave the text, so "tail" is the next word.
  EXPECT_EQ(next_word(long_word).size(), 128u);
  EXPECT_EQ(long_word.str(), "tail");

  TestSession t;
  t->state.pending_input = "N P";
  // A count in the stopped range, as after a No. Taking a word ends that state, so the next
  // listing starts at 1.
  t->console.line_count = 1500;
  take_command_word(*t);
  EXPECT_EQ(t->console.command_word.str(), "N");
  EXPECT_EQ(t->console.line_count, 1);
  unget_command_word(*t);
  EXPECT_EQ(t->state.pending_input.str(), "N P");
  t->state.pending_input.clear();
  // With nothing pending, the word must return without a trailing blank. Its digits alone make the
  // value, so "42X" gives 42.
  t->console.command_word = "42X";
  unget_command_word(*t);
  EXPECT_EQ(t->state.pending_input.str(), "42X");
  take_command_word(*t);
  EXPECT_EQ(t->console.command_value, 42);
}

}  // namespace
}  // namespace console
