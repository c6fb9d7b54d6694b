// Whole sessions of the door on a sample board: what the caller saw, what the door left for the
// board (PCBSTUFF.KBD, the temporary files) and the exit code.
#include <gtest/gtest.h>

#include <string>

#include "door_process.h"

namespace e2e {
namespace {

// Each test makes its own Board, starts a Door on it and plays the caller: it waits for text,
// sends keys, waits for the exit and then looks at the files left on the board. Keys are sent only
// after the prompt they answer, except where a test is about input that comes early. The waits are
// mostly ASSERTs, because after a missed prompt the later keys would answer the wrong question.
// The expect calls move forward through the output, while plain() and raw() are searched for what
// was shown earlier or must not have been shown.
constexpr std::string_view kPrompt = "Your Command";

// The command prompt, read to its end.
bool at_prompt(Door& door) {
  // The prompt is matched in two pieces because a name stands between them, as in "Your Command
  // SYSOP ? ".
  if (!door.expect(kPrompt) || !door.expect("? ")) return false;
  door.settle();
  return true;
}
constexpr std::string_view kStuffFile = "PCBSTUFF.KBD";

// Goes through a listing: answers each More prompt with Enter until the Enter pause comes.
bool page_through(Door& door) {
  // The bound makes a listing that never reaches its end fail the test instead of looping for
  // good.
  for (int pages = 0; pages < 100; ++pages) {
    // The result is the position in this list, negative when neither text came: 0 is a More
    // prompt, 1 the final pause. The test for 1 below depends on this order.
    const int seen = door.expect_any({"More:", "Press (Enter) to continue:"});
    if (seen < 0) return false;
    // Sent before the test for the last page, so on true the final pause is already answered and
    // the caller can go straight to at_prompt.
    door.send("\r");
    if (seen == 1) return true;
  }
  return false;
}

// Sets PCBDOOR in the door's environment and leaves the other options at their defaults. The door
// profiles the file named there before it shows the main menu.
DoorOptions with_pcbdoor(std::string_view value) {
  DoorOptions o;
  o.env.emplace_back("PCBDOOR", value);
  return o;
}

DoorOptions local_session() {
  DoorOptions o;
  o.local = true;
  return o;
}

// Holds only at the main menu or after the exit: the hit list is still there while a profile menu
// runs.
void expect_no_temporary_files(const Board& board) {
  EXPECT_FALSE(board.exists("$$TEMP$$.010"));
  EXPECT_FALSE(board.exists("$$TEMP$$.020"));
}

TEST(DoorSession, FileProfileWithStatisticsActivityAndFlag) {
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board);
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  EXPECT_NE(door.plain().find("[P]rofile, [Y]our Stats, [Z]ippy scan, [E]xit."), std::string::npos);
  EXPECT_NE(door.plain().find("The datafile contains approximately    380 records."),
            std::string::npos);
  door.send("P");
  ASSERT_TRUE(door.expect("Enter the file name to profile or [Enter] to quit ("));
  // Typed in lower case and without an extension; the door searches for DSZ0131.ZIP.
  door.send("dsz0131\r");
  ASSERT_TRUE(door.expect("Searching for DSZ0131.ZIP"));
  ASSERT_TRUE(door.expect("Number of hits: 19"));
  ASSERT_TRUE(door.expect("[D]isplay File Profile."));
  ASSERT_TRUE(at_prompt(door));
  EXPECT_TRUE(board.exists("$$TEMP$$.010"));  // the hit list, while the menu runs
  EXPECT_EQ(board.read("$$TEMP$$.020").size(), 144u);

  door.send("d");
  ASSERT_TRUE(door.expect("Transfer profile statistics for DSZ0131.ZIP"));
  ASSERT_TRUE(door.expect("Uploaded By                : SYSOP"));
  ASSERT_TRUE(door.expect("Date of Upload             : 01-04-1991"));
  ASSERT_TRUE(door.expect("Number of times Downloaded : 17"));
  ASSERT_TRUE(door.expect("Last Download Date         : 01-22-1991"));
  ASSERT_TRUE(door.expect("Press (Enter) to continue:"));
  door.send("\r");
  ASSERT_TRUE(at_prompt(door));

  door.send("S");
  ASSERT_TRUE(door.expect("Transfer profile activity for DSZ0131.ZIP"));
  ASSERT_TRUE(door.expect("FUN User Name                     Date   Time  File Name     CPS"));
  ASSERT_TRUE(door.expect("GU  JOHN SMITH                01-03-1991 20:09 DSZ0131.ZIP   2400"));
  ASSERT_TRUE(page_through(door));
  ASSERT_TRUE(at_prompt(door));

  door.send("Q");
  ASSERT_TRUE(door.expect("Flag DSZ0131.ZIP for download JOHN? [Y/N]: "));
  door.send("Y\r");
  ASSERT_TRUE(door.expect("File DSZ0131.ZIP flagged for download"));
  ASSERT_TRUE(at_prompt(door));
  // Read while the door still runs: the flag is in the file as soon as it is confirmed, not only
  // at the exit.
  EXPECT_EQ(board.read(kStuffFile), "FL DSZ0131.ZIP;");
  expect_no_temporary_files(board);  // gone at the return to the menu

  // A second file in the same session must join the first command: "FL DSZ0131.ZIP;" becomes "FL
  // DSZ0131.ZIP;SCAN89.ZIP;", with no second FL.
  door.send("P");
  ASSERT_TRUE(door.expect("to quit ("));
  door.send("scan89\r");
  ASSERT_TRUE(door.expect("Number of hits: "));
  ASSERT_TRUE(at_prompt(door));
  door.send("Q");
  ASSERT_TRUE(door.expect("[Y/N]: "));
  door.send("y\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  const std::string flags = board.read(kStuffFile);
  EXPECT_EQ(flags, "FL DSZ0131.ZIP;SCAN89.ZIP;");
  EXPECT_EQ(flags.find_first_of("\r\n"), std::string::npos);
  expect_no_temporary_files(board);
}

TEST(DoorSession, FileMissingFromTheIndexIsNotScanned) {
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board);
  ASSERT_TRUE(at_prompt(door));
  door.send("P");
  ASSERT_TRUE(door.expect("to quit ("));
  door.send("nosuch\r");
  ASSERT_TRUE(door.expect("File does not exist"));
  ASSERT_TRUE(at_prompt(door));
  // The name is refused before any search starts, and nothing else in this session searches, so
  // the text must be absent from the whole output.
  EXPECT_EQ(door.plain().find("Searching for"), std::string::npos);
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0);
}

TEST(DoorSession, YourStatsAndActivity) {
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board);
  ASSERT_TRUE(at_prompt(door));
  // No name is asked for: the search starts at once with the caller's own.
  door.send("Y");
  ASSERT_TRUE(door.expect("Searching for JOHN SMITH"));
  ASSERT_TRUE(door.expect("Number of hits: "));
  ASSERT_TRUE(door.expect("[D]isplay User Profile."));
  ASSERT_TRUE(at_prompt(door));
  door.send("D");
  ASSERT_TRUE(door.expect("Transfer profile statistics for JOHN SMITH"));
  // The padding is part of the match: these four figures end in the same column, 11 characters
  // after the colon.
  ASSERT_TRUE(door.expect("Number of Uploads        :          9"));
  ASSERT_TRUE(door.expect("Upload Bytes Total       :    1572864"));
  ASSERT_TRUE(door.expect("Number of Downloads      :        211"));
  ASSERT_TRUE(door.expect("Download Bytes           :   31457280"));
  ASSERT_TRUE(door.expect("Press (Enter) to continue:"));
  door.send("\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("S");
  ASSERT_TRUE(door.expect("Transfer profile activity for JOHN SMITH"));
  ASSERT_TRUE(page_through(door));
  ASSERT_TRUE(at_prompt(door));
  door.send("Q");
  ASSERT_TRUE(at_prompt(door));  // back at the main menu, no download offer
  EXPECT_EQ(door.plain().find("for download"), std::string::npos);
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(board.read(kStuffFile), "");
  expect_no_temporary_files(board);
}

TEST(DoorSession, ZippyHighlightsAndPages) {
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board);
  ASSERT_TRUE(at_prompt(door));
  door.send("Z");
  ASSERT_TRUE(door.expect("Enter any text to scan for or [Enter] to quit ("));
  door.send("smith\r");
  ASSERT_TRUE(door.expect("Searching for SMITH"));
  ASSERT_TRUE(door.expect("Number of Hits: "));
  ASSERT_TRUE(door.expect("Display more records JOHN? (enter)=yes? "));
  // A page of 23 lines holds 18 results, each with its match highlighted.
  const std::string first_page = door.plain();
  // Counting from the heading leaves out names shown earlier in the session. The copy was taken
  // before Enter is sent, so the second page cannot add to the 18.
  const std::size_t head = first_page.find("Number of Hits: ");
  EXPECT_EQ(count_of(first_page.substr(head), "JOHN SMITH"), 18);
  // Only the typed part of the name lies inside the colour change, and another sequence must
  // follow it directly. The raw output is needed here because the plain text has no sequences.
  EXPECT_GE(count_of(door.raw(), "JOHN \x1b[0;30;47mSMITH\x1b["), 18);
  door.send("\r");
  ASSERT_TRUE(door.expect("Number of Hits: "));  // the second page
  ASSERT_TRUE(door.expect("Display more records"));
  door.send("n\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("P");  // the file prompt is the configured one again
  ASSERT_TRUE(door.expect("Enter the file name to profile or [Enter] to quit ("));
  door.send("\r");  // an empty answer ends the door
  EXPECT_EQ(door.wait_exit(), 0);
  expect_no_temporary_files(board);
}

TEST(DoorSession, EmptyAnswersEndTheDoor) {
  // A fresh board for each command, so that nothing left by the first run can affect the second.
  for (std::string_view command : {"P", "Z"}) {
    Board board;
    ASSERT_TRUE(board.ok());
    Door door(board);
    ASSERT_TRUE(at_prompt(door));
    door.send(command);
    ASSERT_TRUE(door.expect("to quit ("));
    door.send("\r");
    EXPECT_EQ(door.wait_exit(), 0) << command;
    EXPECT_EQ(board.read(kStuffFile), "") << command;
  }
}

TEST(DoorSession, ExitHandsTheNodeBack) {
  Board board;
  ASSERT_TRUE(board.ok());
  const std::string sys_before = board.read("PCBOARD.SYS");
  Door door(board);
  ASSERT_TRUE(at_prompt(door));
  door.send("e");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  // The file must be made even when nothing was flagged, so its presence is checked apart from its
  // contents.
  EXPECT_TRUE(board.exists(kStuffFile));
  EXPECT_EQ(board.read(kStuffFile), "");
  // Only the size is compared, since the door writes this file back at its exit and its contents
  // may differ.
  EXPECT_EQ(board.read("PCBOARD.SYS").size(), sys_before.size());
  expect_no_temporary_files(board);
}

TEST(DoorSession, PcbdoorProfilesItsFileBeforeTheMenu) {
  Board board;
  ASSERT_TRUE(board.ok());
  // The extension given does not count: dsz0131.arj is searched for as DSZ0131.ZIP.
  Door door(board, with_pcbdoor("dsz0131.arj"));
  ASSERT_TRUE(door.expect("Searching for DSZ0131.ZIP"));
  ASSERT_TRUE(door.expect("Number of hits: 19"));
  ASSERT_TRUE(at_prompt(door));
  EXPECT_EQ(door.plain().find("[P]rofile"), std::string::npos);  // not yet the menu
  door.send("Q");
  ASSERT_TRUE(door.expect("Flag DSZ0131.ZIP for download"));
  door.send("N\r");
  // Leaving the profile leads on to the main menu; the door does not end here.
  ASSERT_TRUE(door.expect("[P]rofile, [Y]our Stats"));
  ASSERT_TRUE(at_prompt(door));
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(board.read(kStuffFile), "");
}

TEST(DoorSession, PcbdoorFileMissingFromTheIndexEndsTheDoor) {
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board, with_pcbdoor("nosuch.zip"));
  ASSERT_TRUE(door.expect("File does not exist"));
  // No key is sent: with no file to profile the door ends by itself, and with the normal code.
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(door.plain().find("[P]rofile"), std::string::npos);
}

TEST(DoorSession, NameThatIsMoreThanOneFileIsNeverFlagged) {
  Board board({"--no-index"});
  ASSERT_TRUE(board.ok());
  // The semicolon separates names in the flag command, so "FL A;G.ZIP;" would stand for two files,
  // A and G.ZIP. The log line is needed to get a hit and so reach the flag question.
  board.append("DOWNLOAD.TXT", "ZD ,JOHN SMITH,01-05-1991,10:00,A;G.ZIP,Z,0,2400\r\n");
  Door door(board, with_pcbdoor("a;g.zip"));
  ASSERT_TRUE(door.expect("Number of hits: 1"));
  ASSERT_TRUE(at_prompt(door));
  door.send("Q");
  ASSERT_TRUE(door.expect("[Y/N]: "));
  // The refusal comes only after a yes, so the question has to be answered with Y to reach it.
  door.send("Y\r");
  ASSERT_TRUE(door.expect("is not a file name."));
  ASSERT_TRUE(at_prompt(door));
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(board.read(kStuffFile), "");
}

TEST(DoorSession, LogTextReachesTheCallerAsText) {
  Board board({"--no-index"});
  ASSERT_TRUE(board.ok());
  // The user name carries @ codes, a $ word and an ANSI clear-screen sequence. The @CLS@ right
  // behind that sequence lets the last check tell it from the door's own screen clears.
  board.append("DOWNLOAD.TXT", "ZU ,@X1F$RED$\x1b[2J@CLS@,01-05-1991,10:00,EVIL.ZIP,Z,0,2400\r\n");
  Door door(board);
  ASSERT_TRUE(at_prompt(door));
  door.send("P");
  ASSERT_TRUE(door.expect("to quit ("));
  door.send("evil\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("D");
  // Only the escape byte changes, into a single dot: "\x1b[2J" is shown as ".[2J" and the codes
  // around it appear as written.
  ASSERT_TRUE(door.expect("Uploaded By                : @X1F$RED$.[2J@CLS@"));
  ASSERT_TRUE(door.expect("Press (Enter) to continue:"));
  door.send("\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("S");
  ASSERT_TRUE(door.expect("ZU  @X1F$RED$.[2J@CLS@"));
  ASSERT_TRUE(door.expect("Press (Enter) to continue:"));
  door.send("\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("Q");
  ASSERT_TRUE(door.expect("[Y/N]: "));
  door.send("N\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("Z");
  ASSERT_TRUE(door.expect("to quit ("));
  // The same kind of text now comes from the caller's keys; the door must take it and return to
  // the prompt.
  door.send("$RED$\r");
  ASSERT_TRUE(at_prompt(door));
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0);
  // The only clear-screen sequences are the door's own (one per screen it cleared).
  EXPECT_EQ(door.raw().find("\x1b[2J@CLS@"), std::string::npos);
}

TEST(DoorSession, LocalSessionOnTheStreamConsole) {
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board, local_session());
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  EXPECT_NE(door.plain().find("(0 Used, 120 Left)"), std::string::npos);
  door.send("P");
  ASSERT_TRUE(door.expect("to quit ("));
  door.send("dsz0131\r");
  ASSERT_TRUE(door.expect("Number of hits: 19"));
  ASSERT_TRUE(at_prompt(door));
  door.send("Q");
  // The local user is addressed as SYSOP, yet the flag is written just as for a remote caller.
  ASSERT_TRUE(door.expect("Flag DSZ0131.ZIP for download SYSOP? [Y/N]: "));
  door.send("Y\r");
  ASSERT_TRUE(door.expect("flagged for download"));
  ASSERT_TRUE(at_prompt(door));
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  EXPECT_EQ(board.read(kStuffFile), "FL DSZ0131.ZIP;");
}

TEST(DoorSession, PipedLocalKeysAreTakenBeforeTheEndOfInput) {
  struct Case {
    std::string_view keys;
    std::string_view taken;      // what shows that the door took the keys
    std::string_view not_shown;  // what the end of input alone would have brought
  };
  // Had the end come before the Enter, the file prompt would have been answered "gone".
  constexpr std::string_view kAnsweredAsGone = "to quit ()";
  // The cases cover a menu key alone, Enter as CR and as LF, and keys that run on through the file
  // prompt into a search.
  const Case cases[] = {
      {"E", "Your Command SYSOP ? E", ""},
      {"P\r", "Enter the file name to profile or [Enter] to quit (", kAnsweredAsGone},
      {"p\n", "Enter the file name to profile or [Enter] to quit (", kAnsweredAsGone},
      {"Pdsz0131\r", "Searching for DSZ0131.ZIP", ""},
  };
  for (const Case& c : cases) {
    Board board;
    ASSERT_TRUE(board.ok());
    Door door(board, local_session());
    // All of it is there, and then the end, before the door has shown anything: a pipe.
    door.send(c.keys);
    door.hang_up();
    EXPECT_TRUE(door.expect(c.taken)) << c.keys << door.errors();
    EXPECT_EQ(door.wait_exit(), 0) << c.keys;
    // An empty string is found at position 0 of any text, so cases without a forbidden text must
    // skip this check. For the others it matters: "to quit ()" begins with the expected "to quit
    // (", so the check above passes either way.
    if (!c.not_shown.empty()) {
      EXPECT_EQ(door.plain().find(c.not_shown), std::string::npos) << c.keys;
    }
  }
}

TEST(DoorSession, CallerWhoHangsUpEndsTheSession) {
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board);
  ASSERT_TRUE(at_prompt(door));
  door.hang_up();
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  const std::string sys = board.read("PCBOARD.SYS");
  // Guards the next line, which reads offsets 9 to 127 (9 + 119 = 128).
  ASSERT_GE(sys.size(), 128u);
  EXPECT_EQ(sys.substr(9, 119), std::string(119, ' '));  // the caller counts as gone
}

TEST(DoorSession, BadCommandLineEndsWithTheFatalCode) {
  Board board;
  ASSERT_TRUE(board.ok());
  DoorOptions o = local_session();
  // With the default arguments off and none added, the door starts without a configuration file or
  // system directory.
  o.default_args = false;
  Door door(board, o);
  EXPECT_TRUE(door.expect("Usage:"));
  door.hang_up();  // no sysop to read the error: the fatal pause ends at once
  EXPECT_EQ(door.wait_exit(), 99);
}

// A person at a shell asks the program what it is; no board is needed and nothing is written.
TEST(DoorSession, HelpAndVersionAnswerOnStandardOutput) {
  // Door takes a Board even though the arguments name none. One board serves all the runs, so the
  // check after the loop covers each of them.
  Board board;
  ASSERT_TRUE(board.ok());
  struct Case {
    std::string arg;
    std::string first_line;
  };
  const Case cases[] = {
      {"--help", "Usage: tallyscope CONFIG_FILE SYSTEM_DIR [MODE|LOCAL]"},
      {"-h", "Usage: tallyscope CONFIG_FILE SYSTEM_DIR [MODE|LOCAL]"},
      {"--version", "tallyscope 1.7"},
  };
  for (const Case& c : cases) {
    DoorOptions o = local_session();
    o.default_args = false;
    o.args = {c.arg};
    Door door(board, o);
    // Nothing is sent and the line is not hung up: the program must answer and end without waiting
    // for a key.
    EXPECT_EQ(door.wait_exit(), 0) << c.arg;
    // Compared from the very first raw byte, so no screen clear or colour sequence may come before
    // the text.
    EXPECT_EQ(door.raw().substr(0, c.first_line.size()), c.first_line) << c.arg;
    EXPECT_EQ(door.errors(), "") << c.arg;
  }
  EXPECT_FALSE(board.exists("$DOOR.ERR"));
}

TEST(DoorSession, TooFewArgumentsShowTheUsageOnStandardErrorToo) {
  Board board;
  ASSERT_TRUE(board.ok());
  DoorOptions o = local_session();
  o.default_args = false;
  // One of the two required arguments; the system directory is left out.
  o.args = {"C:\\PCB\\TALLY.CNF"};
  Door door(board, o);
  // Ends the input before waiting, so the pause after the fatal error does not hold up the exit.
  door.hang_up();
  EXPECT_EQ(door.wait_exit(), 99);
  EXPECT_NE(door.errors().find("Usage: tallyscope CONFIG_FILE SYSTEM_DIR"), std::string::npos);
}

}  // namespace
}  // namespace e2e
