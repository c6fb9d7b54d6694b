/*
 * Runs the start-up functions against a simulated DOS machine and checks the session state, screen
 * text, files and exit codes they leave. A BoardSession carries one session: board() lays out the
 * sample board, the start calls process the arguments, and run() executes a step and reports
 * whether it ended the program. Environment variables and board files are put in place before the
 * start calls, because PRODEBUG is read there and not in door_init. The tests go from the
 * arguments alone, through complete door_init runs, to the driver choice, capture file and exit
 * guards one at a time.
 */
#include "session/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "session/capture.h"
#include "session/test_board.h"
#include "support/heap_text.h"

namespace session {
namespace {

using rig::BoardSession;

// Covers read_arguments by table, with a fresh session for each row so that no state carries over.
// No board files are needed, since start-up builds the paths without opening them.
TEST(Arguments, TakeModeDirectoryAndLocalLogin) {
  struct Case {
    std::vector<std::string> args;
    const char* system_dir;
    char mode;
    bool suppress_pauses;
    const char* sys_path;
  };
  // In the "NG" row the first letter becomes the mode and the second sets suppress_pauses; "G"
  // alone is too short for that. The last row shows that system_dir keeps its typed case while the
  // joined path comes out in upper case.
  const Case cases[] = {
      {{"C:\\PCB\\TALLY.CNF", "C:\\PCB"}, "C:\\PCB", '-', false, "C:\\PCB\\PCBOARD.SYS"},
      {{"X.CNF", "C:\\PCB", "LOCAL"}, "C:\\PCB", 'L', false, "C:\\PCB\\PCBOARD.SYS"},
      {{"X.CNF", "C:\\PCB", "local"}, "C:\\PCB", 'l', false, "C:\\PCB\\PCBOARD.SYS"},
      {{"X.CNF", "C:\\PCB", "NG"}, "C:\\PCB", 'N', true, "C:\\PCB\\PCBOARD.SYS"},
      {{"X.CNF", "C:\\PCB", "G"}, "C:\\PCB", 'G', false, "C:\\PCB\\PCBOARD.SYS"},
      {{"X.CNF", "C:\\PCB", ""}, "C:\\PCB", '-', false, "C:\\PCB\\PCBOARD.SYS"},
      // A drive root loses its backslash; joining a name puts it back.
      {{"X.CNF", "C:\\"}, "C:", '-', false, "C:\\PCBOARD.SYS"},
      // Any other three-character directory loses its last character too.
      {{"X.CNF", "PCB"}, "PC", '-', false, "PC\\PCBOARD.SYS"},
      {{"X.CNF", "c:\\pcb\\node2"}, "c:\\pcb\\node2", '-', false, "C:\\PCB\\NODE2\\PCBOARD.SYS"},
  };
  for (const Case& c : cases) {
    BoardSession t;
    t.start(c.args);
    // The failure message reads args[1], so a new row must have at least two arguments.
    EXPECT_EQ(t->state.system_dir, c.system_dir) << c.args[1];
    EXPECT_EQ(t->state.session_mode, c.mode) << c.args.size();
    EXPECT_EQ(t->state.suppress_pauses, c.suppress_pauses);
    EXPECT_EQ(t->state.pcboard_sys_path, c.sys_path);
    EXPECT_EQ(t->state.config_path, c.args[0]);
  }
}

// Stops after the start call, so these values come from the defaults and the arguments alone,
// before PCBOARD.SYS or PCBOARD.DAT could replace them.
TEST(Arguments, StartValuesBeforeAnyFileIsRead) {
  BoardSession t;
  t.start({"A.CNF", "C:\\PCB"});
  EXPECT_EQ(t->sys.text(kSysDisplayOn), "-1");
  EXPECT_EQ(t->sys.port_speed(), "19200");
  EXPECT_EQ(t->sys.connect_speed(), "Local");
  // Blank means spaces over the field's whole width: text() returns them untrimmed.
  for (RecordField f : {kSysPrinterOn, kSysPageBell, kSysCallerAlarm, kSysSysopNext,
                        kSysErrorCorrected, kSysGraphics, kSysUnused12}) {
    EXPECT_EQ(t->sys.text(f), std::string(f.width, ' ')) << f.offset;
  }
  // A session counts as local until the later steps find otherwise, so a test of remote behaviour
  // that skips door_init has to clear this flag itself.
  EXPECT_TRUE(t->state.local_mode);
  EXPECT_TRUE(t->state.use_bios_serial);
  // The default configuration already carries an extension, so this value does not prove that
  // PCBOARD.DAT was read.
  EXPECT_EQ(t->config.archive_ext, ".ZIP");
  EXPECT_EQ(t->state.door_bat_path, "C:\\PCB\\$DOOR.BAT");
}

// No board is laid out, because the argument count is checked before any board file is read.
TEST(DoorInit, FewerThanTwoArgumentsShowUsageAndEndWith99) {
  BoardSession t;
  t.start({"C:\\DOORS\\TALLY.CNF"});
  auto r = t.run([&] { door_init(*t); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 99);
  std::string shown = t.take_local();
  // The usage line takes its name from the configuration path, while the example line is fixed
  // text.
  EXPECT_NE(shown.find("Usage:   TALLY CONFIG_FILE SYSTEM_DIR [LOCAL]"), std::string::npos);
  EXPECT_NE(shown.find("Example: tallyscope tallyscope.cnf c:\\pcb2 LOCAL"), std::string::npos);
  // The two spaces after "Error:" are one from the reporter and one that begins door_init's own
  // message.
  EXPECT_NE(shown.find("Error:  Invalid command parameters"), std::string::npos);
  EXPECT_NE(t.file("$DOOR.ERR").find(" Error:  Invalid command parameters\r\n"), std::string::npos);
}

// A single argument makes door_init stop at the usage text, the shortest way to see program_name.
// The rows cover both separators, a bare drive prefix and a name without extension; lower case is
// kept.
TEST(DoorInit, ProgramNameIsTheConfigurationFilesBaseNameWhicheverSeparator) {
  struct Case {
    const char* config;
    const char* usage;
  };
  const Case cases[] = {
      {"C:\\DOORS\\TALLY.CNF", "Usage:   TALLY CONFIG_FILE"},
      {"C:/DOORS/TALLY.CNF", "Usage:   TALLY CONFIG_FILE"},
      {"/srv/bbs/doors/tally.cnf", "Usage:   tally CONFIG_FILE"},
      {"C:TALLY.CNF", "Usage:   TALLY CONFIG_FILE"},
      {"TALLY", "Usage:   TALLY CONFIG_FILE"},
  };
  for (const Case& c : cases) {
    BoardSession t;
    t.start({c.config});
    EXPECT_EQ(t.run([&] { door_init(*t); }).exit_code, 99) << c.config;
    EXPECT_NE(t.take_local().find(c.usage), std::string::npos) << c.config;
  }
}

// Two sessions on the same board differ in the case of the last argument: "LOCAL" builds the sysop
// session, "local" is an ordinary mode text and the caller comes from the board's files.
TEST(DoorInit, UpperCaseLocalMakesALocalLoginAndLowerCaseDoesNot) {
  BoardSession local;
  local.board();
  local.start_local();
  auto r = local.run([&] { door_init(*local); });
  EXPECT_FALSE(r.ended);
  EXPECT_TRUE(local->state.local_login);
  EXPECT_EQ(local->state.session_mode, 'K');
  EXPECT_TRUE(local->state.local_mode);
  EXPECT_EQ(local->state.user_name, "SYSOP");
  EXPECT_EQ(local->sys.time_allowed(), 120);
  EXPECT_EQ(local->sys.user_number(), 1);
  EXPECT_EQ(local->sys.login_time(), "12:00");
  // 12 hours of 60 minutes, matching the login time of 12:00.
  EXPECT_EQ(local->sys.login_minute(), 720);
  // local_login assigns no level itself; it comes out of the reads it makes.
  EXPECT_EQ(local->state.security_level, 110);
  // The sample board's local-graphics line is on.
  EXPECT_TRUE(local->state.graphics_mode);
  EXPECT_EQ(local->sys.graphics(), 'Y');

  BoardSession lower;
  lower.board();
  lower.start({"C:\\PCB\\TALLY.CNF", "C:\\PCB", "local"});
  r = lower.run([&] { door_init(*lower); });
  EXPECT_FALSE(r.ended);
  EXPECT_FALSE(lower->state.local_login);
  // 'K' here would mean that local_login had run, since it overwrites the mode taken from the
  // argument.
  EXPECT_EQ(lower->state.session_mode, 'l');
  EXPECT_EQ(lower->state.user_name, "JOHN SMITH");
  EXPECT_FALSE(lower->state.local_mode);
}

// A networked board is used so that the node number shows both in the log's file name, CALLER2,
// and in the line as "(2)".
TEST(DoorInit, LocalLoginLogsTheConfigurationFilesBaseName) {
  BoardSession t;
  auto o = BoardSession::options();
  o.networked = true;
  o.node_number = "2";
  t.board(o);
  t.start_local();
  ASSERT_FALSE(t.run([&] { door_init(*t); }).ended);
  auto log = t.lines("PCB/CALLER2");
  ASSERT_EQ(log.size(), 1u);
  // The text is 40 characters long, so the 45 compared below include five spaces of the padding
  // that brings the line to 62.
  EXPECT_EQ(log[0].size(), 62u);
  EXPECT_EQ(log[0].substr(0, 45), "03-15-94 (12:00) (2) SYSOP (Local) TALLY     ");
}

// "LOCAL" has five characters, so it is not shortened as a directory. The login branch skips
// PCBOARD.SYS, which makes PCBOARD.DAT the first file found missing.
TEST(DoorInit, TwoArgumentsEndingInLocalLookForTheBoardInLocal) {
  BoardSession t;
  t.board();
  t.start({"C:\\PCB\\TALLY.CNF", "LOCAL"});
  auto r = t.run([&] { door_init(*t); });
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(t.take_local().find("[108] Can't open: LOCAL\\PCBOARD.DAT"), std::string::npos);
}

// Follows the full remote path and checks one or more results from each stage: the driver, the
// caller, the start directory and the derived names.
TEST(DoorInit, RemoteSessionReadsTheBoardAndChoosesTheInterruptDriver) {
  BoardSession t;
  t.board();
  t.start_remote();
  ASSERT_FALSE(t.run([&] { door_init(*t); }).ended);
  EXPECT_FALSE(t->state.local_mode);
  EXPECT_FALSE(t->state.use_bios_serial);  // configuration line 1 is "I"
  EXPECT_EQ(t->state.connect_speed_text, "14400");
  EXPECT_EQ(t->state.first_name, "JOHN");
  EXPECT_EQ(t->state.user_name, "JOHN SMITH");
  EXPECT_EQ(t->state.security_level, 20);
  EXPECT_TRUE(t->state.graphics_mode);
  EXPECT_EQ(t->state.start_dir, "C:\\");
  EXPECT_EQ(t->state.scratch_name, "2.ZIP");
  EXPECT_EQ(t->state.door_res_path, "\\$DOOR.RES");
  // The sample board is not networked here and CAPFILE is unset, so the name has no node number.
  EXPECT_EQ(t->state.capture_path, "DEBUG.OUT");
  EXPECT_FALSE(t->state.capture_active);
  EXPECT_TRUE(t->state.pending_input.empty());
}

// Calls select_comm_driver directly, without door_init, so that local_mode can be set freely
// against each first line.
TEST(SelectCommDriver, RulesOfLineOne) {
  struct Case {
    const char* config_line1;  // nullptr: no configuration file
    const char* config_path;
    bool local_mode;
    bool bios;
  };
  const Case cases[] = {
      {"I", "C:\\PCB\\TALLY.CNF", false, false},
      {"hardware", "C:\\PCB\\TALLY.CNF", false, false},
      {"B", "C:\\PCB\\TALLY.CNF", false, true},
      {"", "C:\\PCB\\TALLY.CNF", false, true},
      {"I", "C:\\PCB\\TALLY.CNF", true, true},  // no port in local mode
      {nullptr, "NONE", false, true},           // never opened
  };
  for (const Case& c : cases) {
    BoardSession t;
    if (c.config_line1 != nullptr) {
      t.host.write_file("PCB/TALLY.CNF", std::string(c.config_line1) + "\r\nsecond\r\n");
    }
    t.start({c.config_path, "C:\\PCB"});
    // Must follow start(), which leaves local_mode true; set earlier, it would be overwritten and
    // the 'I' row would keep the BIOS services.
    t->state.local_mode = c.local_mode;
    ASSERT_FALSE(t.run([&] { select_comm_driver(*t); }).ended) << c.config_path;
    EXPECT_EQ(t->state.use_bios_serial, c.bios) << (c.config_line1 ? c.config_line1 : "NONE");
  }
}

// The 10000 is part of the message, printed with a thousands separator; the exit code is still 99.
TEST(SelectCommDriver, MissingConfigurationFileIsFatalWithCode10000) {
  BoardSession t;
  t.start({"C:\\PCB\\MISSING.CNF", "C:\\PCB"});
  auto r = t.run([&] { select_comm_driver(*t); });
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(t.take_local().find("Error: [10,000] Can't open: C:\\PCB\\MISSING.CNF"),
            std::string::npos);
}

// If the device check came after the open, this test would hang instead of failing, because
// opening a pipe to read waits for a writer.
TEST(SelectCommDriver, AConfigurationThatIsAPipeIsFatalUnopened) {
  BoardSession t;
  t.board();
  // Nothing ever writes to the pipe: reading it would wait for good.
  ASSERT_EQ(::mkfifo(t.host.path("PCB/PIPE.CNF").c_str(), 0644), 0);
  t.start({"C:\\PCB\\PIPE.CNF", "C:\\PCB"});
  auto r = t.run([&] { select_comm_driver(*t); });
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(t.take_local().find("Error: [10,000] Can't open: C:\\PCB\\PIPE.CNF"),
            std::string::npos);
  // The screen shows the same message as for a missing file; the reason, with both the DOS and the
  // host path, goes to standard error.
  EXPECT_NE(t.host.standard_error.text.find("(opening C:\\PCB\\PIPE.CNF, which is " +
                                            t.host.path("PCB/PIPE.CNF") +
                                            ": is a device or pipe, not a file)"),
            std::string::npos)
      << t.host.standard_error.text;
}

TEST(Capture, DebugOnWithoutCapfileOnNetworkedNode3WritesDebug3Out) {
  BoardSession t;
  auto o = BoardSession::options();
  o.networked = true;
  o.node_number = "3";
  t.board(o);
  // Has to be set before start_remote, as the check straight after it shows.
  t.host.environment.set("PRODEBUG", "ON");
  t.start_remote();
  EXPECT_TRUE(t->state.debug_requested);
  ASSERT_FALSE(t.run([&] { door_init(*t); }).ended);
  EXPECT_EQ(t->state.capture_path, "DEBUG3.OUT");
  EXPECT_TRUE(t->state.capture_active);
  EXPECT_EQ(t->state.diagnostic_sink, DiagnosticSink::capture_file);
  // Closing also clears debug_requested, so the same session does not go on asking for debug
  // output.
  close_capture(*t);
  EXPECT_FALSE(t->state.capture_active);
  EXPECT_FALSE(t->state.debug_requested);
  std::string captured = t.file("DEBUG3.OUT");
  EXPECT_NE(captured.find("03-15-94 12:00 (14400) JOHN SMITH\r\n"), std::string::npos);
}

// The comparison is exact: lower case and even a trailing space leave debug off.
TEST(Capture, OnlyTheExactValueOnAsksForIt) {
  for (const char* value : {"on", "ON ", "1", "YES"}) {
    BoardSession t;
    t.host.environment.set("PRODEBUG", value);
    t.start({"A.CNF", "C:\\PCB"});
    EXPECT_FALSE(t->state.debug_requested) << value;
  }
}

TEST(Capture, CapfileNamesTheFileAndAFailedOpenLeavesDebugOff) {
  BoardSession t;
  t.board();
  t.host.environment.set("PRODEBUG", "ON");
  // The directory does not exist, so the open fails. That is not fatal: door_init finishes, and
  // diagnostics stay on the local screen.
  t.host.environment.set("CAPFILE", "C:\\NOWHERE\\CAP.TXT");
  t.start_remote();
  ASSERT_FALSE(t.run([&] { door_init(*t); }).ended);
  EXPECT_EQ(t->state.capture_path, "C:\\NOWHERE\\CAP.TXT");
  EXPECT_FALSE(t->state.capture_active);
  EXPECT_FALSE(t->state.debug_requested);
  EXPECT_EQ(t->state.diagnostic_sink, DiagnosticSink::local_screen);
}

// Sets the path by hand and skips door_init, so the file holds no heading line and can be compared
// whole. Both writers share the file in call order, and after closing, diagnostics return to the
// screen.
TEST(Capture, OutputAndDiagnosticsGoToTheOpenCaptureFile) {
  BoardSession t;
  t.start({"A.CNF", "C:\\PCB"});
  t->state.capture_path = "CAP.OUT";
  open_capture(*t);
  ASSERT_TRUE(t->state.capture_active);
  capture_write(*t, "hello ");
  write_diagnostic(*t, "diagnostic\r\n");
  close_capture(*t);
  write_diagnostic(*t, "on the screen\r\n");
  EXPECT_EQ(t.file("CAP.OUT"), "hello diagnostic\r\n");
  EXPECT_EQ(t.take_local(), "on the screen\r\n");
}

TEST(ExitGuards, BreakCheckingOffAndCtrlCIgnored) {
  BoardSession t;
  // Switched on first, so that finding it off proves install_exit_guards did it.
  t->machine.dos.set_break_check(true);
  install_exit_guards(*t);
  EXPECT_FALSE(t->machine.dos.get_break_check());
  EXPECT_TRUE(t->machine.dos.raise_interrupt(0x23));  // a handler is there, and it returns
  // An empty vector stands for the handler in force when the program started.
  EXPECT_EQ(t->machine.dos.get_vector(0x24), pc::InterruptVector{});
}

}  // namespace
}  // namespace session
