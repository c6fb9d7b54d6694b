/*
 * Checks which names may be flagged for download and what flagging leaves in PCBSTUFF.KBD. The
 * first test asks flaggable_name directly; the others build a TestDoor, create the stuff file,
 * flag names and compare the file's bytes with the text shown locally. create_stuff_file comes
 * before the first flag_for_download, because it leaves the empty file that the flags are added
 * to.
 */
#include "door/flags.h"

#include <gtest/gtest.h>

#include <string>

#include "door/test_door.h"
#include "session/program_end.h"

namespace door {
namespace {

TEST(Flags, OnlyOneFileNameOrPatternCanBeFlagged) {
  struct Case {
    // A view with its own length, so the entry with an embedded NUL keeps all 8 characters; as a C
    // string it would end after FOO and the NUL would go untested.
    std::string_view name;
    bool ok;
  };
  const Case cases[] = {
      {"FOO.ZIP", true},
      {"FOO*.ZIP", true},
      {"F?O.*", true},
      {"*.*", true},
      {"MY_FILE-1.ARJ", true},
      {"$$TEMP$$.010", true},
      {"A!#%&'()@^`{}~.TXT", true},
      {"CAF\x90.ZIP", true},  // a CP437 letter
      {"", false},
      {"FOO.ZIP;BAR.ZIP", false},  // a second name for the host
      {"FOO ZIP", false},
      {"FOO.ZIP\r", false},
      {"FOO\nG", false},
      {"FOO\x1B[2J", false},
      {std::string_view("FOO\0.ZIP", 8), false},
      {"..\\USERS", false},
      {"C:FOO", false},
      {"/etc/passwd", false},
      {"FOO,BAR", false},
      {"FOO+BAR", false},
      {"FOO\x7F", false},
      {"FOO\xFF", false},
      {"A|B", false},
      {"A<B>C", false},
      {"\"A\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(flaggable_name(c.name), c.ok) << c.name;
}

}  // namespace
}  // namespace door

namespace door {
namespace {

using rig::TestDoor;

TEST(Flags, StuffFileHoldsOneLineOfFlaggedNames) {
  TestDoor t;
  t.host.make_directory("PCB");
  t.host.write_file("PCB/PCBSTUFF.KBD", "OLD CONTENT\r\n");
  create_stuff_file(*t.door, "PCB");
  EXPECT_EQ(t.host.read_file("PCB/PCBSTUFF.KBD"), "");  // replaced: a run without flags
  flag_for_download(*t.door, "FOO.ZIP");
  EXPECT_EQ(t.host.read_file("PCB/PCBSTUFF.KBD"), "FL FOO.ZIP;");  // on the disk at once
  flag_for_download(*t.door, "BAR.ZIP");
  flag_for_download(*t.door, "FOO*.ZIP");
  flag_for_download(*t.door, "FOO.ZIP");
  // "FL " is written once, before the first name, and each name brings its own semicolon. A name
  // flagged twice is listed twice.
  EXPECT_EQ(t.host.read_file("PCB/PCBSTUFF.KBD"), "FL FOO.ZIP;BAR.ZIP;FOO*.ZIP;FOO.ZIP;");
  const std::string shown = t.take_local();
  EXPECT_EQ(rig::count_of(shown, "flagged for download"), 4);
  EXPECT_NE(shown.find("File BAR.ZIP flagged for download"), std::string::npos);
  close_stuff_file(*t.door);
}

TEST(Flags, FailedWriteEndsThroughTheRunTimeErrorReporter) {
  TestDoor t(nullptr, false, true);
  create_stuff_file(*t.door, "");
  // The disk fills up only after the file was created, so the failure falls on the write of the
  // flag.
  t.faulty->disk_full("PCBSTUFF.KBD");
  try {
    flag_for_download(*t.door, "FOO.ZIP");
    ADD_FAILURE() << "the flag was taken as written";
  } catch (const session::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 99);
  }
  const std::string shown = t.take_local();
  EXPECT_NE(shown.find("Runtime error: 101 "), std::string::npos);
  // The success message may follow only a write that worked.
  EXPECT_EQ(shown.find("flagged for download"), std::string::npos);
}

TEST(Flags, NamesThatWouldGiveTheHostMoreAreRefused) {
  TestDoor t;
  create_stuff_file(*t.door, "");  // "\PCBSTUFF.KBD": the root of the current drive
  // A semicolon ends a name in the stuff file, so this would reach the host as two entries.
  flag_for_download(*t.door, "FOO.ZIP;BYE");
  flag_for_download(*t.door, "FOO.ZIP\r\nG");
  flag_for_download(*t.door, "A B");
  // Refused names leave nothing behind, not even the "FL " prefix.
  EXPECT_EQ(t.host.read_file("PCBSTUFF.KBD"), "");
  flag_for_download(*t.door, "OK.ZIP");
  EXPECT_EQ(t.host.read_file("PCBSTUFF.KBD"), "FL OK.ZIP;");  // "FL " still comes first
  const std::string shown = t.take_local();
  EXPECT_EQ(rig::count_of(shown, "is not a file name"), 3);
  EXPECT_EQ(shown.find("BYE flagged"), std::string::npos);
  EXPECT_EQ(shown.find('\r' + std::string("\nG")), std::string::npos);
}

}  // namespace
}  // namespace door
