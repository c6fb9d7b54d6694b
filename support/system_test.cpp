/*
 * Checks the system routines against a whole machine running on a fake host. Each test sets up the
 * host or the machine, calls a routine through the session, and then looks at what changed: the
 * idle count, the keyboard, the files or the screen cells.
 */
#include "support/system.h"

#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "session/services.h"
#include "testing/fake_host.h"

namespace support {
namespace {

// The members build on one another in this order: the machine takes the host's parts, the session
// the machine, and the services the session. Reordering them would use a member before it is
// constructed.
class SystemTest : public ::testing::Test {
 protected:
  rig::FakeHost host;
  pc::Machine machine{host.parts()};
  session::Session s{machine};
  session::Services services{s};
};

// Blanks are not trimmed, so " ON" and "ON" with blanks behind it both count as off.
TEST_F(SystemTest, EnvSwitchOnIgnoresCaseOnly) {
  struct Case {
    const char* value;  // nullptr: not set
    bool on;
  } cases[] = {{"ON", true},   {"on", true},     {"On", true},
               {"ONX", false}, {" ON", false},   {"OFF", false},
               {"", false},    {nullptr, false}, {"ON                    ", false}};
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      host.environment.unset("NO16550");
    } else {
      host.environment.set("NO16550", c.value);
    }
    EXPECT_EQ(env_switch_on(s, "NO16550"), c.on) << (c.value ? c.value : "(unset)");
  }
}

TEST_F(SystemTest, EnvSwitchOnLooksAtFirst20Characters) {
  // "on" and 18 blanks fill the 20 characters. The x is cut off, but the blanks remain and the
  // comparison with "ON" fails.
  host.environment.set("PRODEBUG", "on" + std::string(18, ' ') + "x");
  EXPECT_FALSE(env_switch_on(s, "PRODEBUG"));
}

TEST_F(SystemTest, GiveUpTimeSliceFindsTheMachinesServiceAndWaitsThere) {
  EXPECT_EQ(s.support.multitasker_kind, MultitaskerKind::undetected);
  const auto before = host.clock.idle_count();
  give_up_time_slice(s);
  EXPECT_EQ(s.support.multitasker_kind, MultitaskerKind::machine);
  give_up_time_slice(s);
  // Both calls waited: the first one detects the service and goes on to use it at once.
  EXPECT_EQ(host.clock.idle_count(), before + 2);
}

TEST_F(SystemTest, GiveUpTimeSliceWithNoMultitaskerDoesNothing) {
  // Set by hand, because detection replaces only the undetected state.
  s.support.multitasker_kind = MultitaskerKind::none;
  const auto before = host.clock.idle_count();
  give_up_time_slice(s);
  EXPECT_EQ(host.clock.idle_count(), before);
}

TEST_F(SystemTest, FlushLocalKeysDiscardsTypeAhead) {
  machine.keyboard.press(pc::char_key('y'));
  machine.keyboard.press(pc::extended_key(pc::scan::f1));
  // Makes sure keys were waiting, so that the empty keyboard below is the flush's doing.
  ASSERT_TRUE(machine.keyboard.key_waiting());
  flush_local_keys(s);
  EXPECT_FALSE(machine.keyboard.key_waiting());
}

TEST_F(SystemTest, CanOpenFileProbesAndClosesAgain) {
  host.write_file("PCB/$$TEMP$$.010", "hits");
  EXPECT_TRUE(can_open_file(s, "C:\\PCB\\$$TEMP$$.010"));
  EXPECT_FALSE(can_open_file(s, "C:\\PCB\\MISSING.TXT"));
  EXPECT_FALSE(can_open_file(s, "Q:\\NOWHERE\\X"));
  EXPECT_FALSE(can_open_file(s, ""));
  // Every probe gave its handle back: more probes than there are handle slots still succeed.
  for (int i = 0; i < 2 * pc::Dos::kHandleSlots; ++i) {
    ASSERT_TRUE(can_open_file(s, "C:\\PCB\\$$TEMP$$.010")) << i;
  }
  // The file was not changed or removed by the probe.
  EXPECT_EQ(host.read_file("PCB/$$TEMP$$.010"), "hits");
}

TEST_F(SystemTest, CanOpenFileCutsTheNameTo80Characters) {
  const std::string dir(70, 'D');
  const std::string prefix = "C:\\" + dir + "\\";  // 74 characters
  host.write_file(dir + "/ABCDEF", "x");
  ASSERT_TRUE(can_open_file(s, prefix + "ABCDEF"));     // exactly 80
  // 83 characters are cut to the 80 of the existing file's path.
  EXPECT_TRUE(can_open_file(s, prefix + "ABCDEFXYZ"));  // read as its first 80
  // 79 characters are not cut and name a file that does not exist.
  EXPECT_FALSE(can_open_file(s, prefix + "ABCDE"));
}

TEST_F(SystemTest, ScreenSegmentFollowsTheVideoMode) {
  EXPECT_EQ(screen_segment(s), 0xB800);
  machine.screen.set_adapter(pc::VideoAdapter::mda);
  EXPECT_EQ(screen_segment(s), 0xB000);
  machine.screen.set_adapter(pc::VideoAdapter::cga);
  EXPECT_EQ(screen_segment(s), 0xB800);
}

TEST_F(SystemTest, LocalWriteAtWritesCellsWithoutMovingTheCursor) {
  machine.screen.go_to(5, 7);
  const int col = machine.screen.cursor_column();
  const int row = machine.screen.cursor_row();
  local_write_at(s, 1, 1, "12", 15, 0);
  EXPECT_EQ(machine.screen.char_at(1, 1), '1');
  EXPECT_EQ(machine.screen.char_at(2, 1), '2');
  EXPECT_EQ(machine.screen.attr_at(1, 1), 0x0F);
  local_write_at(s, 10, 3, "x", 14, 1);
  // 14 + 16 * 1 = 30, which is 0x1E.
  EXPECT_EQ(machine.screen.attr_at(10, 3), 0x1E);
  EXPECT_EQ(machine.screen.cursor_column(), col);
  EXPECT_EQ(machine.screen.cursor_row(), row);
}

TEST_F(SystemTest, LocalWriteAtRunsOnToTheNextRowAndStaysOnTheScreen) {
  // The first cell is 80 + 78 = 158 counted from 0, so the c lands on 160, the start of row 3.
  local_write_at(s, 79, 2, "abc", 7, 0);
  EXPECT_EQ(machine.screen.char_at(79, 2), 'a');
  EXPECT_EQ(machine.screen.char_at(80, 2), 'b');
  EXPECT_EQ(machine.screen.char_at(1, 3), 'c');
  // Before the first cell and past the last one nothing is written, and nothing breaks.
  local_write_at(s, -5, 1, "123456789", 7, 0);
  // The text starts at cell -6, so 1 to 6 are skipped and the 7 is the first on the screen.
  EXPECT_EQ(machine.screen.char_at(1, 1), '7');
  const int rows = machine.screen.rows();
  // The z would fall on the row below the last, which ends the loop.
  local_write_at(s, 80, rows, "yz", 7, 0);
  EXPECT_EQ(machine.screen.char_at(80, rows), 'y');
  local_write_at(s, 1, 1000000, "q", 7, 0);
  local_write_at(s, 2147483647, 2147483647, "q", 7, 0);
  local_write_at(s, -2147483647, -2147483647, "q", 7, 0);
  // The column is widened to long before 1 is subtracted; in a 32-bit int the smallest value would
  // overflow.
  local_write_at(s, -2147483647 - 1, 1, "q", 7, 0);
}

TEST(BitsSet, AnyCommonBit) {
  // Checked while compiling; the test body does nothing at run time.
  static_assert(bits_set(0x81, 0x01));
  static_assert(!bits_set(0x80, 0x7F));
  static_assert(!bits_set(0, 0xFF));
}

}  // namespace
}  // namespace support
