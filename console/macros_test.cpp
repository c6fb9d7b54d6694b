/*
 * Sets fields of a TestSession, expands texts against it and compares the exact bytes that come
 * back. Actions run during the expansion itself, so their effects are checked apart from the text,
 * through the local screen output and line_count. The session lives through a whole test, so a
 * field or line_count changed by one expansion is still in force for the next. Some expected
 * results rest on the order of the token table and on its limit of 20 passes, and change if either
 * does.
 */
#include "console/macros.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/output.h"
#include "console/test_session.h"
#include "support/heap_text.h"

namespace console {
namespace {

using rig::TestSession;

// Expansion works in place on a Str255, so the text is copied first and the result can be no
// longer than 255 bytes.
std::string expand(TestSession& t, std::string_view text) {
  support::Str255 work(text);
  expand_macros(*t, work);
  return work.str();
}

TEST(Macros, ColourTokenAndFirstNameForGraphicsAndPlainCallers) {
  TestSession t;
  t->state.first_name = "JOHN";
  t->state.graphics_mode = true;
  EXPECT_EQ(expand(t, "$GREEN$Thanks for calling, $FIRST$!"),
            "\x1b[0;1;32mThanks for calling, JOHN!");
  // Without graphics the colour token's value is empty rather than absent, so the token is removed
  // instead of staying in the text.
  t->state.graphics_mode = false;
  EXPECT_EQ(expand(t, "$GREEN$Thanks for calling, $FIRST$!"), "Thanks for calling, JOHN!");
}

TEST(Macros, TextsOfTheCallersRecordsAreNeverTakenForTokens) {
  TestSession t;
  t->state.graphics_mode = true;
  t->state.first_name = "@WAIT@";
  t->state.user_name = "$RED$JOHN\x1b[2J\x07@CLS@";
  t->user.set_city("@X1F\r\nCITY");
  t->user.set_home_phone("$NONSTOP$");
  // Both bytes are below 32, so literal_text makes them '.'. Let through, they would come out of
  // restore_literal_marks as '$' and '@'.
  t->user.set_data_phone(
      "\x0e"
      "1\x0f"
      "2");  // the literal marks' own bytes
  t->sys.set_connect_speed("$B$\x1bX");
  t->user.set_last_time_on("@MORE");
  t->console.line_count = 1;
  struct Case {
    std::string_view text;
    std::string_view expanded;
  };
  const Case cases[] = {
      {"Hi $FIRST$ and @FIRST@", "Hi @WAIT@ and @WAIT@"},
      {"$NAME$|@USER@", "$RED$JOHN.[2J.@CLS@|$RED$JOHN.[2J.@CLS@"},
      {"@CITY@ @HOMEPHONE@ @DATAPHONE@", "@X1F..CITY $NONSTOP$ .1.2"},
      {"$C$ @BPS@ @LASTTIMEON@", "$B$.X $B$.X @MORE"},
      // The texts around them still expand.
      {"$GREEN$$FIRST$$RED$", "\x1b[0;1;32m@WAIT@\x1b[0;1;31m"},
  };
  // All rows share one session, so an action started by any of them would still show in the checks
  // after the loop.
  for (const Case& c : cases) EXPECT_EQ(expand(t, c.text), c.expanded) << c.text;
  // No action ran: no Enter prompt, no screen cleared, no paging state changed.
  EXPECT_EQ(t.take_local(), "");
  EXPECT_EQ(t->console.line_count, 1);
}

// One application of a token replaces ten occurrences. Finding "$RED$" also restarts the table,
// and the second pass replaces the eleventh.
TEST(Macros, ElevenOccurrencesNeedASecondPass) {
  TestSession t;
  t->state.graphics_mode = true;
  std::string text;
  for (int i = 0; i < 11; ++i) text += "$RED$x";
  std::string expected;
  for (int i = 0; i < 11; ++i) expected += "\x1b[0;1;31mx";
  EXPECT_EQ(expand(t, text), expected);
}

TEST(Macros, ParameterTextsAreNeverSearchedForTokens) {
  TestSession t;
  t->state.graphics_mode = true;
  t->console.macro_params.macro_text3 = "$RED$";
  EXPECT_EQ(expand(t, "Invalid file ($3$) deleted!"), "Invalid file ($RED$) deleted!");
  // Not even for another parameter's token.
  t->console.macro_params.macro_text2 = "<$3$>";
  t->console.macro_params.macro_text3 = "three";
  // The scan copies "<$3$>" to the output and moves on in the source text, so only the "$3$"
  // written there becomes "three".
  EXPECT_EQ(expand(t, "$2$ $3$"), "<$3$> three");
  t->console.macro_params.macro_text2 = "$2$";
  EXPECT_EQ(expand(t, "$2$"), "$2$");
}

TEST(Macros, AttrCodes) {
  TestSession t;
  t->state.graphics_mode = true;
  EXPECT_EQ(expand(t, "@X0Ahit"), "\x1b[0;1;32mhit");
  // Only upper-case hex digits count. Lowering the X also stops later passes from finding the same
  // bad code again.
  EXPECT_EQ(expand(t, "a@X0a"), "a@x0a");
  // A bad code becomes "@x"; the later good one is found by the next pass.
  EXPECT_EQ(expand(t, "@XZZ @X70"), "@xZZ \x1b[0;30;47m");
  // Every occurrence of a code and then the next code after it.
  EXPECT_EQ(expand(t, "@X70a@X0Ab@X70"), "\x1b[0;30;47ma\x1b[0;1;32mb\x1b[0;30;47m");
  // A code needs four characters; with three, pos + 3 is not below the size, and the text is
  // handled as ill-formed.
  EXPECT_EQ(expand(t, "@X0"), "@x0");
  t->state.graphics_mode = false;
  EXPECT_EQ(expand(t, "@X0Ahit@X70"), "hit");
  EXPECT_EQ(expand(t, "@X0a"), "@x0a");
}

TEST(Macros, ValuesFromTheSession) {
  TestSession t;
  auto& p = t->console.macro_params;
  // The value is formatted as unsigned 16-bit; read as signed, the same bits would give -1.
  p.macro_word5 = 65535;
  p.macro_long7 = -1234567;
  t->user.set_last_date_on("920312");
  t->user.set_city("SPRINGFIELD, IL        ");
  t->sys.set_kbytes_allowed(32767);
  EXPECT_EQ(expand(t, "$5W$"), "65,535");
  EXPECT_EQ(expand(t, "$7L$"), "-1,234,567");
  // From "920312" the pieces are taken as "03", "12" and "92", in that order.
  EXPECT_EQ(expand(t, "@LASTDATEON@"), "03-12-92");
  EXPECT_EQ(expand(t, "[@CITY@]"), "[SPRINGFIELD, IL]");
  EXPECT_EQ(expand(t, "@BYTELIMIT@"), "Unlimited");
  t->sys.set_kbytes_allowed(1500);
  // The "k" is added before grouping: 1500 becomes "1500k", then "1,500k".
  EXPECT_EQ(expand(t, "@BYTELIMIT@"), "1,500k");
  EXPECT_EQ(expand(t, "$N$"), "0");  // a local session has no port
  EXPECT_EQ(expand(t, "@INCONF@|@NUMCALLS@|$YES$|$NO$|$MSGCOUNT$"), "|-1|YES|NO|0");
}

TEST(Macros, UnformedValuesStayAndUseUpPasses) {
  TestSession t;
  t->state.graphics_mode = true;
  // No sysop name was read: the token stays, and each pass that finds it uses one up, so the
  // colour token further down the table is applied only once (ten of eleven).
  std::string text = "$SYSOP$";
  // The count starts at 1, so 19 finds of "$SYSOP$" restart the table. The 20th goes on down to
  // "$RED$", which is applied without a restart and leaves the eleventh in place.
  for (int i = 0; i < 11; ++i) text += "$RED$";
  std::string out = expand(t, text);
  EXPECT_EQ(out.substr(0, 7), "$SYSOP$");
  EXPECT_EQ(out.substr(out.size() - 5), "$RED$");
  support::savestr(*t, t->config.sysop_name, "Jane Sysop   ");
  EXPECT_EQ(expand(t, "[$SYSOP$]"), "[Jane Sysop]");
}

TEST(Macros, ScreenTokensAndLineCountChanges) {
  TestSession t;
  t->console.line_count = 17;
  EXPECT_EQ(expand(t, "@CLS@top"), "\x1b[2J\ftop");
  EXPECT_EQ(t->console.line_count, 1);
  EXPECT_EQ(expand(t, "a$NONSTOP$b$CLREOL$"), "ab\x1b[K");
  EXPECT_EQ(t->console.line_count, kNonStopLineCount);
  t->user.set_page_length(23);
  EXPECT_EQ(expand(t, "x@MORE@y"), "xy");
  // With a page length of 23, "@MORE@" has to leave line_count one above it.
  EXPECT_EQ(t->console.line_count, 24);
}

TEST(Macros, IfMemberTakesItsDigitsAndTheCharacterAfterThem) {
  TestSession t;
  // The "0" and the "$" after it are cut out first, then "$IFMEMBER-" itself becomes "YES".
  EXPECT_EQ(expand(t, "[$IFMEMBER-0$]"), "[YES]");
  // Conference 5 does not exist: the token stays; the digits and the character are gone.
  EXPECT_EQ(expand(t, "[$IFMEMBER-5$]"), "[$IFMEMBER-]");
  EXPECT_EQ(expand(t, "[$IFMEMBER-]"), "[$IFMEMBER-]");
}

TEST(Macros, BeepSoundsBeforeTheTextIsShown) {
  TestSession t;
  // Drops whatever is already on the local screen, so that the last check sees the bell alone.
  t.take_local();
  EXPECT_EQ(expand(t, "ding@BEEP@dong"), "dingdong");
  EXPECT_EQ(t.take_local(), "\a");
}

TEST(Macros, WaitPromptsBeforeTheText) {
  TestSession t;
  // The Enter must be waiting beforehand, because the prompt runs inside disp and the test cannot
  // type during that call.
  t.screen.type("\r");
  t.take_local();
  // disp expands the whole text before sending any of it, so even "before" comes after the prompt.
  disp(*t, "before@WAIT@after");
  std::string local = t.take_local();
  std::size_t prompt = local.find("Press (Enter) to continue:");
  std::size_t text = local.find("beforeafter");
  ASSERT_NE(prompt, std::string::npos);
  ASSERT_NE(text, std::string::npos);
  EXPECT_LT(prompt, text);
}

TEST(Macros, LiteralTextShowsOutsideTextAsWritten) {
  TestSession t;
  t->state.graphics_mode = true;
  t->state.first_name = "JOHN";
  std::string outside = "$FIRST$ @X1F $NONSTOP$ @WAIT@ \x1b[2J\a";
  support::Str255 text("$GREEN$");
  text += literal_text(outside).view();
  text += "$WHITE$";
  expand_macros(*t, text);
  EXPECT_EQ(text.str(), "\x1b[0;1;32m$FIRST$ @X1F $NONSTOP$ @WAIT@ .[2J.\x1b[0;1;37m");
  EXPECT_EQ(t->console.line_count, 0);
  // Without any token around it the marks still go.
  support::Str255 plain = literal_text("a$b@c");
  // With '$' and '@' both held as marks, expand_macros finds no token character and returns early,
  // having only restored the marks.
  expand_macros(*t, plain);
  EXPECT_EQ(plain.str(), "a$b@c");
}

TEST(Macros, TextsMadeOnlyOfTokensStayBounded) {
  TestSession t;
  t->state.graphics_mode = true;
  const std::vector<std::string> pieces{
      "$2$",    "$3$",         "$5W$",  "$8S$",     "$C$",       "$@$",    "$SYSOP$",
      "$NODE$", "@BOARDNAME@", "@X",    "@X0",      "@X00",      "@XFF",   "@X1F",
      "$RED$",  "$DEFAULT$",   "@CLS@", "$CLREOL$", "$NONSTOP$", "@MORE@", "$IFMEMBER-",
      "0",      "$",           "@",     "@BEEP@",   "@BPS@",     "@USER@"};
  // Parameter texts that name themselves and each other would grow without end if they were
  // searched again.
  t->console.macro_params.macro_text2 = "$3$$2$@X0A";
  t->console.macro_params.macro_text3 = std::string(128, '$');
  // The fixed seed gives the same 300 texts on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    support::Str255 text;
    while (text.size() < 250) text += pieces[rng() % pieces.size()];
    expand_macros(*t, text);
    EXPECT_LE(text.size(), 255u);
  }
}

}  // namespace
}  // namespace console
