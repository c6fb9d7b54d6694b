/*
 * Runs the local console on a simulated PC whose host and console are fakes, so that no real
 * screen or keyboard is needed. A test sets up the display, attribute or environment on the
 * machine, then calls start(), which builds a session on it and runs the console's start-up. Keys
 * go in through the fake console; results are read back from the machine's screen cells, from the
 * byte stream the fake console collected, or from the session's flags. The machine outlives a
 * session, so what was set on it before start() is what the start-up finds.
 */
#include "comm/local_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/input.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "session/services.h"
#include "session/session.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"

namespace comm {
namespace {

class LocalConsoleTest : public ::testing::Test {
 protected:
  LocalConsoleTest() {
    // The machine is built from these parts, so the fake console has to be among them first.
    host.parts().console = &console;
    machine = std::make_unique<pc::Machine>(host.parts());
  }

  // The session is made after a test has chosen the display and the environment.
  session::Session& start() {
    services.reset();  // it is installed in the session it replaces
    s = std::make_unique<session::Session>(*machine);
    services = std::make_unique<session::Services>(*s);
    // Comes last, since it reads the screen and environment the test prepared and replaces the
    // session's default window height and video path.
    init_local_console(*s);
    return *s;
  }

  // Reads the machine's own cells, columns and rows counted from 1, so it also sees the status
  // rows outside the text window.
  std::string row_text(int row, int from, int count) {
    std::string t;
    for (int c = from; c < from + count; ++c) {
      t += static_cast<char>(machine->screen.char_at(c, row));
    }
    return t;
  }

  // The order matters: members are destroyed from the last to the first, so the services go before
  // their session, the session before its machine, and the machine before the fakes it was built
  // on.
  rig::FakeHost host;
  rig::FakeConsole console;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<session::Session> s;
  std::unique_ptr<session::Services> services;
};

// One start-up: the display and environment going in, the expected video path and text window
// height coming out.
struct StartCase {
  const char* name;
  pc::VideoAdapter adapter;
  int rows;
  const char* pcb;    // nullptr: not set
  const char* ovcrt;  // nullptr: not set
  bool direct_video;
  int window_bottom;
};

TEST_F(LocalConsoleTest, StartUpChoosesWindowHeightAndVideoPath) {
  // With direct video on EGA or VGA the text window is the screen less two status rows: 50 gives
  // 48, 43 gives 41. Through the BIOS it stays at 23 even on a 50-row screen. "/BIO" counts only
  // in capitals, and an empty OVCRT counts as not set.
  const StartCase cases[] = {
      {"VGA 25 rows", pc::VideoAdapter::vga, 25, nullptr, nullptr, true, 23},
      {"VGA 50 rows", pc::VideoAdapter::vga, 50, nullptr, nullptr, true, 48},
      {"EGA 43 rows", pc::VideoAdapter::ega, 43, nullptr, nullptr, true, 41},
      {"CGA", pc::VideoAdapter::cga, 25, nullptr, nullptr, true, 23},
      {"monochrome", pc::VideoAdapter::mda, 25, nullptr, nullptr, true, 23},
      {"PCB /BIO", pc::VideoAdapter::vga, 50, "/X /BIO:2", nullptr, false, 23},
      {"PCB lower-case /bio", pc::VideoAdapter::vga, 50, "/bio", nullptr, true, 48},
      {"OVCRT set", pc::VideoAdapter::vga, 50, nullptr, "1", false, 23},
      {"OVCRT empty", pc::VideoAdapter::vga, 50, nullptr, "", true, 48},
  };
  for (const auto& c : cases) {
    machine->screen.set_adapter(c.adapter, c.rows);
    // The environment lasts from case to case, so both variables are removed before a case sets
    // its own.
    host.environment.unset("PCB");
    host.environment.unset("OVCRT");
    if (c.pcb != nullptr) host.environment.set("PCB", c.pcb);
    if (c.ovcrt != nullptr) host.environment.set("OVCRT", c.ovcrt);
    session::Session& ss = start();
    // The choice is held twice, in the session's state and in the screen itself, and the two must
    // agree.
    EXPECT_EQ(ss.local.direct_video, c.direct_video) << c.name;
    EXPECT_EQ(machine->screen.direct_video(), c.direct_video) << c.name;
    EXPECT_EQ(ss.local.window_bottom, c.window_bottom) << c.name;
    // The full window takes in the status area.
    EXPECT_EQ(machine->screen.window_top(), 1) << c.name;
    EXPECT_EQ(machine->screen.window_bottom(), c.window_bottom + 2) << c.name;
  }
}

TEST_F(LocalConsoleTest, InterpreterStartsFromTheScreensColours) {
  machine->screen.set_attribute(0x1E);
  session::Session& ss = start();
  // 0x1E splits into background 1 and foreground 14; the interpreter keeps only the low three bits
  // of the foreground, 6, and leaves the bright bit out.
  EXPECT_EQ(ss.local.ansi.ansi_fg, 6);
  EXPECT_EQ(ss.local.ansi.ansi_bg, 1);
  // Bold alone adds 8 to the remembered foreground 6 and keeps background 1, which gives 0x1E
  // again. Starting from the default 7 on 0 would give 0x0F.
  local_write(ss, "\x1b[1m");
  EXPECT_EQ(local_attribute(ss), 0x1E);
}

TEST_F(LocalConsoleTest, LocalWriteStreamsTheBytesAndDrawsTheScreen) {
  session::Session& ss = start();
  local_write(ss, "\x1b[2;3HHello\x1b[1;31m!");
  // The stream carries the sequences unchanged; only the screen shows them interpreted.
  EXPECT_EQ(console.output(), "\x1b[2;3HHello\x1b[1;31m!");
  EXPECT_EQ(console.row_text(2).substr(2, 6), "Hello!");
  // Cells run row by row from 0, so 80 + 7 is row 2, column 8, right after "Hello" in columns 3 to
  // 7. The high byte is the attribute.
  EXPECT_EQ(console.last_cells()[80 + 7] >> 8, 0x0C);  // "!" in bright red
  EXPECT_TRUE(ss.console.cursor_moved);
  ss.console.cursor_moved = false;
  // A line end, an erase and a colour change are not positioning sequences, so the flag must stay
  // clear.
  local_write(ss, "plain\r\n\x1b[K\x1b[0m");
  EXPECT_FALSE(ss.console.cursor_moved);
}

TEST_F(LocalConsoleTest, CursorOperations) {
  session::Session& ss = start();
  local_text_window(ss, 23);
  local_goto(ss, 0, -3);
  EXPECT_EQ(local_where_x(ss), 1);
  EXPECT_EQ(local_where_y(ss), 1);
  local_goto(ss, 40, 12);
  local_goto(ss, 40, 24);  // below the text window: ignored
  EXPECT_EQ(local_where_y(ss), 12);
  // local_goto never reports a move; local_position below does, even when the target is refused.
  EXPECT_FALSE(ss.console.cursor_moved);
  local_position(ss, 5, 30);  // outside, but still counts as a move
  EXPECT_TRUE(ss.console.cursor_moved);
  EXPECT_EQ(local_where_x(ss), 40);
}

TEST_F(LocalConsoleTest, AttributeOperations) {
  session::Session& ss = start();
  local_normal_colour(ss);
  EXPECT_EQ(local_attribute(ss), 0x0F);
  // Two colour changes follow, so the restore must return to the saved value and not just to the
  // previous one.
  save_local_attribute(ss);
  local_reverse_colour(ss);
  EXPECT_EQ(local_attribute(ss), 0x70);
  local_blink_reverse_colour(ss);
  EXPECT_EQ(local_attribute(ss), 0xF0);
  restore_local_attribute(ss);
  EXPECT_EQ(local_attribute(ss), 0x0F);
}

TEST_F(LocalConsoleTest, ParkedCursorIsBelowTheStatusArea) {
  session::Session& ss = start();
  // With window_bottom at 23 the status area is rows 24 and 25, which makes row 26 the first one
  // below it.
  park_local_cursor(ss);
  EXPECT_EQ(machine->screen.cursor_row(), 25);  // row 26 counted from 1: off the screen
  EXPECT_EQ(machine->screen.cursor_column(), 0);
  local_write(ss, "x");
  EXPECT_EQ(console.last_cursor_row(), 24);  // writing brings it back into the window
}

TEST_F(LocalConsoleTest, ExtendedKeyComesInTwoPartsAndTheHandlerTakesTheSecond) {
  session::Session& ss = start();
  console.type_extended(pc::scan::f1);
  console.type("a");
  ASSERT_TRUE(local_key_pressed(ss));
  EXPECT_EQ(read_local_key(ss), 0);
  // F1 does nothing, but its scan code must be consumed, or the next read would give that instead
  // of "a".
  sysop_function_key(ss);
  EXPECT_FALSE(ss.state.session_over);
  EXPECT_EQ(read_local_key(ss), 'a');
  EXPECT_FALSE(local_key_pressed(ss));
}

TEST_F(LocalConsoleTest, GetKeyGivesNoKeyCodeForAFunctionKey) {
  session::Session& ss = start();
  ss.sys.record.fill(' ');
  ss.state.local_mode = true;
  // Each extended key, function key or arrow, must use up exactly one get_key call. If a scan code
  // leaked through, "y" would not be the third result.
  console.type_extended(static_cast<std::uint8_t>(pc::scan::f1 + 1));
  console.type_extended(pc::scan::up);
  console.type("y");
  EXPECT_EQ(console::get_key(ss), console::no_key_code);
  EXPECT_EQ(console::get_key(ss), console::no_key_code);
  EXPECT_EQ(console::get_key(ss), 'y');
}

TEST_F(LocalConsoleTest, F10EndsTheSession) {
  session::Session& ss = start();
  console.type_extended(pc::scan::f10);
  // The handler may be called only after this 0, because it takes the next byte as a scan code.
  ASSERT_EQ(read_local_key(ss), 0);
  sysop_function_key(ss);
  EXPECT_TRUE(ss.state.session_over);
}

TEST_F(LocalConsoleTest, EndOfLocalInputEndsTheSession) {
  session::Session& ss = start();
  console.type("q");
  // The end is queued behind "q": the key must still be delivered, and only then does the next
  // local_key_pressed end the session.
  console.end_input();
  EXPECT_TRUE(local_key_pressed(ss));
  EXPECT_FALSE(local_input_ended(ss));
  EXPECT_EQ(read_local_key(ss), 'q');
  EXPECT_FALSE(ss.state.session_over);
  EXPECT_TRUE(local_input_ended(ss));
  EXPECT_FALSE(local_key_pressed(ss));
  EXPECT_TRUE(ss.state.session_over);
}

TEST_F(LocalConsoleTest, AConsoleWithoutKeysNeverEndsTheSession) {
  session::Session& ss = start();
  // No key waiting is not the same as input ended.
  EXPECT_FALSE(local_key_pressed(ss));
  EXPECT_FALSE(ss.state.session_over);
}

TEST_F(LocalConsoleTest, StatusLineShowsTheCallerBelowTheWindow) {
  session::Session& ss = start();
  ss.state.user_name = "JOHN DOE";
  ss.state.security_level = 20;
  ss.state.program_name = "Tallyscope 1.7";
  ss.config.node_number = std::make_unique<std::string>("3");
  show_status_line(ss);  // not open yet: the full window's last rows are left alone
  EXPECT_EQ(row_text(24, 1, 80), std::string(80, ' '));
  open_status_area(ss);
  local_goto(ss, 7, 9);
  // Green differs from both status attributes, so a colour left behind by the drawing would show
  // in the check below.
  local_write(ss, "\x1b[32m");
  // Empties the collected stream so that the later check covers show_status_line alone.
  console.clear_output();
  show_status_line(ss);
  const std::string status = row_text(24, 1, 80);
  EXPECT_NE(status.find("JOHN DOE"), std::string::npos) << status;
  EXPECT_NE(status.find("Node 3"), std::string::npos) << status;
  EXPECT_NE(status.find("Sec 20"), std::string::npos) << status;
  // Only the label is matched, as the minutes come from the session's events.
  EXPECT_NE(status.find("Left "), std::string::npos) << status;
  EXPECT_NE(status.find("Tallyscope 1.7"), std::string::npos) << status;
  EXPECT_NE(row_text(25, 1, 80).find("F10"), std::string::npos);
  // Window, cursor and colour as they were; nothing went into the local output stream.
  EXPECT_EQ(local_where_x(ss), 7);
  EXPECT_EQ(local_where_y(ss), 9);
  EXPECT_EQ(machine->screen.window_bottom(), 23);
  EXPECT_EQ(local_attribute(ss), 0x02);
  EXPECT_EQ(console.output(), "");
  // Scrolling the text window leaves the status area alone.
  for (int i = 0; i < 30; ++i) local_write(ss, "text\r\n");
  // Thirty line ends from row 9 go well past row 23, so the text window has really scrolled.
  EXPECT_EQ(row_text(24, 1, 80), status);
  clear_status_area(ss);
  EXPECT_EQ(row_text(24, 1, 80), std::string(80, ' '));
  EXPECT_EQ(row_text(25, 1, 80), std::string(80, ' '));
  show_status_line(ss);  // a late refresh after the area was taken away draws nothing
  EXPECT_EQ(row_text(24, 1, 80), std::string(80, ' '));
}

TEST_F(LocalConsoleTest, OpeningTheStatusAreaKeepsTextOutOfIt) {
  session::Session& ss = start();
  local_goto(ss, 10, 25);  // full window: the last screen row
  local_write(ss, "bottom");
  open_status_area(ss);
  EXPECT_EQ(machine->screen.window_bottom(), 23);
  EXPECT_EQ(local_where_y(ss), 23);
  // The two line ends scrolled "bottom" up out of the status rows.
  EXPECT_EQ(row_text(23, 10, 6), "bottom");
  EXPECT_EQ(row_text(24, 10, 6).find("bottom"), std::string::npos);
}

TEST_F(LocalConsoleTest, FlushDiscardsTypedAheadKeys) {
  session::Session& ss = start();
  // Marks the keys as typed ahead, which lets flush drop them: both the one already fetched by
  // local_key_pressed and those still with the console.
  console.set_keys_typed_ahead(true);
  console.type("abc");
  ASSERT_TRUE(local_key_pressed(ss));
  machine->keyboard.flush();
  EXPECT_FALSE(local_key_pressed(ss));
}

TEST_F(LocalConsoleTest, FlushLeavesAScriptedKeyboardsKeys) {
  session::Session& ss = start();
  console.type("ab");
  ASSERT_TRUE(local_key_pressed(ss));  // "a" now waits in the BIOS buffer
  // Without the typed-ahead setting, flush must keep even the key already fetched, and the order
  // of the keys.
  machine->keyboard.flush();
  ASSERT_TRUE(local_key_pressed(ss));
  EXPECT_EQ(read_local_key(ss), 'a');  // taken from the script, not typed ahead of anything
  EXPECT_EQ(read_local_key(ss), 'b');
}

}  // namespace
}  // namespace comm
