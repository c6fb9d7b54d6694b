/*
 * Plays whole sessions against a TestDoor and judges them by the text left on the screen, the
 * files on the test host and the way the loop ended. Most tests set up a log and configuration,
 * pass a string of keys to run_loop and then take the shown text; because the input ends after the
 * last key, a loop that goes on asking is stopped by the end of the session. The two HitMenus
 * tests skip the loop and call file_hits_menu directly, with keys already waiting on the caller's
 * line.
 */
#include "door/command_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "door/flags.h"
#include "door/hit_files.h"
#include "door/screens.h"
#include "door/test_door.h"
#include "session/program_end.h"
#include "support/coding.h"

namespace door {
namespace {

using rig::count_of;
using rig::TestDoor;

// Tells a normal return from a ProgramEnd, which works as long as no exit code is -1.
constexpr int kLoopReturned = -1;

// Types keys, then ends the keyboard (which ends the session), and runs the command loop:
// kLoopReturned when the loop returned (the door is to end), otherwise the exit code.
int run_loop(TestDoor& t, std::string_view keys) {
  t.screen.type(keys);
  t.screen.end_input();
  try {
    run_command_loop(*t.door);
    return kLoopReturned;
  } catch (const session::ProgramEnd& end) {
    return end.exit_code;
  }
}

// The expected counts below come from these records. FOO.ZIP has two, an upload by JOHN SMITH and
// a download by MARY JONES; JOHN SMITH also has two, that upload and his download of BAR.ZIP. The
// last field is shown as CPS.
constexpr std::string_view kLog =
    "HEAD LINE\r\n"
    "ZU ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400\r\n"
    "DD ,MARY JONES,02-01-1992,08:00,FOO.ZIP,Z,1,9600\r\n"
    "DD ,JOHN SMITH,02-02-1992,09:00,BAR.ZIP,Z,1,2400\r\n";

// The keys of a stream console's input: every key is there at once, output or not, and the
// input ends after the last of them.
class PipedKeys : public rig::Keys {
 public:
  bool read_key(std::uint16_t& key_word) override { return FakeConsole::read_key(key_word); }
};

// For each string of keys, checks whether the loop returned or the program ended, and that the
// last key had its effect on the screen before the end of input was noticed.
TEST(CommandLoop, PipedKeysAreTakenBeforeTheEndOfInput) {
  struct Case {
    std::string_view keys;
    bool loop_returns;       // else the door ended the program
    std::string_view shown;  // what the last key brought on the screen
  };
  // In the last case the waiting P stops the scan for MARY and becomes the next command. The Enter
  // behind it is then an empty answer at the file prompt, which is why that loop returns, while
  // after YD the unknown command D leads back to the menu and the session's end.
  const Case cases[] = {
      {"E", false, "Your Command  ? E\r"},
      {"P\r", true, " or [Enter] to quit ("},
      {"Pfoo\r", false, "Searching for FOO."},
      {"Y", false, "Searching for JOHN SMITH"},
      // A key waiting stops the scan at once; it is then the next prompt's answer.
      {"YD", false, "Your Command  ? D\r"},
      {"Zmary\rP\r", true,
       "[E]xit.\r\nThe datafile contains approximately      0 records.\r\n"
       "(0 Used, 60 Left) - Your Command  ? P\r\n or [Enter] to quit ("},
  };
  for (const Case& c : cases) {
    PipedKeys keys;
    TestDoor t(&keys);
    t.log(kLog);
    EXPECT_EQ(run_loop(t, c.keys) == kLoopReturned, c.loop_returns) << c.keys;
    const std::string shown = t.take_local();
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.keys << shown;
    EXPECT_EQ(keys.keys_left(), 0u) << c.keys;
    // A key moved out of the console but still waiting here has not been used, so both places must
    // be empty.
    EXPECT_TRUE(t->console.local_typeahead.empty()) << c.keys;
  }
}

TEST(CommandLoop, EmptyAnswersEndTheDoor) {
  for (std::string_view keys : {"P\r", "Z\r"}) {
    TestDoor t;
    t.log(kLog);
    EXPECT_EQ(run_loop(t, keys), kLoopReturned) << keys;
  }
}

// Sets the current level and the level in the user record apart, against a limit of 10: 5 and 5, 5
// and 50, then 20 and 5. The current level alone decides, both for the menu text and for the scan.
TEST(CommandLoop, MenuAndZippyFollowTheCurrentSecurityLevel) {
  {
    // Both levels below: no Z in the menu, and Z ends the door.
    TestDoor t;
    t.log(kLog);
    t.door->config.zippy_level = 10;
    t->state.security_level = 5;
    t->user.set_security(5);
    EXPECT_EQ(run_loop(t, "Z"), kLoopReturned);
    const std::string shown = t.take_local();
    EXPECT_NE(shown.find("[P]rofile, [Y]our Stats, [E]xit."), std::string::npos);
    // An empty answer at the Zippy prompt would return from the loop as well; the missing prompt
    // shows that the level check ended the door.
    EXPECT_EQ(shown.find("Enter any text"), std::string::npos);
  }
  {
    // An expired subscriber: the record still holds the old level, the current one is lower.
    TestDoor t;
    t.log(kLog);
    t.door->config.zippy_level = 10;
    t->state.security_level = 5;
    t->user.set_security(50);
    EXPECT_EQ(run_loop(t, "Z"), kLoopReturned);
    EXPECT_EQ(t.take_local().find("Enter any text"), std::string::npos);
  }
  {
    TestDoor t;
    t.log(kLog);
    t.door->config.zippy_level = 10;
    t->state.security_level = 20;
    t->user.set_security(5);
    // Here the Enter ends the door, so the return value says nothing about the level; the prompt
    // text below does.
    EXPECT_EQ(run_loop(t, "Z\r"), kLoopReturned);
    const std::string shown = t.take_local();
    EXPECT_NE(shown.find("[Z]ippy scan"), std::string::npos);
    EXPECT_NE(shown.find("Enter any text to scan for or [Enter] to quit ("), std::string::npos);
  }
}

TEST(CommandLoop, TypedNameGetsTheDefaultExtension) {
  struct Case {
    std::string_view typed;
    std::string_view searched;
  };
  // A name without an extension gets ZIP, a name with one keeps it, and a wildcard is treated like
  // any other name: f* becomes F*.ZIP.
  const Case cases[] = {{"foo", "FOO.ZIP"}, {"foo.txt", "FOO.TXT"}, {"f*", "F*.ZIP"}};
  for (const Case& c : cases) {
    TestDoor t;
    t.log(kLog);
    t.door->config.default_extension = "ZIP";
    run_loop(t, "P" + std::string(c.typed) + "\r");
    EXPECT_NE(t.take_local().find("Searching for " + std::string(c.searched)), std::string::npos)
        << c.typed;
  }
}

TEST(CommandLoop, NoHitsShowNoRecordsAndRemoveTheTemporaryFiles) {
  TestDoor t;
  t.log(kLog);
  run_loop(t, "Pnothere\r");
  EXPECT_NE(t.take_local().find("No Records found."), std::string::npos);
  EXPECT_FALSE(t.host.exists(kHitListName));
  EXPECT_FALSE(t.host.exists(kLastHitName));
}

TEST(CommandLoop, AfterZippyTheFilePromptIsTheConfiguredOne) {
  TestDoor t;
  t.log(kLog);
  t.door->config.file_prompt = "Name of the file";
  run_loop(t, "Zxyz\rP\r");
  const std::string shown = t.take_local();
  const std::size_t z = shown.find("Enter any text to scan for");
  ASSERT_NE(z, std::string::npos);
  // Searching from z on makes sure the prompt found is one shown after the Zippy question.
  EXPECT_NE(shown.find("Name of the file or [Enter] to quit (", z), std::string::npos);
}

TEST(CommandLoop, PcbdoorProfilesItsFileFirst) {
  TestDoor t;
  t.log(kLog);
  t.door->config.default_extension = "ZIP";
  // The arj extension must give way to the default one, so the search is for FOO.ZIP, which has
  // two records in kLog.
  t.host.environment.set("PCBDOOR", "foo.arj");
  run_loop(t, "Q");
  const std::string shown = t.take_local();
  const std::size_t searched = shown.find("Searching for FOO.ZIP");
  ASSERT_NE(searched, std::string::npos);
  // If the input ends before a menu is drawn, find gives npos, the largest size_t, and the
  // comparison still holds.
  EXPECT_LT(searched, shown.find("rofile,"));  // before the menu
  EXPECT_NE(shown.find("Number of hits: 2"), std::string::npos);
}

// An index of ABC, FOO and GAME.
std::string three_entry_index() {
  std::array<std::uint8_t, 128> header{};
  auto word = [&header](std::size_t i, std::uint16_t v) { support::put_u16(header, 2 * i, v); };
  word(0, 3);
  word(1, 10);
  for (std::size_t l = 2; l <= 6; ++l) word(l, 11);
  word(7, 12);
  for (std::size_t l = 8; l <= 27; ++l) word(l, 13);
  std::string x(header.begin(), header.end());
  // Each entry is 13 bytes: the name padded to eight, three for the extension and two NULs. The
  // NULs are added as single characters because a std::string built from a literal stops at the
  // first NUL inside it.
  x += std::string("ABC     ZIP") + '\0' + '\0';
  x += std::string("FOO     ZIP") + '\0' + '\0';
  x += std::string("GAME    ZIP") + '\0' + '\0';
  x += std::string(64, ' ');
  return x;
}

TEST(CommandLoop, PcbdoorFileMissingFromTheIndexEndsTheDoor) {
  TestDoor t;
  t.log(kLog);
  t.host.write_file("FILES.IDX", three_entry_index());
  t.door->config.index_path = "FILES.IDX";
  t.host.environment.set("PCBDOOR", "bar.zip");
  // No keys are needed: the refusal comes before the first prompt, and the loop returns at once.
  EXPECT_EQ(run_loop(t, ""), kLoopReturned);
  const std::string shown = t.take_local();
  EXPECT_NE(shown.find("File does not exist"), std::string::npos);
  EXPECT_EQ(shown.find("rofile,"), std::string::npos);
}

TEST(CommandLoop, TypedFileMissingFromTheIndexGoesBackToTheMenu) {
  // 'bar' is not there; 'foo.zip' is found by its base name, as 'foo' is.
  for (const std::string_view found : {"foo.zip", "foo"}) {
    TestDoor t;
    t.log(kLog);
    t.host.write_file("FILES.IDX", three_entry_index());
    t.door->config.index_path = "FILES.IDX";
    t.door->config.default_extension = "ZIP";
    // The first P is refused without a scan and returns to the menu, where the second P finds its
    // file. That is why one refusal and one search are expected, not two of either.
    run_loop(t, "Pbar\rP" + std::string(found) + "\r");
    const std::string shown = t.take_local();
    EXPECT_EQ(count_of(shown, "File does not exist"), 1) << found;
    EXPECT_EQ(count_of(shown, "Searching for"), 1) << found;
    EXPECT_NE(shown.find("Searching for FOO.ZIP"), std::string::npos) << found;
  }
}

TEST(CommandLoop, IndexThatCannotBeReadRefusesAtOnce) {
  struct Case {
    const char* what;
    bool directory;
    std::string bytes;
  };
  // Both files open, so the index counts as in use. The first is 100 bytes, less than the 128 of a
  // header; the second has a full header of zero words followed by 13 bytes, the length of one
  // entry.
  const Case cases[] = {
      {"short header", false, std::string(100, '\x0B')},
      {"letter words into the header", false, std::string(128, '\0') + std::string(13, 'F')},
  };
  for (const Case& c : cases) {
    TestDoor t;
    if (c.directory) {
      t.host.make_directory("FILES.IDX");
    } else {
      t.host.write_file("FILES.IDX", c.bytes);
    }
    t.door->config.index_path = "FILES.IDX";
    EXPECT_TRUE(index_refuses(*t.door, "FOO")) << c.what;
    EXPECT_EQ(t.take_local().find("DOS error"), std::string::npos) << c.what;
  }
  // An index that is not there, or that cannot be opened because it is a directory, is not
  // used: every name is accepted.
  for (const bool directory : {false, true}) {
    TestDoor t;
    if (directory) t.host.make_directory("FILES.IDX");
    t.door->config.index_path = "FILES.IDX";
    EXPECT_FALSE(index_refuses(*t.door, "FOO")) << directory;
    EXPECT_EQ(t.take_local().find("DOS error"), std::string::npos) << directory;
  }
}

TEST(CommandLoop, FileProfileScreensAndFlag) {
  TestDoor t;
  t.log(kLog);
  t.host.make_directory("PCB");
  create_stuff_file(*t.door, "PCB");
  t.door->config.default_extension = "ZIP";
  // P and foo start the search. D shows the statistics, S the activity list and d the statistics
  // again, each left with Enter; Q closes the hit menu, and Y with Enter accepts the flag
  // question.
  run_loop(t, "Pfoo\rD\rS\rd\rQY\r");
  const std::string shown = t.take_local();
  EXPECT_NE(shown.find("Number of hits: 2"), std::string::npos);
  EXPECT_NE(shown.find("Uploaded By                : JOHN SMITH"), std::string::npos);
  EXPECT_NE(shown.find("Date of Upload             : 01-15-1992"), std::string::npos);
  EXPECT_NE(shown.find("Number of times Downloaded : 1"), std::string::npos);
  EXPECT_NE(shown.find("Last Download Date         : 02-01-1992"), std::string::npos);
  EXPECT_NE(shown.find("FUN User Name                     Date   Time  File Name     CPS"),
            std::string::npos);
  EXPECT_NE(shown.find("DD  MARY JONES                02-01-1992 08:00 FOO.ZIP       9600"),
            std::string::npos);
  EXPECT_EQ(count_of(shown, "Transfer profile statistics for FOO.ZIP"), 2);  // 'd' acts as D
  EXPECT_NE(shown.find("Flag FOO.ZIP for download"), std::string::npos);
  EXPECT_NE(shown.find("File FOO.ZIP flagged for download"), std::string::npos);
  EXPECT_EQ(t.host.read_file("PCB/PCBSTUFF.KBD"), "FL FOO.ZIP;");
}

TEST(CommandLoop, FileStatisticsWithoutUploadOrDownload) {
  TestDoor t;
  // XX is neither an upload (ZU) nor a download (DD). The record still counts as a hit, so the
  // menu opens, but the statistics keep their placeholders and a zero count.
  t.log("HEAD\nXX ,ANN LEE,01-15-1992,12:30,ODD.ZIP,Z,1,2400\n");
  run_loop(t, "Podd.zip\rD\rQN\r");
  const std::string shown = t.take_local();
  EXPECT_NE(shown.find("Uploaded By                : Not Available"), std::string::npos);
  EXPECT_NE(shown.find("Date of Upload             : 00-00-00"), std::string::npos);
  EXPECT_NE(shown.find("Number of times Downloaded : 0"), std::string::npos);
}

TEST(CommandLoop, LogTextIsShownAsText) {
  TestDoor t;
  // The user name carries two colour codes, an escape and a bell. The codes must appear as plain
  // characters and the two control characters as dots, which gives @X1F$RED$.ZZ. on the screen.
  t.log("HEAD\nZU ,@X1F$RED$\x1bZZ\x07,01-15-1992,12:30,ODD.ZIP,Z,1,2400\n");
  t->state.graphics_mode = true;
  run_loop(t, "Podd.zip\rD\rS\rQN\r");
  std::string shown = t.take_local();
  shown = shown.substr(0, shown.find("Flag"));  // the door's screens, not the session's end
  EXPECT_EQ(shown.find("\x1bZZ"), std::string::npos);
  EXPECT_EQ(shown.find('\x07'), std::string::npos);
  EXPECT_EQ(count_of(shown, "@X1F$RED$.ZZ."), 2);  // statistics and activity list
}

TEST(CommandLoop, YourStats) {
  TestDoor t;
  t.log(kLog);
  // The totals on the statistics screen come from the user record, not from the log: 3 and 7 are
  // shown although the log holds one upload and one download by this caller.
  t->user.set_upload_count(3);
  t->user.set_download_count(7);
  run_loop(t, "YD\rS\rQ");
  const std::string shown = t.take_local();
  EXPECT_NE(shown.find("Searching for JOHN SMITH"), std::string::npos);
  EXPECT_NE(shown.find("Number of hits: 2"), std::string::npos);
  EXPECT_NE(shown.find("Transfer profile statistics for JOHN SMITH"), std::string::npos);
  EXPECT_NE(shown.find("Number of Uploads        :          3"), std::string::npos);
  EXPECT_NE(shown.find("Number of Downloads      :          7"), std::string::npos);
  EXPECT_NE(shown.find("Upload Bytes Total       :          0"), std::string::npos);
  EXPECT_NE(shown.find("DD  JOHN SMITH                02-02-1992 09:00 BAR.ZIP       2400"),
            std::string::npos);
}

// A log of n downloads by one user, with file names F0.ZIP, F1.ZIP and so on. A search for smith
// hits all of them, so the number of lines shown depends on paging alone.
std::string smith_lines(int n) {
  std::string log = "HEAD\n";
  for (int i = 0; i < n; ++i) {
    log += "DD ,JOHN SMITH,01-15-1992,12:30,F" + std::to_string(i) + ".ZIP,Z,1,2400\n";
  }
  return log;
}

TEST(CommandLoop, ZippyPagesFollowThePageLength) {
  struct Case {
    int page_length;
    std::string_view answers;
    int questions;
    int lines_shown;
  };
  // A page holds five lines fewer than the page length: 23 gives 18 and 6 gives 1, and a length of
  // 0 also pages one line at a time. Enter counts as yes, so with 6 the answers y, Enter and n
  // bring three questions and three lines, while a single Enter at 23 shows 18 and then the
  // remaining 2.
  const Case cases[] = {
      {23, "\r", 1, 20},  // 18 lines, then the last 2
      {23, "n\r", 1, 18},
      {6, "y\r\rn\r", 3, 3},  // a question after every line
      {0, "Y\rn\r", 2, 2},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.log(smith_lines(20));
    t->user.set_page_length(static_cast<std::uint8_t>(c.page_length));
    run_loop(t, "Zsmith\r" + std::string(c.answers) + "X");
    const std::string shown = t.take_local();
    EXPECT_EQ(count_of(shown, "Display more records"), c.questions) << c.page_length;
    EXPECT_EQ(count_of(shown, "DD  JOHN SMITH"), c.lines_shown) << c.page_length;
    EXPECT_NE(shown.find("Searching for SMITH"), std::string::npos);
  }
}

TEST(CommandLoop, RemoveTempFiles) {
  TestDoor t;
  t.host.write_file(kHitListName, "x");
  t.host.write_file(kLastHitName, "y");
  remove_temp_files(*t.door);
  EXPECT_FALSE(t.host.exists(kHitListName));
  EXPECT_FALSE(t.host.exists(kLastHitName));
  remove_temp_files(*t.door);  // nothing there: nothing happens
}

}  // namespace
}  // namespace door

namespace door {
namespace {

using rig::TestDoor;

TEST(HitMenus, TypeAheadFlushEndsWhenTheSessionIsOver) {
  // The caller's keys wait on the line while the time runs out: the key reader answers 227 at
  // once without taking them, so the flush must stop there instead of asking for ever.
  TestDoor t(nullptr, true);
  t->sys.set_time_allowed(0);
  // No scan runs in this test, so the hit count is set by hand before the menu is called.
  t.door->state.hit_count = 1;
  t.line.feed("xyz");
  EXPECT_THROW(file_hits_menu(*t.door), session::ProgramEnd);
  EXPECT_TRUE(t->state.session_over);
  EXPECT_NE(t.screen.output().find("Time Limit Exceeded!"), std::string::npos);
}

TEST(HitMenus, TypeAheadIsDroppedBeforeTheMenuKey) {
  TestDoor t(nullptr, true);
  t.door->state.hit_count = 1;
  t.line.feed("DDD");  // typed ahead: thrown away
  t.screen.type("Q");  // the answer, typed at the local keyboard once the menu waits
  file_hits_menu(*t.door);
  // D is the key that opens the statistics, so their absence shows that none of the three D keys
  // reached the menu.
  EXPECT_EQ(t.screen.output().find("Transfer profile statistics"), std::string::npos);
  EXPECT_NE(t.screen.output().find("Number of hits:"), std::string::npos);
}

}  // namespace
}  // namespace door
