/*
 * Exercises the round trip of PCBOARD.SYS on a board set up for each test: the fields derived from
 * it, the callers turned away, and the bytes on disk after a write that works or fails. An image
 * from sample_sys is altered at the field offsets and handed to read_sys, which stores it and runs
 * read_pcboard_sys. The write tests then change the image in memory, run the write-back and look
 * at the file. The read has to come first, because record_count and tail, set there, decide how
 * many bytes go back. Calls that may end the program go through t.run, which reports the end and
 * its exit code to the test.
 */
#include "session/pcboard_sys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "session/test_board.h"

namespace session {
namespace {

using rig::BoardSession;

// Gives a full 144-byte record followed by tail further bytes. It is a string so that a test can
// overwrite a field at its offset or cut the image short with substr.
std::string sample_sys(int caller = 2, std::size_t tail = 0) {
  auto o = BoardSession::options();
  o.caller = caller;
  o.sys_tail_bytes = tail;
  auto bytes = boardgen::sample_pcboard_sys(o, rig::kLoginMinute);
  return std::string(bytes.begin(), bytes.end());
}

// Holds how the read ended and what the local screen showed. The screen text can lack the error
// message when the image turns the display off, so some tests look in $DOOR.ERR instead.
struct Read {
  rig::Ended end;
  std::string shown;
};

// Stores bytes as PCBOARD.SYS before the session starts, then runs only read_pcboard_sys, not the
// whole door_init. An empty mode leaves the third argument out altogether, which is a case of its
// own for the deletion of $DOOR.BAT.
Read read_sys(BoardSession& t, std::string_view bytes, std::string mode = "") {
  t.host.write_file("PCB/PCBOARD.SYS", bytes);
  std::vector<std::string> args{"C:\\PCB\\TALLY.CNF", "C:\\PCB"};
  if (!mode.empty()) args.push_back(mode);
  t.start(args);
  Read r;
  r.end = t.run([&] { read_pcboard_sys(*t); });
  r.shown = t.take_local();
  return r;
}

TEST(PcboardSysRead, DerivesTheCallersFields) {
  BoardSession t;
  std::string sys = sample_sys();
  sys.replace(kSysLanguage.offset, 2, "FR");  // language ".FR" style extension
  Read r = read_sys(t, sys);
  ASSERT_FALSE(r.end.ended) << r.shown;
  EXPECT_FALSE(t->state.local_mode);
  EXPECT_EQ(t->state.connect_speed_text, "14400");
  EXPECT_TRUE(t->state.graphics_mode);
  EXPECT_EQ(t->state.first_name, "JOHN");
  EXPECT_EQ(t->state.language_ext, "FR");
  EXPECT_EQ(t->sys.record_count, PcboardSys::kRecordSize);
  EXPECT_TRUE(t->sys.tail.empty());
  EXPECT_EQ(t->sys.user_number(), 2);
  EXPECT_EQ(t->sys.login_minute(), rig::kLoginMinute);
}

// Only the first letter decides local mode, so a lone L is enough, and only Y turns graphics on,
// so 7 counts as off. Trimming removes zeros and control codes as well as spaces: 96 followed by
// three zeros becomes 96, and a field of codes 1 and 2 and spaces becomes empty.
TEST(PcboardSysRead, LenientFieldsAsOtherHostsWriteThem) {
  struct Case {
    // Has to fill the field's whole width, since a shorter text would pull every later field
    // forward. The values with zeros or control codes give their length explicitly, because a
    // plain literal would end at its first zero.
    std::string connect;  // the connect speed field
    char graphics;
    bool local;
    const char* speed_text;
    bool graphics_mode;
  };
  const Case cases[] = {
      {"Local", 'N', true, "Local", false},
      {"L    ", 'Y', true, "L", true},
      {std::string("96\0\0\0", 5), 'Y', false, "96", true},
      {"Telne", '7', false, "Telne", false},
      {std::string("\x01\x02   ", 5), 'N', false, "", false},
  };
  for (const Case& c : cases) {
    BoardSession t;
    std::string sys = sample_sys();
    sys.replace(kSysConnectSpeed.offset, kSysConnectSpeed.width, c.connect);
    sys[kSysGraphics.offset] = c.graphics;
    Read r = read_sys(t, sys);
    ASSERT_FALSE(r.end.ended) << r.shown;
    EXPECT_EQ(t->state.local_mode, c.local) << c.speed_text;
    EXPECT_EQ(t->state.connect_speed_text, c.speed_text);
    EXPECT_EQ(t->state.graphics_mode, c.graphics_mode);
  }
}

TEST(PcboardSysRead, NobodyLoggedInEndsWithTheUserNumberAndRemovesDoorBat) {
  struct Case {
    std::string number;  // the user number field
    char name_start;     // the first byte of the full name
    std::string mode;
    // The two bytes of the number field read as a little-endian word: two spaces are 0x2020, or
    // 8224, and "-1" is 0x2D then 0x31, so 0x312D, or 12589. A valid number such as 2 still fails
    // when the name starts with a space or a zero.
    std::uint16_t u;
    // The batch file goes when the mode is left out, N or R, and stays for G.
    bool door_bat_removed;
  };
  const Case cases[] = {
      {"  ", 'J', "", 8224, true},
      {"-1", 'J', "", 12589, true},
      {"-1", 'J', "N", 12589, true},
      {"-1", 'J', "R", 12589, true},
      {"-1", 'J', "G", 12589, false},
      {std::string("\x02\x00", 2), ' ', "", 2, true},
      {std::string("\x02\x00", 2), '\0', "", 2, true},
  };
  for (const Case& c : cases) {
    BoardSession t;
    t.host.write_file("PCB/$DOOR.BAT", "tallyscope\r\n");
    std::string sys = sample_sys();
    sys.replace(kSysUserNumber.offset, kSysUserNumber.width, c.number);
    sys[kSysFullName.offset] = c.name_start;
    Read r = read_sys(t, sys, c.mode);
    EXPECT_EQ(r.end.exit_code, 99) << c.u;
    EXPECT_EQ(t->console.macro_params.macro_word6, c.u);
    // Message numbers are shown with their thousands grouped.
    std::string u = c.u == 8224 ? "8,224" : c.u == 12589 ? "12,589" : "2";
    EXPECT_NE(r.shown.find("Error: Not Logged In or Invalid User Number in PCBOARD.SYS! U=" + u),
              std::string::npos)
        << r.shown;
    EXPECT_EQ(t.host.exists("PCB/$DOOR.BAT"), !c.door_bat_removed) << c.mode;
  }
}

TEST(PcboardSysRead, MissingFileIsFatalWithCode9990) {
  BoardSession t;
  // The session is started without read_sys here, as that would create the very file that has to
  // be missing.
  t.start_remote();
  auto r = t.run([&] { read_pcboard_sys(*t); });
  EXPECT_EQ(r.exit_code, 99);
  // The image is zeros by now, display flag included: the message is in the error file.
  EXPECT_NE(t.file("$DOOR.ERR").find(" Error: [9,990] Can't open: C:\\PCB\\PCBOARD.SYS"),
            std::string::npos);
}

TEST(PcboardSysRead, ShortFilesKeepZerosAndOnlyTheirBytesCount) {
  // The sizes run from nothing to one byte short of a full record, so each first read is a short
  // one and the reader stops there with an empty tail.
  for (std::size_t size : {0u, 1u, 24u, 110u, 128u, 143u}) {
    BoardSession t;
    Read r = read_sys(t, sample_sys().substr(0, size));
    // The byte at the name's offset exists only when size is greater than that offset. Otherwise
    // the record holds zero there, and a code of 32 or less means no caller.
    if (size <= kSysFullName.offset) {
      // The name never arrived: nobody is logged in.
      EXPECT_EQ(r.end.exit_code, 99) << size;
      continue;
    }
    ASSERT_FALSE(r.end.ended) << size;
    EXPECT_EQ(t->sys.record_count, size);
    for (std::size_t i = size; i < PcboardSys::kRecordSize; ++i) {
      EXPECT_EQ(t->sys.record[i], 0) << i;
    }
  }
}

TEST(PcboardSysWrite, A128ByteFileGoesBackAs128Bytes) {
  BoardSession t;
  t.board();
  std::string sys = sample_sys().substr(0, 128);
  ASSERT_FALSE(read_sys(t, sys).end.ended);
  // The USERS record is not read in this test, so the last conference is set by hand. The write
  // puts it into the image at exit_conference, but only record_count bytes, here 128, go to the
  // file.
  t->user.set_last_conference(7);
  ASSERT_FALSE(t.run([&] { write_pcboard_sys(*t); }).ended);
  EXPECT_EQ(t.file("PCB/PCBOARD.SYS"), sys);  // exit_conference lies beyond what was read
  EXPECT_FALSE(t.host.exists("PCB/PCBOARD.$$$"));
}

TEST(PcboardSysWrite, EveryByteAfterTheRecordComesBackHoweverMany) {
  // The largest tail needs more than one pass of the 32768-byte chunk both ways: 70000 bytes are
  // two full chunks and 4464 more. 1001 adds an odd length, and 5000 less 144 makes a file of 5000
  // bytes in all.
  for (std::size_t tail : {1000u, 1001u, 5000u - 144u, 70000u}) {
    BoardSession t;
    std::string sys = sample_sys(2, tail);
    ASSERT_FALSE(read_sys(t, sys).end.ended);
    EXPECT_EQ(t->sys.tail.size(), tail);
    t->user.set_last_conference(7);
    ASSERT_FALSE(t.run([&] { write_pcboard_sys(*t); }).ended);
    std::string back = t.file("PCB/PCBOARD.SYS");
    ASSERT_EQ(back.size(), sys.size());
    std::string expected = sys;
    expected[kSysExitConference.offset] = 7;  // the USERS record's last conference
    // The conference is a word with its low byte first, so 7 is stored as 7 and 0.
    expected[kSysExitConference.offset + 1] = 0;
    EXPECT_EQ(back, expected);
  }
}

TEST(PcboardSysWrite, BlankedAfterACarrierLossKeepsTheFlagsBeforeOffset9) {
  BoardSession t;
  std::string sys = sample_sys(2, 20);
  // A value that is not a space, so that blanking which reached back over this flag would show.
  sys[kSysSysopNext.offset] = 'X';
  ASSERT_FALSE(read_sys(t, sys).end.ended);
  ASSERT_FALSE(t.run([&] { write_pcboard_sys_blanked(*t); }).ended);
  std::string back = t.file("PCB/PCBOARD.SYS");
  ASSERT_EQ(back.size(), sys.size());
  const RecordField blanked = kSysBlankedWhenLost;
  // Display, printer, page bell, alarm and sysop next come before the blanked bytes.
  EXPECT_EQ(back.substr(0, blanked.offset), sys.substr(0, blanked.offset));
  EXPECT_EQ(back.substr(blanked.offset, blanked.width), std::string(blanked.width, ' '));
  // The comparison stops at exit_conference because the write sets that field from the USERS
  // record, whatever the file held.
  const std::size_t kept = kSysExitConference.offset - blanked.end();
  EXPECT_EQ(back.substr(blanked.end(), kept), sys.substr(blanked.end(), kept));
  EXPECT_EQ(back.substr(PcboardSys::kRecordSize), sys.substr(PcboardSys::kRecordSize));
}

TEST(PcboardSysWrite, AFailedWriteLeavesTheFilePcboardWrote) {
  struct Case {
    rig::FileFault fault;
    const char* message;
  };
  const Case cases[] = {
      {{rig::FileOp::kWrite, "PCBOARD.$$$", 0, 100u, 0, 1},
       "WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS"},
      {{rig::FileOp::kWrite, "PCBOARD.$$$", 0, 0u, 1, -1},
       "WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS"},
      {{rig::FileOp::kCreate, "PCBOARD.$$$", 5, std::nullopt, 0, 1},
       "[112] Can't open: C:\\PCB\\PCBOARD.SYS"},
  };
  for (const Case& c : cases) {
    // The fault is set only after the read, so it meets the write-back alone. The image is changed
    // in memory first, and the file must still equal the bytes PCBoard wrote. The messages name
    // PCBOARD.SYS although the copy failed, as the writer puts the target's path in them.
    BoardSession t(true);
    std::string sys = sample_sys(2, 3000);
    ASSERT_FALSE(read_sys(t, sys).end.ended);
    t->sys.set_minutes_left_field(1);
    t.faulty->fail(c.fault);
    auto r = t.run([&] { write_pcboard_sys(*t); });
    EXPECT_EQ(r.exit_code, 99) << c.message;
    EXPECT_NE(t.take_local().find(c.message), std::string::npos) << c.message;
    EXPECT_EQ(t.file("PCB/PCBOARD.SYS"), sys);
    EXPECT_FALSE(t.host.exists("PCB/PCBOARD.$$$"));
  }
}

TEST(PcboardSysWrite, TheFileKeepsTheNameTheHostGaveIt) {
  // A host on a case-sensitive file system may write the file in lower case and read it back
  // under that name only.
  for (const char* name : {"pcboard.sys", "PcBoard.Sys", "PCBOARD.SYS"}) {
    BoardSession t;
    std::string sys = sample_sys();
    // Written directly rather than through read_sys, which always uses the upper-case name.
    t.host.write_file(std::string("PCB/") + name, sys);
    t.start({"C:\\PCB\\TALLY.CNF", "C:\\PCB"});
    ASSERT_FALSE(t.run([&] { read_pcboard_sys(*t); }).ended) << name;
    t->sys.set_minutes_left_field(33);
    ASSERT_FALSE(t.run([&] { write_pcboard_sys(*t); }).ended) << name;
    std::vector<std::string> in_pcb;
    for (const auto& e : std::filesystem::directory_iterator(t.host.path("PCB"))) {
      in_pcb.push_back(e.path().filename().string());
    }
    // Exactly one entry may remain: the copy must be gone, and no second file may appear under
    // another spelling of the name.
    EXPECT_EQ(in_pcb, std::vector<std::string>{name});
    std::string back = t.file(std::string("PCB/") + name);
    ASSERT_EQ(back.size(), sys.size()) << name;
    EXPECT_EQ(back[kSysMinutesLeft.offset], 33) << name;
  }
}

// The image is written under PCBOARD.$$$ and moved into place by replace_file, so a fault on
// creating or writing PCBOARD.SYS does not stop it while that replace works.
TEST(PcboardSysWrite, WhenPcboardSysItselfCannotBeWrittenTheCompleteCopyTakesItsPlace) {
  const rig::FileFault faults[] = {
      rig::FileFault::cut(rig::FileOp::kWrite, "PCBOARD.SYS", 100),
      rig::FileFault::fails(rig::FileOp::kCreate, "PCBOARD.SYS", 5),
  };
  for (const rig::FileFault& fault : faults) {
    BoardSession t(true);
    std::string sys = sample_sys(2, 3000);
    ASSERT_FALSE(read_sys(t, sys).end.ended);
    t->sys.set_minutes_left_field(33);
    t.faulty->fail(fault);
    ASSERT_FALSE(t.run([&] { write_pcboard_sys(*t); }).ended);
    std::string back = t.file("PCB/PCBOARD.SYS");
    ASSERT_EQ(back.size(), sys.size());
    EXPECT_EQ(back[kSysMinutesLeft.offset], 33);
    EXPECT_EQ(back.substr(PcboardSys::kRecordSize), sys.substr(PcboardSys::kRecordSize));
    EXPECT_FALSE(t.host.exists("PCB/PCBOARD.$$$"));
  }
}

// PCBOARD.SYS is never opened for writing: the whole new image reaches it in one replace, so a
// door ended at any moment leaves the file PCBoard wrote or the complete new one.
TEST(PcboardSysWrite, TheOldFileIsReplacedInOneStepAndNeverWrittenInPlace) {
  BoardSession t(true);
  std::string sys = sample_sys(2, 70000);
  ASSERT_FALSE(read_sys(t, sys).end.ended);
  t->sys.set_minutes_left_field(33);
  // Drops the calls made by the start and the read, leaving only those of the write-back to be
  // checked.
  t.faulty->clear_calls();
  ASSERT_FALSE(t.run([&] { write_pcboard_sys(*t); }).ended);
  std::string expected = sys;
  expected[kSysMinutesLeft.offset] = 33;
  expected[kSysMinutesLeft.offset + 1] = 0;
  EXPECT_EQ(t.file("PCB/PCBOARD.SYS"), expected);
  EXPECT_FALSE(t.host.exists("PCB/PCBOARD.$$$"));

  std::vector<std::string> replaced;
  for (const rig::FileCall& c : t.faulty->calls()) {
    // Removal counts as a write here: deleting the old file before renaming the copy would leave a
    // moment with no PCBOARD.SYS at all.
    const bool writes = c.op == rig::FileOp::kCreate || c.op == rig::FileOp::kWrite ||
                        c.op == rig::FileOp::kTruncate || c.op == rig::FileOp::kRemove;
    if (writes) {
      EXPECT_EQ(c.path.find("PCBOARD.SYS"), std::string::npos) << c.path;
    }
    if (c.op == rig::FileOp::kReplace) replaced.push_back(c.path + " -> " + c.target);
  }
  EXPECT_EQ(replaced, std::vector<std::string>{"C:\\PCB\\PCBOARD.$$$ -> C:\\PCB\\PCBOARD.SYS"});
}

TEST(PcboardSysWrite, WhenTheHostCannotReplaceTheFileTheImageGoesIntoItItself) {
  BoardSession t(true);
  std::string sys = sample_sys(2, 3000);
  ASSERT_FALSE(read_sys(t, sys).end.ended);
  t->sys.set_minutes_left_field(33);
  // With the replace refused, the writer creates PCBOARD.SYS itself, writes record and tail into
  // it, and deletes the copy only once both are complete.
  t.faulty->fail(rig::FileFault::fails(rig::FileOp::kReplace, "PCBOARD", 5));
  ASSERT_FALSE(t.run([&] { write_pcboard_sys(*t); }).ended);
  std::string back = t.file("PCB/PCBOARD.SYS");
  ASSERT_EQ(back.size(), sys.size());
  EXPECT_EQ(back[kSysMinutesLeft.offset], 33);
  EXPECT_EQ(back.substr(PcboardSys::kRecordSize), sys.substr(PcboardSys::kRecordSize));
  EXPECT_FALSE(t.host.exists("PCB/PCBOARD.$$$"));
}

TEST(PcboardSysRead, ACopyLeftByAnEndedDoorIsDeletedAtStartUp) {
  BoardSession t;
  t.host.write_file("PCB/PCBOARD.$$$", "half an image");
  ASSERT_FALSE(read_sys(t, sample_sys()).end.ended);
  EXPECT_FALSE(t.host.exists("PCB/PCBOARD.$$$"));
}

// A link planted as PCBOARD.$$$ never receives the image (the caller's password is in it): a link
// that can go is deleted and a file of the door's own is written; one that cannot go stops the
// write-back with the create failure, and PCBOARD.SYS stays as PCBoard wrote it.
TEST(PcboardSysWrite, ALinkPlantedAsTheCopyNeverReceivesTheImage) {
  for (const bool dangling : {false, true}) {
    BoardSession t;
    std::string sys = sample_sys(2, 100);
    ASSERT_FALSE(read_sys(t, sys).end.ended);
    t.host.write_file("elsewhere/target", "not the door's");
    const std::string target = t.host.path(dangling ? "elsewhere/none" : "elsewhere/target");
    // Planted after the read, since read_pcboard_sys deletes whatever it can under this name.
    std::filesystem::create_symlink(target, t.host.path("PCB/PCBOARD.$$$"));
    t->sys.set_minutes_left_field(33);
    auto r = t.run([&] { write_pcboard_sys(*t); });
    EXPECT_EQ(t.file("elsewhere/target"), "not the door's");
    // Creating a file through the dangling link would bring this target into being.
    EXPECT_FALSE(t.host.exists("elsewhere/none"));
    if (dangling) {
      EXPECT_EQ(r.exit_code, 99);
      EXPECT_NE(t.take_local().find("[112] Can't open: C:\\PCB\\PCBOARD.SYS"), std::string::npos);
      EXPECT_EQ(t.file("PCB/PCBOARD.SYS"), sys);
    } else {
      EXPECT_FALSE(r.ended);
      EXPECT_EQ(t.file("PCB/PCBOARD.SYS")[kSysMinutesLeft.offset], 33);
      // The replace must put a file of the door's own in place, not carry the link over to
      // PCBOARD.SYS.
      EXPECT_FALSE(std::filesystem::is_symlink(t.host.path("PCB/PCBOARD.SYS")));
    }
  }
}

TEST(PcboardSysRead, RandomBytesNeverCrash) {
  // The fixed seed gives the same 40 images on each run, so a failing round can be repeated. Sizes
  // from 0 to 399 fall on both sides of the 144-byte record.
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    std::size_t size = rng() % 400;
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
    // Half of them pass the name test.
    if (round % 2 == 0 && size > 90) bytes[kSysFullName.offset] = 'A';
    BoardSession t;
    Read r = read_sys(t, bytes);
    if (r.end.ended) {
      EXPECT_EQ(r.end.exit_code, 99);
      // The display field may be off, so the error file is where the message surely is.
      EXPECT_NE(t.file("$DOOR.ERR").find("Not Logged In"), std::string::npos) << r.shown;
    } else {
      // No byte is lost or counted twice: 399 bytes split into 144 and 255, while 100 bytes all
      // stay in the record.
      EXPECT_EQ(t->sys.record_count + t->sys.tail.size(), size);
      EXPECT_LE(t->state.connect_speed_text.size(), 5u);
    }
  }
}

}  // namespace
}  // namespace session
