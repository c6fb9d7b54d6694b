/*
 * Runs show_text_file and display_file inside test sessions and checks what reaches the local
 * screen and, in places, what is left in the console's line count. The state that steers a
 * display, such as security level, graphics mode, page length or free memory, is set before the
 * call. take_local hands over the collected screen text and empties it, so anything left from
 * earlier steps must be taken off before the call under test. The cases follow a file through
 * variant search, the device check, block reads, line processing and paging.
 */
#include "console/display_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>

#include "console/macros.h"
#include "console/output.h"
#include "console/test_session.h"

namespace console {
namespace {

using rig::TestSession;

// Shows a file written into the current directory and gives what the local screen received.
std::string show(TestSession& t, std::string_view name, std::string_view bytes, int mode = 1) {
  t.host.write_file(name, bytes);
  t.take_local();
  show_text_file(*t, name, mode);
  return t.take_local();
}

TEST(DisplayFile, LinesWithMacrosAndLineEnds) {
  TestSession t;
  t->state.first_name = "JOHN";
  // The last line has no line end in the file and gets none on the screen: the end of the file
  // reaches process_line without a newline. Three lines therefore count as two.
  EXPECT_EQ(show(t, "HELLO.TXT", "Hi $FIRST$\r\nsecond\r\nlast"), "Hi JOHN\r\nsecond\r\nlast");
  EXPECT_EQ(t->console.line_count, 2);
}

TEST(DisplayFile, APipeOrDeviceShowsNothingAsAMissingFileDoes) {
  TestSession t;
  // Nothing ever writes to the pipe: reading it would wait for good.
  ASSERT_EQ(::mkfifo(t.host.path("PIPE.TXT").c_str(), 0644), 0);
  // The pipe exists, so the variant search finds it; show_text_file must return at names_device,
  // before handle_open.
  for (const std::string_view name : {"PIPE.TXT", "/dev/null", "/dev/zero"}) {
    t.take_local();
    show_text_file(*t, name, kDisplaySemicolon);
    EXPECT_EQ(t.take_local(), "") << name;
  }
}

TEST(DisplayFile, NoMacsSwitchesSubstitutionOffAndOn) {
  TestSession t;
  t->state.first_name = "JOHN";
  // A switch line shows no text, but end_of_line still sends its newline, hence the two empty
  // rows. The second $NOMACS$ is recognised because the comparison is made whether or not
  // substitution is on.
  EXPECT_EQ(show(t, "N.TXT", "$NOMACS$\n$FIRST$\n$NOMACS$\n$FIRST$\n"),
            "\r\n$FIRST$\r\n\r\nJOHN\r\n");
}

TEST(DisplayFile, NothingAfterACtrlZ) {
  TestSession t;
  EXPECT_EQ(show(t, "Z.TXT", "one\r\ntw\x1ao\r\nthree\r\n"), "one\r\ntw");
}

TEST(DisplayFile, OverLongLineGoesInPiecesOnOneScreenLine) {
  TestSession t;
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('a' + i % 26);
  t.host.write_file("LONG.TXT", line + "\r\nnext\r\n");
  t.take_local();
  display_file(*t, "LONG.TXT");
  // At the 251st character the line passes the 250 mark and is shown without a newline; the other
  // 49 follow at the line end. The screen thus gets 300 unbroken characters, and the count rises
  // by one for them.
  EXPECT_EQ(t.take_local(), line + "\r\nnext\r\n");
  EXPECT_EQ(t->console.line_count, 2);
}

TEST(DisplayFile, AttrCodesConvertWhileReading) {
  TestSession t;
  t->state.graphics_mode = true;
  // The leading reset comes from show_text_file itself. In 1E, background 1 becomes 44 and
  // foreground E becomes 1;33.
  EXPECT_EQ(show(t, "C.TXT", "a@X1Eb\n"), "\x1b[0ma\x1b[0;1;33;44mb\r\n");
  TestSession plain;
  // take cuts the four characters off the line before adding the colour sequence, so without
  // graphics the code vanishes, even ZZ, which is no hex number.
  EXPECT_EQ(show(plain, "C.TXT", "a@X1Eb@XZZc\n"), "abc\r\n");
}

TEST(DisplayFile, SecurityGraphicsAndPlainVariants) {
  TestSession t;
  t->state.security_level = 20;
  t.host.write_file("PROMORE", "plain\n");
  EXPECT_EQ(show(t, "020MORE", "security\n").substr(0, 8), "security");
  t.take_local();
  show_text_file(*t, "PROMORE", 1);
  // Level 20 becomes "020" and replaces the first three characters: PROMORE gives 020MORE, which
  // is tried before the plain name. The third character, 'O', is above '9', which allows the
  // replacement.
  EXPECT_EQ(t.take_local(), "security\r\n");

  TestSession other;
  other->state.security_level = 100;
  other.host.write_file("PROMORE", "plain\n");
  other.host.write_file("020MORE", "security\n");
  other.take_local();
  show_text_file(*other, "PROMORE", 1);
  // Level 100 looks for 100MORE, finds none and falls back to the plain name; another level's file
  // is not used.
  EXPECT_EQ(other.take_local(), "plain\r\n");

  // A third character of the upper half of the character set is above '9' as well.
  const std::string high_name = std::string("AB") + '\x80' + "DEF";
  TestSession high;
  high->state.security_level = 20;
  high.host.write_file(high_name, "plain\n");
  high.host.write_file("020DEF", "security\n");
  high.take_local();
  show_text_file(*high, high_name, 1);
  // Where char is signed, 0x80 is negative and would compare below '9'; the search compares it as
  // unsigned, so 020DEF is found.
  EXPECT_EQ(high.take_local(), "security\r\n");

  TestSession graphics;
  graphics->state.graphics_mode = true;
  graphics.host.write_file("NEWS", "plain\n");
  graphics.host.write_file("NEWSG", "graphics\n");
  graphics.take_local();
  display_file(*graphics, "NEWS");
  EXPECT_EQ(graphics.take_local(), "\x1b[0mgraphics\r\n");
}

TEST(DisplayFile, SemicolonModeBlanksTheFirstColumn) {
  TestSession t;
  // Only column 1 is blanked, so the second ';' of ";;" stays. This mode goes through displn
  // instead of process_line, and $FIRST$ is still replaced, here by an empty name.
  EXPECT_EQ(show(t, "LOGOFF", ";Bye $FIRST$\n;;\n", 2), " Bye \r\n ;\r\n");
}

TEST(DisplayFile, MissingFileAndStoppedOutputShowNothing) {
  TestSession t;
  t->console.line_count = 7;
  t.take_local();
  display_file(*t, "NOSUCH.TXT");
  EXPECT_EQ(t.take_local(), "");
  EXPECT_EQ(t->console.line_count, 7);
  display_file(*t, "");
  EXPECT_EQ(t.take_local(), "");
  // At this count check_more already reports a stop, so show_text_file returns before it looks for
  // the file.
  t->console.line_count = 1000;
  EXPECT_EQ(show(t, "THERE.TXT", "text\n"), "");
}

TEST(DisplayFile, NoAtTheMorePromptEndsTheList) {
  TestSession t;
  t->user.set_page_length(10);
  // The answer is typed ahead, because the More prompt would otherwise wait until the keyboard
  // time-out.
  t.screen.type("n\r");
  std::string file;
  for (int i = 1; i <= 30; ++i) file += "line " + std::to_string(i) + "\r\n";
  std::string shown = show(t, "LIST.TXT", file);
  // The check before line 12 finds eleven lines on a ten-line page.
  EXPECT_NE(shown.find("line 11\r\n"), std::string::npos);
  EXPECT_EQ(shown.find("line 12"), std::string::npos);
  EXPECT_NE(shown.find("More:"), std::string::npos);
  // The stopped line still gets its line end.
  EXPECT_EQ(t->console.line_count, 1001);
}

TEST(DisplayFile, ShortMemoryReadsInSmallBlocksOrShowsTheMessage) {
  TestSession t;
  // A quarter of what is free is the block size: 20 bytes here, so the file takes many reads.
  t->machine.dos.set_memory_budget(96);
  std::string file;
  for (int i = 0; i < 20; ++i) file += "row " + std::to_string(i) + "\r\n";
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "row " + std::to_string(i) + "\r\n";
  EXPECT_EQ(show(t, "SMALL.TXT", file), expected);

  TestSession none;
  // A quarter of nothing is below one byte, so the file is closed again and the message takes the
  // place of its text.
  none->machine.dos.set_memory_budget(0);
  std::string shown = show(none, "SMALL.TXT", file);
  EXPECT_NE(shown.find("Can't allocate DISPLAY_FILE buffer!"), std::string::npos);
  EXPECT_EQ(shown.find("row"), std::string::npos);
}

TEST(DisplayFile, LiteralTextInAHitListShowsAsWritten) {
  TestSession t;
  t->state.first_name = "JOHN";
  // Written plainly, $FIRST$ would become JOHN and @X1F would be taken out as a colour code.
  std::string line = "UD  " + literal_text("$FIRST$ @X1F").str() + "\r\n";
  EXPECT_EQ(show(t, "HITS.TXT", line), "UD  $FIRST$ @X1F\r\n");
}

TEST(DisplayFile, RandomBytesNeverBreakTheReader) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(99);
  for (int round = 0; round < 20; ++round) {
    TestSession t;
    t->state.graphics_mode = (round & 1) != 0;
    t->sys.set_display_on(false);
    // With pauses on, a More prompt could wait for a key that nobody types.
    t->state.suppress_pauses = true;
    std::string bytes;
    std::size_t size = 1 + rng() % 20000;
    for (std::size_t i = 0; i < size; ++i) {
      unsigned r = rng() % 16;
      // Plenty of the characters the reader treats specially.
      bytes += r == 0   ? '@'
               : r == 1 ? 'X'
               : r == 2 ? '\n'
               : r == 3 ? '$'
                        : static_cast<char>(rng());
    }
    t.host.write_file("RANDOM.TXT", bytes);
    display_file(*t, "RANDOM.TXT");
    // 255 is the capacity of the line text, which pieces of long lines and colour sequences must
    // not exceed.
    EXPECT_LE(t->console.current_line.size(), 255u);
  }
}

}  // namespace
}  // namespace console
