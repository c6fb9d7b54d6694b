/*
 * Drives the log, printer, fatal and capture paths against a fake host, then checks the files,
 * screen text, line output and exit code they leave. Most tests start a BoardSession without
 * door_init and set the few state fields they need by hand; calls that may end the program go
 * through run, which hands back the exit code, or through run_program. Output builds up until it
 * is taken, so a test that looks at one step's output first drains what came before. Several tests
 * set fatal_active or exit_active directly to enter a path half-way.
 */
#include "session/failure.h"

#include <gtest/gtest.h>

#include <ios>
#include <new>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "comm/local_console.h"
#include "session/capture.h"
#include "session/session_end.h"
#include "session/startup.h"
#include "session/test_board.h"
#include "support/heap_text.h"
#include "testing/session_rig.h"

namespace session {
namespace {

using rig::BoardSession;

// A session whose caller log is C:\CALLER.
void with_log(BoardSession& t) {
  // door_init is not run here, so the program name and the log path it would otherwise have to
  // supply are set after start.
  t.start({"C:\\TALLY.CNF", "C:\\PCB"});
  t->state.program_name = "TALLY";
  support::savestr(*t, t->config.caller_log_path, "C:\\CALLER");
}

TEST(CallerLog, EveryLineIsExactly62CharactersAndCrLf) {
  BoardSession t;
  with_log(t);
  log_line(*t, std::string(70, 'x'));
  log_line(*t, "ten chars!");
  log_line(*t, "");
  show_and_log(*t, "Carrier Lost ...", true);
  // The 70 characters are cut to 62, and the empty text still makes a full line of spaces. The
  // notice takes 6 spaces and 16 characters, which leaves 40 for padding.
  EXPECT_EQ(t.file("CALLER"), std::string(62, 'x') + "\r\n" + "ten chars!" + std::string(52, ' ') +
                                  "\r\n" + std::string(62, ' ') + "\r\n" +
                                  "      Carrier Lost ..." + std::string(40, ' ') + "\r\n");
  EXPECT_NE(t.take_local().find("Carrier Lost ...\r\n"), std::string::npos);
}

TEST(CallerLog, MacrosAreExpandedAndAnEmptyPathLogsNothing) {
  BoardSession t;
  with_log(t);
  log_line(*t, "@SYSDATE@ (@SYSTIME@) x");
  // The expanded text has 18 characters; the 19th is the first space of the padding.
  EXPECT_EQ(t.file("CALLER").substr(0, 19), "03-15-94 (12:00) x ");
  show_and_log(*t, "quiet", false);
  EXPECT_EQ(t.take_local(), "");

  // No log path is set in this second session, so log_line returns before it opens a file.
  BoardSession none;
  none.start({"C:\\TALLY.CNF", "C:\\PCB"});
  log_line(*none, "nothing");
  EXPECT_FALSE(none.host.exists("CALLER"));
}

TEST(CallerLog, ALogEndingInCtrlZIsContinuedOverIt) {
  BoardSession t;
  t.host.write_file("CALLER", std::string(62, 'a') + "\r\n\x1a");
  with_log(t);
  log_line(*t, "b");
  // The new line starts at offset 64, where the Ctrl-Z stood. Written after that byte, it would
  // break the fixed 64-byte step from line to line.
  EXPECT_EQ(t.file("CALLER"), std::string(62, 'a') + "\r\nb" + std::string(61, ' ') + "\r\n");
}

TEST(CallerLog, AnUnwritableLogIsSkippedSilently) {
  BoardSession t;
  t.start({"C:\\TALLY.CNF", "C:\\PCB"});
  support::savestr(*t, t->config.caller_log_path, "C:\\NODIR\\CALLER");
  // The directory does not exist, so opening the log fails; append_lines reports false and
  // log_line returns as usual.
  auto r = t.run([&] { log_line(*t, "lost"); });
  EXPECT_FALSE(r.ended);
}

TEST(CallerLog, ALineTheDiskCouldTakeOnlyPartOfIsCutOffAgain) {
  BoardSession t(true);
  const std::string earlier = std::string(62, 'a') + "\r\n";
  t.host.write_file("CALLER", earlier);
  with_log(t);
  // A record is 62 characters plus CR LF, 64 bytes, and the fault lets just part of it through.
  // append_lines noted position 64 before writing, goes back there and ends the file with a write
  // of no bytes.
  t.faulty->fail(rig::FileFault::cut(rig::FileOp::kWrite, "CALLER", 30));
  auto r = t.run([&] { log_line(*t, "lost"); });
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(t.file("CALLER"), earlier);
  log_line(*t, "next");  // the disk has room again: the next line starts where a line belongs
  EXPECT_EQ(t.file("CALLER"), earlier + "next" + std::string(58, ' ') + "\r\n");
}

TEST(CallerLog, NodesAppendingToOneLogTakeTurnsAndLoseNoLine) {
  BoardSession t;
  const std::string earlier = std::string(62, 'a') + "\r\n";
  const std::string other = std::string(62, 'o') + "\r\n";
  t.host.write_file("CALLER", earlier);
  with_log(t);
  // Another node is in the middle of its append: it holds the turn, adds its line while this
  // node waits, and lets go.
  host::FileSystem& files = t.host.files();
  // Deny-none sharing lets log_line open the same file while this handle stays open, so the two
  // meet at the lock and not at the open.
  const auto node = files.open("C:\\CALLER", host::Access::kReadWrite, host::Sharing::kDenyNone);
  ASSERT_TRUE(node.ok());
  // This must be the same byte as kAppendTurnByte in failure.cpp, which is not visible here; with
  // another one log_line would not wait.
  ASSERT_EQ(files.lock(node.value, 0xFFFFFFFEu, 1), 0);
  int waits = 0;
  // The callback runs while log_line waits between its tries for the lock. Its first run writes
  // the other line at offset 64 and unlocks; later runs do nothing. log_line then gets the turn
  // and looks for the end again, now 128. Without that second look it would write at 64, over the
  // other node's line.
  t.host.clock.on_idle = [&](int) {
    if (waits++ > 0) return;
    files.write(node.value, earlier.size(),
                std::span(reinterpret_cast<const std::uint8_t*>(other.data()), other.size()));
    files.unlock(node.value, 0xFFFFFFFEu, 1);
  };
  log_line(*t, "mine");
  // The callback refers to locals of this test, so it is taken off before they go away.
  t.host.clock.on_idle = nullptr;
  files.close(node.value);
  // Shows that log_line did meet the lock; otherwise the file check could pass without any
  // waiting.
  EXPECT_GT(waits, 0);
  EXPECT_EQ(t.file("CALLER"), earlier + other + "mine" + std::string(58, ' ') + "\r\n");
}

TEST(PrinterEcho, APrinterThatTimesOutIsSwitchedOffForTheSession) {
  BoardSession t;
  with_log(t);
  t->sys.set_printer_on(true);
  t->console.printer_echo = true;
  t->config.printer_port = 0;
  log_line(*t, "no port");
  EXPECT_TRUE(t->sys.printer_on());  // port 0: nothing is printed, nothing fails

  t->config.printer_port = 1;  // LPT1 is wired to nothing in the fake host
  log_line(*t, "times out");
  EXPECT_FALSE(t->sys.printer_on());
  // The switch is also changed in the PCBOARD.SYS field itself, not just in what printer_on
  // reports.
  EXPECT_EQ(t->sys.text(kSysPrinterOn), " 0");
  EXPECT_FALSE(t->console.printer_echo);
  EXPECT_EQ(t.lines("CALLER").size(), 2u);  // logging goes on
}

TEST(PrinterEcho, LogLinesGoToTheWiredPrinterPort) {
  BoardSession t(false, true);
  with_log(t);
  t->sys.set_printer_on(true);
  t->config.printer_port = 1;
  log_line(*t, "@SYSTIME@ printed");
  EXPECT_EQ(t.printer.sent(), "12:00 printed\r\n");  // as expanded, without the padding
  EXPECT_TRUE(t->sys.printer_on());

  // The port takes "jam" and then no more, so the echo is switched off part-way through the line.
  // The log still receives the whole line and the one after it.
  t.printer.write_room = 3;  // the printer stops taking characters
  log_line(*t, "jammed");
  EXPECT_EQ(t.printer.sent(), "12:00 printed\r\njam");
  EXPECT_FALSE(t->sys.printer_on());
  log_line(*t, "not printed");
  EXPECT_EQ(t.printer.sent(), "12:00 printed\r\njam");
  EXPECT_EQ(t.lines("CALLER").size(), 3u);
}

TEST(FatalExit, RecordsTheErrorEverywhereAndEndsWith99) {
  BoardSession t;
  t.board();
  t.start_remote();
  ASSERT_FALSE(t.run([&] { door_init(*t); }).ended);
  // Start-up output is dropped from both the screen and the line, so the searches below can match
  // the fatal path's text alone.
  t.take_local();
  t.line.take_sent();
  auto r = t.run([&] { fatal_error(*t, "Something broke"); });
  EXPECT_EQ(r.exit_code, 99);

  auto err = t.lines("$DOOR.ERR");
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0], "03-15-94 12:00 (1) JOHN SMITH in TALLY 3.44 of 03-12-92");
  EXPECT_EQ(err[1], " Error: Something broke");

  std::string local = t.take_local();
  EXPECT_NE(local.find("\x07\x07\r\n"), std::string::npos);
  EXPECT_NE(local.find("03-15-94 12:00 (1) JOHN SMITH in TALLY 3.44 of 03-12-92\r\n"),
            std::string::npos);
  EXPECT_NE(local.find("Error: Something broke"), std::string::npos);
  EXPECT_NE(local.find("Fatal Error!  Returning to system..."), std::string::npos);
  EXPECT_NE(local.find("(15 second delay) Press (Enter): \x07\x07"), std::string::npos);

  std::string sent = t.line.sent();
  EXPECT_NE(sent.find("Error: Something broke"), std::string::npos);
  EXPECT_NE(sent.find("Fatal Error!  Returning to system..."), std::string::npos);

  auto log = t.lines("PCB/CALLER");
  ASSERT_FALSE(log.empty());
  // Six spaces, the 22 characters of the message and one space of padding make 29.
  EXPECT_EQ(log.back().substr(0, 29), "      Error: Something broke ");
  EXPECT_FALSE(t->state.capture_active);
}

TEST(FatalExit, DuringStartUpTheHeadHasNoNameOrNodeAndLocalShowsNoReturnLine) {
  BoardSession t;
  t.start({"C:\\PCB\\TALLY.CNF", "C:\\PCB", "LOCAL"});
  // No board has been written, so door_init fails on PCBOARD.DAT while node_number is still 0,
  // which selects the head with empty brackets.
  auto r = t.run([&] { door_init(*t); });
  EXPECT_EQ(r.exit_code, 99);
  auto err = t.lines("$DOOR.ERR");
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0].substr(0, 15), "03-15-94 12:00 ");
  EXPECT_EQ(err[0].substr(err[0].size() - 22), "TALLY 3.44 of 03-12-92");
  EXPECT_NE(err[0].find("()"), std::string::npos);
  EXPECT_EQ(err[1], " Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT");
  // The LOCAL argument has already set local_mode by this point, and fatal_exit leaves the line
  // out in that mode.
  EXPECT_EQ(t.take_local().find("Returning to system"), std::string::npos);
  EXPECT_EQ(t.line.sent(), "");
}

TEST(FatalExit, AppendsToAnExistingErrorFile) {
  BoardSession t;
  t.host.write_file("$DOOR.ERR", "earlier\r\n");
  t.start({"C:\\TALLY.CNF", "C:\\PCB"});
  t->state.program_name = "TALLY";
  t.run([&] { fatal_exit(*t, "one"); });
  auto err = t.lines("$DOOR.ERR");
  ASSERT_EQ(err.size(), 3u);
  EXPECT_EQ(err[0], "earlier");
  // fatal_exit is called directly, so the text lacks the "Error: " that fatal_error puts in front;
  // the one space is the indent of the second line.
  EXPECT_EQ(err[2], " one");
}

TEST(FatalExit, AnUnwritableCallerLogDoesNotStopIt) {
  BoardSession t(true);
  with_log(t);
  // The log does not exist yet, so the fault is placed on its creation. The error file has another
  // name and is still written.
  t.faulty->fail({rig::FileOp::kCreate, "CALLER", 5, std::nullopt, 0, -1});
  auto r = t.run([&] { fatal_error(*t, "disk trouble"); });
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_EQ(t.lines("$DOOR.ERR").size(), 2u);
  EXPECT_FALSE(t.host.exists("CALLER"));
}

TEST(FatalExit, ADoorExitFromInsideItKeepsTheFatalEnd) {
  BoardSession t;
  t.start({"C:\\TALLY.CNF", "C:\\PCB"});
  t->state.fatal_active = true;
  EXPECT_EQ(t.run([&] { door_exit(*t); }).exit_code, 99);
}

TEST(FatalExit, ASecondFailureInsideItEndsAtOnce) {
  BoardSession t;
  t.start({"C:\\TALLY.CNF", "C:\\PCB"});
  // Stands for a failure while fatal_exit is already running: the nested call throws before it
  // reaches the error file.
  t->state.fatal_active = true;
  auto r = t.run([&] { fatal_error(*t, "nested"); });
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_FALSE(t.host.exists("$DOOR.ERR"));
}

TEST(FatalDelay, FifteenSecondsOrAKey) {
  BoardSession t;
  t.start({"C:\\TALLY.CNF", "C:\\PCB"});
  auto before = t.host.clock.monotonic_ms();
  fatal_delay(*t);
  // The pause is 150 waits of 100 ms, 15000 ms in total; the upper bound leaves room for clock
  // steps that overshoot.
  EXPECT_GE(t.host.clock.monotonic_ms() - before, 15000);
  EXPECT_LT(t.host.clock.monotonic_ms() - before, 18000);

  // The key is waiting before the call, so fatal_delay returns on its first check, before any
  // wait.
  t.screen.type("x");
  before = t.host.clock.monotonic_ms();
  fatal_delay(*t);
  EXPECT_LT(t.host.clock.monotonic_ms() - before, 100);
  EXPECT_TRUE(comm::local_key_pressed(*t));  // the key is not read
}

TEST(FatalDelay, NoPauseWithoutALocalConsole) {
  rig::SessionRig t({.no_console = true, .start = rig::Start::session});
  auto before = t.host.clock.monotonic_ms();
  fatal_delay(*t);
  EXPECT_LT(t.host.clock.monotonic_ms() - before, 100);
  // The message is still on the screen the machine keeps, as everything else it showed.
  std::string shown;
  const pc::Screen& screen = t.machine->screen;
  // Rows and columns count from 1. The cells are joined without line ends, so the text is found
  // even where it wraps.
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= pc::Screen::kColumns; ++col) {
      shown += static_cast<char>(screen.char_at(col, row));
    }
  }
  EXPECT_NE(shown.find("(15 second delay)"), std::string::npos);
}

TEST(InputErrors, TheTwentiethInARowEndsTheSession) {
  BoardSession t;
  with_log(t);
  for (int i = 1; i < 20; ++i) count_input_error(*t, 20);
  EXPECT_FALSE(t->state.session_over);
  // A limit below 1 clears the count. Without this call the first error of the next loop would be
  // the twentieth and end the session.
  count_input_error(*t, 0);  // starts the count again
  for (int i = 1; i < 20; ++i) count_input_error(*t, 20);
  EXPECT_FALSE(t->state.session_over);
  count_input_error(*t, 20);
  EXPECT_TRUE(t->state.session_over);
  EXPECT_NE(t.take_local().find("Excessive Input Errors!"), std::string::npos);
  EXPECT_EQ(t.lines("CALLER").back(), "      Excessive Input Errors!" + std::string(33, ' '));
}

TEST(RuntimeErrors, TextNamesTheErrorAndALocation) {
  std::regex form("Runtime error: [0-9]+ PC=[0-9A-F]{4}:[0-9A-F]{4}");
  // The exception is stored under its own type, which picks the catch branch and, through the hash
  // of the type's name, the PC value.
  auto text_of = [](auto e) { return runtime_error_text(std::make_exception_ptr(e)); };
  std::string heap = text_of(std::bad_alloc());
  EXPECT_TRUE(std::regex_match(heap, form)) << heap;
  EXPECT_EQ(heap.substr(0, 19), "Runtime error: 203 ");
  EXPECT_EQ(text_of(std::out_of_range("x")).substr(0, 19), "Runtime error: 201 ");
  // A plain runtime_error matches none of the specific branches and keeps the default number 217.
  EXPECT_EQ(text_of(std::runtime_error("x")).substr(0, 19), "Runtime error: 217 ");
  // An int is not a std::exception, so the last branch takes it and the location stays 0000:0000.
  EXPECT_TRUE(std::regex_match(text_of(42), form));
  // A DOS file operation's failure is numbered with its DOS error code; a short write is 101.
  EXPECT_EQ(text_of(std::system_error(5, dos_error_category(), "x")).substr(0, 17),
            "Runtime error: 5 ");
  // The code 2 is not used as the number because it belongs to another category than the DOS one.
  EXPECT_EQ(text_of(std::system_error(2, std::generic_category(), "x")).substr(0, 19),
            "Runtime error: 217 ");
  EXPECT_EQ(text_of(std::ios_base::failure("x")).substr(0, 19), "Runtime error: 101 ");
  EXPECT_EQ(text_of(std::bad_alloc()), heap);  // the same failure, the same location
}

TEST(RuntimeErrors, RunProgramReportsAnEscapingFailureThroughTheFatalPath) {
  BoardSession t;
  t.start({"C:\\TALLY.CNF", "C:\\PCB"});
  t->state.program_name = "TALLY";
  EXPECT_EQ(run_program(*t, [] {}), 0);
  EXPECT_EQ(run_program(*t, [] { throw ProgramEnd{0}; }), 0);
  EXPECT_EQ(run_program(*t, [] { throw std::bad_alloc(); }), 99);
  auto err = t.lines("$DOOR.ERR");
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[1].substr(0, 20), " Runtime error: 203 ");
  // A failure inside the reporter itself still ends with 99.
  EXPECT_EQ(run_program(*t, [] { throw std::runtime_error("again"); }), 99);
  // fatal_active is still set from the bad_alloc run, so report_runtime_error throws ProgramEnd at
  // once and adds no lines.
  EXPECT_EQ(t.lines("$DOOR.ERR").size(), 2u);
}

TEST(Capture, AFailedCaptureWriteIsFatalOutsideTheEndAndGivenUpInside) {
  for (bool inside : {false, true}) {
    BoardSession t(true);
    t.start({"C:\\TALLY.CNF", "C:\\PCB"});
    t->state.capture_path = "CAP.OUT";
    open_capture(*t);
    ASSERT_TRUE(t->state.capture_active);
    t.faulty->disk_full("CAP.OUT");
    // Both runs meet the same full disk; this flag alone decides whether capture_write returns
    // after closing the file or goes on to fatal_file_error.
    t->state.exit_active = inside;
    auto r = t.run([&] { capture_write(*t, "text"); });
    EXPECT_FALSE(t->state.capture_active);
    if (inside) {
      EXPECT_FALSE(r.ended);
    } else {
      EXPECT_EQ(r.exit_code, 99);
      // CX is the length of the text, 4 for "text", and AX is the last DOS result, 0 because the
      // disk took nothing.
      EXPECT_NE(t.take_local().find("WRITE FAILURE, FN=CAP.OUT AX=0 CX=4"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace session
