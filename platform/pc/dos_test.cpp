/*
 * Checks the DOS file, directory, memory, clock and interrupt calls by running them against a fake
 * host and comparing both the DOS result and what the host then holds. Each test starts with its
 * own host and machine, lays out host files, makes calls through the DOS object inside that
 * machine, and looks at the returned value or error code. File tests pass a 16-bit handle from an
 * open or create on to reads, writes, seeks and the close. Host contents are checked through the
 * fake host rather than through a handle, so a wrong result in the DOS layer cannot hide itself.
 */
#include "platform/pc/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/pc/machine.h"
#include "testing/fake_host.h"

namespace pc {
namespace {

// The members are built in declaration order: the host first, then the machine from the host's
// parts, then the reference into that machine. Moving a declaration would make a constructor use a
// member that does not exist yet, whatever order the initialiser list shows.
class DosTest : public ::testing::Test {
 protected:
  DosTest() : m(host.parts()), dos(m.dos) {}

  // Uses EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
  // After a failure the test therefore goes on with whatever value the failed result carried, and
  // later failures in the same test may just follow from this one.
  std::uint16_t open_ok(std::string_view path, std::uint8_t mode) {
    DosResult r = dos.open(path, mode);
    EXPECT_TRUE(r.ok()) << path << " error " << r.error;
    return static_cast<std::uint16_t>(r.value);
  }

  // Reads on from the handle's current position, 64 bytes at a time, until a read gives 0 bytes or
  // fails. An error looks the same as the end of the file here. The guard stops the loop after
  // 1000 reads, about 64,000 bytes, should a read never report the end.
  std::string read_all(std::uint16_t h) {
    std::string out;
    std::uint8_t buf[64];
    for (int guard = 0; guard < 1000; ++guard) {
      DosResult r = dos.read(h, buf, sizeof buf);
      if (!r.ok() || r.value == 0) break;
      out.append(reinterpret_cast<const char*>(buf), r.value);
    }
    return out;
  }

  // The count is cut to 16 bits, so text must stay under 65,536 bytes. Exactly 65,536 would become
  // a write of 0 bytes, which changes the file's size instead of writing.
  DosResult write_text(std::uint16_t h, std::string_view text) {
    return dos.write(h, reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<std::uint16_t>(text.size()));
  }

  rig::FakeHost host;
  Machine m;
  Dos& dos;
};

TEST_F(DosTest, OpenErrorsTellMissingFileFromMissingDirectoryAndDrive) {
  host.make_directory("PCB/MAIN");
  host.write_file("PCB/USERS", "x");
  struct Case {
    const char* path;
    std::uint8_t mode;
    std::uint16_t error;
  } cases[] = {
      {"C:\\PCB\\NOSUCH", 0, dos_error::kFileNotFound},
      {"C:\\PCB\\NODIR\\USERS", 0, dos_error::kPathNotFound},
      {"Q:\\PCB\\USERS", 0, dos_error::kPathNotFound},     // unmapped drive
      {"C:\\PCB\\USERS\\X", 0, dos_error::kPathNotFound},  // a file used as a directory
      {"C:\\PCB\\MAIN", 0, dos_error::kAccessDenied},      // a directory opened as a file
      {"C:\\PCB", 2, dos_error::kAccessDenied},
      {"C:\\PCB\\US*", 0, dos_error::kFileNotFound},  // wildcards name nothing
      {"C:\\PCB\\USERS", 3, dos_error::kInvalidAccessCode},
      {"C:\\PCB\\USERS", 0x70, dos_error::kInvalidAccessCode},
      {"", 0, dos_error::kPathNotFound},
  };
  // A failure has to be visible in all three places a caller may look: the carry flag, the error
  // field and AX.
  for (const Case& c : cases) {
    DosResult r = dos.open(c.path, c.mode);
    EXPECT_TRUE(r.carry()) << c.path;
    EXPECT_EQ(r.error, c.error) << c.path;
    EXPECT_EQ(r.ax(), c.error) << c.path;
  }
}

TEST_F(DosTest, CreateReportsMissingDirectoryAndRefusesDirectories) {
  host.make_directory("PCB");
  EXPECT_EQ(dos.create("C:\\NODIR\\X.TXT").error, dos_error::kPathNotFound);
  EXPECT_EQ(dos.create("C:\\PCB").error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.create("C:\\PCB\\X", attribute::kDirectory).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.create("C:\\PCB\\X", attribute::kVolumeLabel).error, dos_error::kAccessDenied);
  // The refused attributes must be rejected before anything is made, so neither attempt leaves a
  // plain file X behind.
  EXPECT_FALSE(host.exists("PCB/X"));
}

TEST_F(DosTest, NamesAreFoundIgnoringCaseAndCreatedAsGiven) {
  host.write_file("pcb/Users", "abc");
  std::uint16_t h = open_ok("C:\\PCB\\USERS", open_mode::kRead);
  EXPECT_EQ(read_all(h), "abc");
  dos.close(h);

  // The directory is found although its case differs from the usual DOS spelling, and the forward
  // slashes work as separators. The new file's name has no match on the host, so it is made as
  // spelt here.
  DosResult c = dos.create("C:/pcb/NEWFILE.TXT");
  ASSERT_TRUE(c.ok());
  dos.close(static_cast<std::uint16_t>(c.value));
  EXPECT_TRUE(host.exists("pcb/NEWFILE.TXT"));

  // Creating an existing name in another case truncates that file instead of adding a second.
  c = dos.create("C:\\PCB\\users");
  ASSERT_TRUE(c.ok());
  dos.close(static_cast<std::uint16_t>(c.value));
  // The old spelling is still there and is now empty, which shows the create went through the same
  // case-blind lookup as the open.
  EXPECT_EQ(host.read_file("pcb/Users"), "");
  EXPECT_FALSE(host.exists("pcb/users"));
}

TEST_F(DosTest, TrailingDotsOfADosNameAreDropped) {
  host.write_file("PCB/README", "r");
  // Covers a dot after the file name, a dot after a directory name, and several dots in a row.
  for (std::string_view path : {"PCB\\README.", "PCB.\\README", "C:\\PCB\\README..."}) {
    DosResult r = dos.open(path, open_mode::kRead);
    EXPECT_TRUE(r.ok()) << path;
    if (r.ok()) dos.close(static_cast<std::uint16_t>(r.value));
  }
  // The create has to drop the dot too, or the host would get a file called NEW. that a later open
  // of NEW could not match.
  DosResult c = dos.create("PCB\\NEW.");
  ASSERT_TRUE(c.ok());
  dos.close(static_cast<std::uint16_t>(c.value));
  EXPECT_TRUE(host.exists("PCB/NEW"));
}

TEST_F(DosTest, ExactCaseWinsOverOtherSpellings) {
  // Three host files that differ in case alone, which needs a case-sensitive host file system. In
  // byte order DATA comes first, as capital letters sort before small ones, so the spelling dATA,
  // which fits none of them exactly, must reach "upper".
  host.write_file("DATA", "upper");
  host.write_file("data", "lower");
  host.write_file("Data", "mixed");
  std::uint16_t h = open_ok("Data", open_mode::kRead);
  EXPECT_EQ(read_all(h), "mixed");
  dos.close(h);
  // No exact match: the first spelling in byte order.
  h = open_ok("dATA", open_mode::kRead);
  EXPECT_EQ(read_all(h), "upper");
  dos.close(h);
}

TEST_F(DosTest, HostPathsAndSeparatorsOfBothKinds) {
  // The mixed-case directories make every spelling below depend on the case-blind lookup at each
  // level of the path, not just at the last name.
  host.write_file("Board/Main/PCBOARD.SYS", "sys");
  for (std::string path :
       {std::string("C:\\BOARD\\MAIN\\PCBOARD.SYS"), std::string("C:/board/main/pcboard.sys"),
        std::string("\\BOARD/MAIN\\PCBOARD.SYS"), std::string("BOARD\\MAIN\\PCBOARD.SYS"),
        host.path("BOARD\\MAIN\\PCBOARD.SYS"), host.path("board/main/pcboard.sys")}) {
    // Drive paths, paths from the root, relative paths and full host paths all have to end at the
    // same file.
    DosResult r = dos.open(path, open_mode::kRead);
    ASSERT_TRUE(r.ok()) << path;
    EXPECT_EQ(read_all(static_cast<std::uint16_t>(r.value)), "sys") << path;
    dos.close(static_cast<std::uint16_t>(r.value));
  }
}

TEST_F(DosTest, NameEndsAtNul) {
  host.write_file("LOG.TXT", "log");
  // The explicit length of 15 counts 7 characters, the NUL and 7 more. Without it the string would
  // stop at the NUL and the test would prove nothing.
  const std::string name("LOG.TXT\0GARBAGE", 15);
  DosResult r = dos.open(name, open_mode::kRead);
  ASSERT_TRUE(r.ok());
  dos.close(static_cast<std::uint16_t>(r.value));
  r = dos.create(std::string("NEW.TXT\0X", 9));
  ASSERT_TRUE(r.ok());
  dos.close(static_cast<std::uint16_t>(r.value));
  // Listing the whole directory shows the create also stopped at the NUL: a name with the tail
  // kept would turn up as an extra or different entry.
  std::vector<std::string> names;
  FindData dta;
  for (DosResult f = dos.find_first("*.*", attribute::kAll, dta); f.ok(); f = dos.find_next(dta)) {
    names.push_back(dta.found.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"LOG.TXT", "NEW.TXT"}));
}

TEST_F(DosTest, VeryLongPathsFailCleanly) {
  // 300 characters is more than the 255 that common host file systems allow in one name. The third
  // path has short names but adds up to 30 times 10 plus 9, or 309 characters, so the length of
  // the whole path is tried as well.
  const std::string one_long_name(300, 'A');
  std::string deep;
  for (int i = 0; i < 30; ++i) deep += "\\DIRECTORY";
  deep += "\\FILE.TXT";
  for (const std::string& p : {one_long_name, "C:\\" + one_long_name + "\\X", deep}) {
    DosResult r = dos.open(p, open_mode::kRead);
    EXPECT_TRUE(r.carry()) << p.size();
    // An open may report either the file or the path as missing, but the create below must name
    // the path.
    EXPECT_TRUE(r.error == dos_error::kFileNotFound || r.error == dos_error::kPathNotFound);
    r = dos.create(p);
    EXPECT_TRUE(r.carry()) << p.size();
    EXPECT_EQ(r.error, dos_error::kPathNotFound) << p.size();
    FindData dta;
    EXPECT_TRUE(dos.find_first(p, attribute::kAll, dta).carry());
  }
}

TEST_F(DosTest, ReadWriteSeekAndSize) {
  DosResult c = dos.create("REC.DAT");
  ASSERT_TRUE(c.ok());
  const auto h = static_cast<std::uint16_t>(c.value);
  // The ten bytes leave the position at 10, and the seeks that follow build on one another, so
  // their order matters.
  EXPECT_EQ(write_text(h, "0123456789").value, 10u);
  EXPECT_EQ(dos.seek(h, 0, seek_origin::kEnd).value, 10u);  // the size
  EXPECT_EQ(dos.seek(h, 4, seek_origin::kStart).value, 4u);
  std::uint8_t buf[3];
  DosResult r = dos.read(h, buf, 3);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "456");
  // A move of 0 from the current position is how a caller asks where it is: 4 plus the 3 bytes
  // read gives 7. The next line steps back 2 to 5, and the one after goes to 10 less 1, or 9.
  EXPECT_EQ(dos.seek(h, 0, seek_origin::kCurrent).value, 7u);
  EXPECT_EQ(dos.seek(h, -2, seek_origin::kCurrent).value, 5u);
  EXPECT_EQ(dos.seek(h, -1, seek_origin::kEnd).value, 9u);
  // 10 less 11 would be position -1, which is refused. The next line tries origin 3, which is no
  // origin at all and gets a different error.
  EXPECT_EQ(dos.seek(h, -11, seek_origin::kEnd).error, dos_error::kSeekError);
  EXPECT_EQ(dos.seek(h, 0, 3).error, dos_error::kInvalidFunction);
  EXPECT_EQ(dos.seek(h, 0, seek_origin::kCurrent).value, 9u);  // unchanged by the refusals

  // Reading at the end gives 0 bytes; writing past the end extends the file.
  dos.seek(h, 0, seek_origin::kEnd);
  EXPECT_EQ(dos.read(h, buf, 3).value, 0u);
  // Position 12 lies two bytes past the end of the ten-byte file. Seeking there is allowed and
  // changes nothing until the one-byte write makes the size 13.
  dos.seek(h, 12, seek_origin::kStart);
  write_text(h, "Z");
  EXPECT_EQ(dos.seek(h, 0, seek_origin::kEnd).value, 13u);

  // A write of 0 bytes sets the size to the position.
  dos.seek(h, 3, seek_origin::kStart);
  EXPECT_TRUE(dos.write(h, buf, 0).ok());
  EXPECT_EQ(dos.seek(h, 0, seek_origin::kEnd).value, 3u);
  EXPECT_TRUE(dos.close(h).ok());
  // The cut at position 3 drops the Z, the gap before it and the digits from 3 on.
  EXPECT_EQ(host.read_file("REC.DAT"), "012");
}

// A host file larger than DOS could hold: the handle's position is kept in full, so it is read
// and written to its end, while DX:AX of a seek past FFFFFFFFh hold FFFFFFFFh.
TEST_F(DosTest, FilePastFourGibIsReadToItsEndWhileSeeksNameAtMostFFFFFFFFh) {
  constexpr std::uint64_t k4G = 0x100000000ull;
  const std::string line = "PAST FOUR GIB\r\n";
  // The file is 4 GiB and 200 bytes long, with the line placed 10 bytes past the 4 GiB mark. Being
  // sparse, it need not take up that much disk space.
  host.write_sparse("BIG.LOG", k4G + 200, k4G + 10, line);
  const std::uint16_t h = open_ok("BIG.LOG", open_mode::kReadWrite | open_mode::kDenyNone);
  EXPECT_EQ(dos.file_size(h).value, k4G + 200);
  EXPECT_EQ(dos.seek(h, 0, seek_origin::kEnd).value, 0xFFFFFFFFu);
  // 200 less 190 is 10, so the real position is the start of the line at 4 GiB + 10 although the
  // returned value stops at FFFFFFFFh. The read that follows proves where the handle really
  // stands.
  EXPECT_EQ(dos.seek(h, -190, seek_origin::kEnd).value, 0xFFFFFFFFu);
  // Larger than what is left after the 15-byte line, 200 - 10 - 15 = 175 bytes, so the second read
  // must come back short at the real end.
  std::uint8_t buf[300];
  DosResult r = dos.read(h, buf, static_cast<std::uint16_t>(line.size()));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), r.value), line);
  // The rest of the file, then its real end.
  EXPECT_EQ(dos.read(h, buf, sizeof buf).value, 200u - 10u - line.size());
  EXPECT_EQ(dos.read(h, buf, sizeof buf).value, 0u);

  // Relative moves keep the full position: across the 4 GiB mark and back below it.
  EXPECT_EQ(dos.seek(h, 0x7FFFFFFF, seek_origin::kStart).value, 0x7FFFFFFFu);
  // An offset is signed and reaches 7FFFFFFFh at most, so getting near the mark takes two moves:
  // 7FFFFFFFh + 7FFFFFFEh = FFFFFFFDh, three bytes below 4 GiB.
  EXPECT_EQ(dos.seek(h, 0x7FFFFFFE, seek_origin::kCurrent).value, 0xFFFFFFFDu);
  // Three of the six bytes land below the mark and three above it, leaving the position at 4 GiB +
  // 3.
  EXPECT_EQ(write_text(h, "ABCDEF").value, 6u);  // over the 4 GiB mark
  EXPECT_EQ(dos.seek(h, 0, seek_origin::kCurrent).value, 0xFFFFFFFFu);
  // Six back from 4 GiB + 3 is FFFFFFFDh. Had the handle kept the capped FFFFFFFFh instead, this
  // would come out as FFFFFFF9h.
  EXPECT_EQ(dos.seek(h, -6, seek_origin::kCurrent).value, 0xFFFFFFFDu);
  r = dos.read(h, buf, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), r.value), "ABCDEF");
  EXPECT_EQ(dos.seek(h, -4, seek_origin::kCurrent).value, 0xFFFFFFFFu);  // 4 GiB - 1 itself
  EXPECT_EQ(dos.seek(h, -1, seek_origin::kCurrent).value, 0xFFFFFFFEu);
  // From past the mark back by 2 GiB lands at its full position less 2 GiB.
  dos.seek(h, -10, seek_origin::kEnd);
  // The position before this is 4 GiB + 190. The lowest 32-bit offset takes off 80000000h, which
  // leaves 80000000h + 190, small enough to be returned in full.
  EXPECT_EQ(dos.seek(h, std::numeric_limits<std::int32_t>::min(), seek_origin::kCurrent).value,
            0x80000000u + 190u);
  // From the start the offset stays signed: -1 is a position before the file, not FFFFFFFFh.
  EXPECT_EQ(dos.seek(h, -1, seek_origin::kStart).error, dos_error::kSeekError);  // still refused

  // Writing at the end makes the file longer than 4 GiB + 200.
  dos.seek(h, 0, seek_origin::kEnd);
  EXPECT_EQ(write_text(h, "TAIL").value, 4u);
  // The size call returns more than 32 bits, unlike a seek, so it is the one to use for the true
  // length of such a file.
  EXPECT_EQ(dos.file_size(h).value, k4G + 204);
  EXPECT_TRUE(dos.close(h).ok());

  // A directory entry holds at most FFFFFFFFh, too.
  FindData dta;
  ASSERT_TRUE(dos.find_first("BIG.LOG", attribute::kAll, dta).ok());
  EXPECT_EQ(dta.found.size, 0xFFFFFFFFu);
}

TEST_F(DosTest, FileSizeOfHandles) {
  host.write_file("A.TXT", "abc");
  const std::uint16_t h = open_ok("A.TXT", open_mode::kRead);
  EXPECT_EQ(dos.seek(h, 2, seek_origin::kStart).value, 2u);
  EXPECT_EQ(dos.file_size(h).value, 3u);
  EXPECT_EQ(dos.seek(h, 0, seek_origin::kCurrent).value, 2u);  // the position stays
  dos.close(h);
  EXPECT_EQ(dos.file_size(h).error, dos_error::kInvalidHandle);
  EXPECT_EQ(dos.file_size(999).error, dos_error::kInvalidHandle);
  // A device has no length. Asking for it must still succeed, with 0, so that a caller need not
  // tell devices from files first.
  const std::uint16_t nul = open_ok("NUL", open_mode::kWrite);
  EXPECT_TRUE(dos.file_size(nul).ok());
  EXPECT_EQ(dos.file_size(nul).value, 0u);
  EXPECT_EQ(dos.file_size(1).value, 0u);  // standard output
  dos.close(nul);
}

TEST_F(DosTest, HandleAccessAndInvalidHandles) {
  host.write_file("A.TXT", "abc");
  // Both handles are on the same file and deny nothing, so the refusals below come from each
  // handle's own access and not from sharing.
  std::uint16_t ro = open_ok("A.TXT", open_mode::kRead | open_mode::kDenyNone);
  std::uint16_t wo = open_ok("A.TXT", open_mode::kWrite | open_mode::kDenyNone);
  std::uint8_t buf[4] = {'x', 'y', 'z', 'w'};
  EXPECT_EQ(dos.write(ro, buf, 1).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.read(wo, buf, 1).error, dos_error::kAccessDenied);
  EXPECT_TRUE(dos.close(ro).ok());
  // Closing frees the handle number at once, so a second close and any read through it are refused
  // as an invalid handle.
  EXPECT_EQ(dos.close(ro).error, dos_error::kInvalidHandle);
  EXPECT_EQ(dos.read(ro, buf, 1).error, dos_error::kInvalidHandle);
  EXPECT_EQ(dos.read(999, buf, 1).error, dos_error::kInvalidHandle);
  EXPECT_EQ(dos.seek(999, 0, 0).error, dos_error::kInvalidHandle);
  dos.close(wo);
}

TEST_F(DosTest, HandleTableRunsOut) {
  host.write_file("A.TXT", "abc");
  std::vector<std::uint16_t> open;
  DosResult r;
  // The bound of 100 ends the loop even if the table never fills. In that case the last result is
  // a success and the check on the error below fails.
  for (int i = 0; i < 100; ++i) {
    r = dos.open("A.TXT", open_mode::kRead | open_mode::kDenyNone);
    if (!r.ok()) break;
    open.push_back(static_cast<std::uint16_t>(r.value));
  }
  EXPECT_EQ(r.error, dos_error::kTooManyOpenFiles);
  EXPECT_EQ(open.size(), Dos::kHandleSlots - 5u);  // the standard devices hold 0-4
  EXPECT_EQ(open.front(), 5u);
  // With the table full, this is the one free slot, so the next open has to be given the same
  // number again.
  dos.close(open[3]);
  EXPECT_EQ(dos.open("A.TXT", open_mode::kRead | open_mode::kDenyNone).value, open[3]);
}

TEST_F(DosTest, SharingModesBetweenTwoOpens) {
  host.write_file("USERS", "0123456789");
  using namespace open_mode;
  // An open is admitted when neither side denies what the other uses. A reader that denies writing
  // shuts out a later writer, and a writer that denies nothing still shuts out a later open
  // wanting to deny writing. In the last case the compatibility mode denies nothing to an open
  // that denies nothing itself.
  struct Case {
    std::uint8_t first;
    std::uint8_t second;
    bool admitted;
  } cases[] = {
      {kRead | kDenyNone, kReadWrite | kDenyNone, true},
      {kReadWrite | kDenyNone, kReadWrite | kDenyNone, true},
      {kReadWrite | kDenyAll, kRead | kDenyNone, false},
      {kRead | kDenyAll, kRead | kDenyNone, false},
      {kRead | kDenyWrite, kRead | kDenyNone, true},
      {kRead | kDenyWrite, kWrite | kDenyNone, false},
      {kRead | kDenyWrite, kRead | kDenyWrite, true},
      {kWrite | kDenyRead, kRead | kDenyNone, false},
      {kWrite | kDenyRead, kWrite | kDenyNone, true},
      {kRead | kDenyNone, kRead | kDenyWrite, true},
      {kWrite | kDenyNone, kRead | kDenyWrite, false},  // the second cannot deny what is in use
      {kRead | kDenyNone, kRead | kDenyRead, false},
      {kRead | kDenyNone, kRead | kDenyAll, false},
      {kReadWrite | kCompatibility, kReadWrite | kDenyNone, true},
  };
  for (const Case& c : cases) {
    std::uint16_t a = open_ok("USERS", c.first);
    DosResult b = dos.open("USERS", c.second);
    EXPECT_EQ(b.ok(), c.admitted) << int(c.first) << " then " << int(c.second);
    // An admitted second handle must be closed as well, or it would still be counted against the
    // opens of the next case.
    if (b.ok()) {
      dos.close(static_cast<std::uint16_t>(b.value));
    } else {
      EXPECT_EQ(b.error, dos_error::kSharingViolation);
    }
    dos.close(a);
    // Once the first is closed the second always gets in.
    DosResult again = dos.open("USERS", c.second);
    EXPECT_TRUE(again.ok());
    dos.close(static_cast<std::uint16_t>(again.value));
  }
}

TEST_F(DosTest, RefusedOpenLeavesNoTokensBehind) {
  host.write_file("USERS", "x");
  // Holds read access and denies writing. A plain reader can share with that, so a refusal of the
  // second reader could come from nothing but leftovers of the failed open.
  std::uint16_t reader = open_ok("USERS", open_mode::kRead | open_mode::kDenyWrite);
  // This open asks to write and to deny reading: both conflict with the reader.
  EXPECT_EQ(dos.open("USERS", open_mode::kReadWrite | open_mode::kDenyAll).error,
            dos_error::kSharingViolation);
  // Had the refused open kept its tokens, this reader would be denied.
  std::uint16_t second = open_ok("USERS", open_mode::kRead | open_mode::kDenyNone);
  dos.close(second);
  dos.close(reader);
}

TEST_F(DosTest, CreateDoesNotTruncateAFileHeldDenyWrite) {
  host.write_file("EVENT.SYS", "keep me");
  std::uint16_t holder = open_ok("EVENT.SYS", open_mode::kRead | open_mode::kDenyWrite);
  // The sharing check has to come before the truncation. A create that emptied the file first and
  // then failed would return the same error with the contents already lost, hence the look at the
  // host's file.
  EXPECT_EQ(dos.create("EVENT.SYS").error, dos_error::kSharingViolation);
  EXPECT_EQ(host.read_file("EVENT.SYS"), "keep me");
  dos.close(holder);
}

TEST_F(DosTest, RegionLocksKeepOtherOpenersOut) {
  host.write_file("USERS", std::string(1000, 'u'));
  const std::uint8_t mode = open_mode::kReadWrite | open_mode::kDenyNone;
  std::uint16_t a = open_ok("USERS", mode);
  std::uint16_t b = open_ok("USERS", mode);
  // The arguments are the handle, the start and the length, so this covers bytes 400 to 799.
  ASSERT_TRUE(dos.lock(a, 400, 400).ok());

  std::uint8_t buf[400];
  // The holder reads and writes its own region.
  dos.seek(a, 400, seek_origin::kStart);
  EXPECT_EQ(dos.read(a, buf, 400).value, 400u);
  // The other opener is refused wherever it touches the region, and nowhere else.
  struct Case {
    // The cases sit on the edges of the region. Reading 400 bytes from 0 ends at byte 399 and
    // passes, while 401 touches byte 400 and fails. Byte 799 is the last one locked, and 800 is
    // free again. The read from 500 lies wholly inside.
    std::int32_t at;
    std::uint16_t count;
    bool refused;
  } cases[] = {{0, 400, false}, {0, 401, true}, {799, 1, true}, {800, 200, false}, {500, 10, true}};
  for (const Case& c : cases) {
    dos.seek(b, c.at, seek_origin::kStart);
    DosResult r = dos.read(b, buf, c.count);
    EXPECT_EQ(r.carry(), c.refused) << c.at << "+" << c.count;
    if (c.refused) {
      EXPECT_EQ(r.error, dos_error::kAccessDenied);
    }
    // An admitted read has moved the position on, so it is set again to make the write cover the
    // same bytes.
    dos.seek(b, c.at, seek_origin::kStart);
    r = dos.write(b, buf, c.count);
    EXPECT_EQ(r.carry(), c.refused) << c.at << "+" << c.count;
    if (c.refused) {
      EXPECT_EQ(r.error, dos_error::kAccessDenied);
    }
  }
  // A refused read leaves the position where it was.
  dos.seek(b, 500, seek_origin::kStart);
  dos.read(b, buf, 10);
  EXPECT_EQ(dos.seek(b, 0, seek_origin::kCurrent).value, 500u);

  // Bytes 700 to 899 overlap the first lock at 700 to 799. The next lock starts at 800, right
  // behind it, and is granted, since regions that touch do not overlap.
  EXPECT_EQ(dos.lock(b, 700, 200).error, dos_error::kLockViolation);
  EXPECT_TRUE(dos.lock(b, 800, 100).ok());
  // Bytes 850 to 859 lie inside the region b has just locked, so the rule holds in the other
  // direction too.
  EXPECT_EQ(dos.lock(a, 850, 10).error, dos_error::kLockViolation);

  // An unlock must name the region exactly.
  EXPECT_EQ(dos.unlock(a, 400, 399).error, dos_error::kLockViolation);
  // Start and length are right this time, but the lock belongs to the other handle.
  EXPECT_EQ(dos.unlock(b, 400, 400).error, dos_error::kLockViolation);
  EXPECT_TRUE(dos.unlock(a, 400, 400).ok());
  dos.seek(b, 400, seek_origin::kStart);
  EXPECT_EQ(dos.read(b, buf, 400).value, 400u);

  // Closing drops the closed handle's locks.
  dos.close(b);
  // Bytes 800 to 899 were locked by b and never unlocked, so this read would be refused had the
  // close left the lock in place.
  dos.seek(a, 800, seek_origin::kStart);
  EXPECT_EQ(dos.read(a, buf, 100).value, 100u);
  dos.close(a);
}

TEST_F(DosTest, RemoveAndRename) {
  host.make_directory("DIR");
  host.write_file("EVENT.SYS", "new");
  host.write_file("EVENT.BAT", "old");
  // The target exists under another case, so the rename must find it and refuse. Comparing exact
  // names would have left two files that DOS cannot tell apart.
  EXPECT_EQ(dos.rename("EVENT.SYS", "event.bat").error, dos_error::kAccessDenied);
  EXPECT_EQ(host.read_file("EVENT.BAT"), "old");
  EXPECT_EQ(dos.rename("NOSUCH", "X").error, dos_error::kFileNotFound);
  EXPECT_EQ(dos.rename("EVENT.SYS", "NODIR\\X").error, dos_error::kPathNotFound);
  // A rename may move a file to another directory, and its source is looked up without regard to
  // case.
  EXPECT_TRUE(dos.rename("event.sys", "DIR\\MOVED.SYS").ok());
  EXPECT_EQ(host.read_file("DIR/MOVED.SYS"), "new");

  EXPECT_EQ(dos.remove("NOSUCH").error, dos_error::kFileNotFound);
  EXPECT_EQ(dos.remove("NODIR\\X").error, dos_error::kPathNotFound);
  EXPECT_EQ(dos.remove("DIR").error, dos_error::kAccessDenied);
  // A file someone has open stays.
  std::uint16_t h = open_ok("EVENT.BAT", open_mode::kRead | open_mode::kDenyNone);
  // The open handle denies nothing to others and yet blocks the removal, and the code is access
  // denied rather than a sharing violation.
  EXPECT_EQ(dos.remove("EVENT.BAT").error, dos_error::kAccessDenied);
  dos.close(h);
  EXPECT_TRUE(dos.remove("event.bat").ok());
  EXPECT_FALSE(host.exists("EVENT.BAT"));
}

TEST_F(DosTest, CreateNewRefusesANameThatIsThere) {
  host.write_file("PCBOARD.$$$", "left over");
  // Where a plain create would empty the existing file, this call refuses it, and a name that
  // differs in case alone counts as existing.
  EXPECT_EQ(dos.create_new("pcboard.$$$").error, dos_error::kFileExists);
  EXPECT_EQ(host.read_file("PCBOARD.$$$"), "left over");
  EXPECT_EQ(dos.create_new("NODIR\\X").error, dos_error::kPathNotFound);
  EXPECT_EQ(dos.create_new("X", attribute::kDirectory).error, dos_error::kAccessDenied);
  DosResult r = dos.create_new("FRESH.$$$");
  ASSERT_TRUE(r.ok());
  const auto h = static_cast<std::uint16_t>(r.value);
  EXPECT_EQ(write_text(h, "fresh").value, 5u);
  dos.close(h);
  EXPECT_EQ(host.read_file("FRESH.$$$"), "fresh");
}

// The finished copy takes the place of the file in one step, under the name the file had.
TEST_F(DosTest, ReplaceGivesTheCopyTheNameOfTheFileItReplaces) {
  host.make_directory("DIR");
  host.write_file("pcboard.sys", "old");
  host.write_file("PCBOARD.$$$", "new");
  EXPECT_TRUE(dos.replace("PCBOARD.$$$", "PCBOARD.SYS").ok());
  EXPECT_EQ(host.read_file("pcboard.sys"), "new");
  EXPECT_FALSE(host.exists("PCBOARD.$$$"));
  EXPECT_FALSE(host.exists("PCBOARD.SYS"));  // no second file under the name DOS gives

  host.write_file("ALONE.$$$", "alone");
  EXPECT_TRUE(dos.replace("ALONE.$$$", "alone.sys").ok());  // nothing to replace: a rename
  EXPECT_EQ(host.read_file("ALONE.SYS"), "alone");

  EXPECT_EQ(dos.replace("NOSUCH", "pcboard.sys").error, dos_error::kFileNotFound);
  host.write_file("X.$$$", "x");
  EXPECT_EQ(dos.replace("X.$$$", "DIR").error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.replace("X.$$$", "NODIR\\X").error, dos_error::kPathNotFound);
  // None of the failed replacements may use up the finished copy, since it could be the one good
  // version left.
  EXPECT_EQ(host.read_file("X.$$$"), "x");
}

TEST_F(DosTest, CurrentDirectoryAndRelativeNames) {
  host.write_file("PCB/Main/PCBOARD.SYS", "sys");
  std::string dir = "?";
  // This call counts drives from 0 for A:, so C: is 2. The directory call below counts from 1 and
  // takes 0 as the current drive, so there C: is 3.
  EXPECT_EQ(dos.get_current_drive(), 2);
  ASSERT_TRUE(dos.get_current_directory(0, dir).ok());
  // The root is an empty string: the directory comes back with neither a drive letter nor a
  // leading backslash.
  EXPECT_EQ(dir, "");
  EXPECT_EQ(dos.change_directory("C:\\PCB\\NOSUCH").error, dos_error::kPathNotFound);
  EXPECT_EQ(dos.change_directory("PCB\\MAIN\\PCBOARD.SYS").error, dos_error::kPathNotFound);
  ASSERT_TRUE(dos.change_directory("pcb\\main").ok());
  ASSERT_TRUE(dos.get_current_directory(3, dir).ok());  // 3 = C:
  // The answer has the spelling of the host's directories, not the small letters passed to the
  // change.
  EXPECT_EQ(dir, "PCB\\Main");
  EXPECT_EQ(dos.get_current_directory(4, dir).error, dos_error::kInvalidDrive);

  std::uint16_t h = open_ok("PCBOARD.SYS", open_mode::kRead);
  dos.close(h);
  // A drive letter without a backslash after it still means the drive's current directory, not its
  // root.
  h = open_ok("C:PCBOARD.SYS", open_mode::kRead);
  dos.close(h);
  h = open_ok("..\\MAIN\\.\\PCBOARD.SYS", open_mode::kRead);
  dos.close(h);
  // ".." stops at the root of the drive.
  h = open_ok("..\\..\\..\\..\\PCB\\MAIN\\PCBOARD.SYS", open_mode::kRead);
  dos.close(h);
  // Names from the root ignore the current directory.
  EXPECT_EQ(dos.open("\\PCBOARD.SYS", open_mode::kRead).error, dos_error::kFileNotFound);

  // Created files land in the current directory.
  DosResult c = dos.create("$$TEMP$$.010");
  ASSERT_TRUE(c.ok());
  dos.close(static_cast<std::uint16_t>(c.value));
  EXPECT_TRUE(host.exists("PCB/Main/$$TEMP$$.010"));

  // A host path inside the drive becomes its DOS name.
  ASSERT_TRUE(dos.change_directory(host.path("pcb")).ok());
  dos.get_current_directory(0, dir);
  EXPECT_EQ(dir, "PCB");
  // A lone forward slash is refused here and not taken as the root of the drive.
  EXPECT_EQ(dos.change_directory("/").error, dos_error::kPathNotFound);

  // 16 is Q:, which is not mapped. The call returns 26 all the same, so the returned value does
  // not tell whether the change was made; the next line asks for the drive to find out.
  EXPECT_EQ(dos.set_current_drive(16).value, 26u);
  EXPECT_EQ(dos.get_current_drive(), 2);  // an unmapped drive leaves the current one
}

TEST_F(DosTest, FindFirstMatchesDosWildcards) {
  host.write_file("LOGS/DOWNLOAD.TXT", "12345");
  host.write_file("LOGS/upload.txt", "1");
  host.write_file("LOGS/README", "");
  host.write_file("LOGS/a.b.c", "");                  // no 8.3 form
  host.write_file("LOGS/averyverylongname.txt", "");  // no 8.3 form
  host.write_file("LOGS/.hidden", "");
  host.make_directory("LOGS/SUB.DIR");
  // Runs a whole search and returns the names in the order found. The FindData carries the search
  // from one call to the next, so the same object has to be passed throughout. The break past 20
  // names ends a search that would go round forever.
  auto names = [&](std::string_view pattern, std::uint8_t attributes) {
    std::vector<std::string> out;
    FindData dta;
    for (DosResult r = dos.find_first(pattern, attributes, dta); r.ok(); r = dos.find_next(dta)) {
      out.push_back(dta.found.name);
      if (out.size() > 20) break;
    }
    return out;
  };
  using V = std::vector<std::string>;
  // Names come back in capitals and sorted. With attributes 0 the directory, the hidden file and
  // the two names without an 8.3 form are left out.
  EXPECT_EQ(names("LOGS\\*.*", 0), (V{"DOWNLOAD.TXT", "README", "UPLOAD.TXT"}));
  EXPECT_EQ(names("LOGS\\*.*", attribute::kDirectory),
            (V{"DOWNLOAD.TXT", "README", "SUB.DIR", "UPLOAD.TXT"}));
  EXPECT_EQ(names("LOGS\\*.TXT", attribute::kAll), (V{"DOWNLOAD.TXT", "UPLOAD.TXT"}));
  // A pattern without a dot asks for an empty extension, so a lone star finds README and not the
  // .TXT files.
  EXPECT_EQ(names("LOGS\\*", 0), (V{"README"}));
  EXPECT_EQ(names("logs/?PLOAD.*", 0), (V{"UPLOAD.TXT"}));
  EXPECT_EQ(names("LOGS\\DOWN*.T?T", 0), (V{"DOWNLOAD.TXT"}));
  EXPECT_EQ(names("LOGS\\DOWNLOADXYZ*.*", 0), (V{"DOWNLOAD.TXT"}));  // base cut to 8
  // The extension pattern has to match in full: T does not stand for TXT.
  EXPECT_EQ(names("LOGS\\*.T", 0), V{});
  // Without wildcards the one entry is found, however it is spelt on the host.
  EXPECT_EQ(names("LOGS\\AVERYVERYLONGNAME.TXT", 0), (V{"AVERYVERYLONGNAME.TXT"}));
  EXPECT_EQ(names("LOGS\\SUB.DIR", 0), V{});
  EXPECT_EQ(names("LOGS\\SUB.DIR", attribute::kAll), (V{"SUB.DIR"}));
  EXPECT_EQ(names("LOGS\\.HIDDEN", 0), V{});
  // Even a name given in full needs the hidden bit in the search attributes before a dot file is
  // reported.
  EXPECT_EQ(names("LOGS\\.HIDDEN", attribute::kHidden), (V{".HIDDEN"}));

  FindData dta;
  DosResult r = dos.find_first("LOGS\\DOWNLOAD.TXT", attribute::kAll, dta);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(dta.found.size, 5u);
  EXPECT_EQ(dta.found.attribute & attribute::kArchive, attribute::kArchive);
  // The packed date keeps the year above bit 8, counted from 1980, so 44 means 2024.
  EXPECT_GE(dta.found.date >> 9, 44u);  // a file made now is dated after 2023
  EXPECT_EQ(dos.find_next(dta).error, dos_error::kNoMoreFiles);
  EXPECT_EQ(dos.find_first("LOGS\\NOSUCH.*", 0, dta).error, dos_error::kNoMoreFiles);
  // A missing name in a directory that exists gives "no more files" even without wildcards, where
  // an open would say the file was not found. A missing directory still gives path not found, as
  // the next lines show.
  EXPECT_EQ(dos.find_first("LOGS\\NOSUCH", 0, dta).error, dos_error::kNoMoreFiles);
  EXPECT_EQ(dos.find_first("NODIR\\*.*", 0, dta).error, dos_error::kPathNotFound);
  EXPECT_EQ(dos.find_first("NODIR\\X", 0, dta).error, dos_error::kPathNotFound);
  EXPECT_EQ(dos.find_first("Q:\\*.*", 0, dta).error, dos_error::kPathNotFound);
}

TEST_F(DosTest, FindFirstShowsPipesAndDevicesAsDevices) {
  host.write_file("LOGS/DOWNLOAD.TXT", "12345");
  // Nothing ever writes to the pipe: the search must not open it.
  ASSERT_EQ(::mkfifo(host.path("LOGS/PIPE").c_str(), 0644), 0);
  FindData dta;
  // Opening a pipe for reading normally waits for a writer, so a search that opened it would hang
  // here instead of failing. The normal attribute is enough to find it.
  ASSERT_TRUE(dos.find_first("LOGS\\PIPE", attribute::kNormal, dta).ok());
  EXPECT_EQ(dta.found.attribute, attribute::kDevice);
  ASSERT_TRUE(dos.find_first("/dev/null", attribute::kAll, dta).ok());
  EXPECT_EQ(dta.found.attribute, attribute::kDevice);
  // A wildcard search has to report the pipe along with the plain file, each with its own
  // attribute.
  ASSERT_TRUE(dos.find_first("LOGS\\*.*", attribute::kAll, dta).ok());
  EXPECT_EQ(dta.found.name, "DOWNLOAD.TXT");
  EXPECT_EQ(dta.found.attribute, attribute::kArchive);
  ASSERT_TRUE(dos.find_next(dta).ok());
  EXPECT_EQ(dta.found.name, "PIPE");
  EXPECT_EQ(dta.found.attribute, attribute::kDevice);
}

TEST_F(DosTest, NulDeviceAndStandardHandles) {
  // The device name wins over everything around it: neither the missing directory, the small
  // letters nor the extension turns it into a file.
  DosResult r = dos.open("C:\\ANY\\nul.out", open_mode::kWrite);
  ASSERT_TRUE(r.ok());
  const auto h = static_cast<std::uint16_t>(r.value);
  std::uint8_t buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(dos.write(h, buf, 4).value, 4u);
  EXPECT_EQ(dos.device_information(h).value & device_info::kCharDevice, device_info::kCharDevice);
  dos.close(h);
  EXPECT_FALSE(host.exists("nul.out"));
  for (std::uint16_t std_handle = 0; std_handle < 5; ++std_handle) {
    EXPECT_NE(dos.device_information(std_handle).value & device_info::kCharDevice, 0u);
  }

  host.write_file("FILE", "x");
  const auto f = open_ok("FILE", open_mode::kReadWrite);
  DosResult info = dos.device_information(f);
  EXPECT_EQ(info.value & device_info::kCharDevice, 0u);
  // The low bits of a file's information hold its drive, counted from 0, so 2 is C:.
  EXPECT_EQ(info.value & device_info::kDriveMask, 2u);
  // This flag starts out set and is cleared by the first write, here a single byte.
  EXPECT_NE(info.value & device_info::kNotWritten, 0u);
  dos.write(f, buf, 1);
  EXPECT_EQ(dos.device_information(f).value & device_info::kNotWritten, 0u);
  dos.close(f);
  EXPECT_EQ(dos.device_information(f).error, dos_error::kInvalidHandle);
}

TEST_F(DosTest, StandardErrorReachesTheHostsAndOnlyItDoes) {
  // The other standard handles report the full count as written, but the text goes nowhere, as the
  // check on the host's standard error below confirms.
  for (std::uint16_t h : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{3}, std::uint16_t{4}})
    EXPECT_EQ(write_text(h, "dropped").value, 7u);
  EXPECT_EQ(write_text(2, "told\n").value, 5u);
  EXPECT_EQ(host.standard_error.text, "told\n");

  // A file that gets handle 2 once standard error is closed is a file like any other.
  dos.close(2);
  // Handles 0, 1, 3 and 4 are still taken, so the create gets the 2 just freed. Whether text goes
  // to standard error must depend on what is open in the slot and not on its number.
  EXPECT_EQ(dos.create("C:\\TWO").value, 2u);
  write_text(2, "into the file");
  dos.close(2);
  EXPECT_EQ(host.read_file("TWO"), "into the file");
  EXPECT_EQ(host.standard_error.text, "told\n");
}

TEST_F(DosTest, ExplainNamesTheHostPath) {
  // The length of 15 carries the name past its NUL, which has to end it here as it does for an
  // open.
  host::PathAccount a =
      dos.explain(std::string_view("C:\\PCB\\USERS\0x", 15), dos_error::kPathNotFound);
  EXPECT_EQ(a.host, host.path("PCB/USERS"));
  // No PCB directory was made in this test, so the reason names the first folder missing on the
  // way and not the file at the end.
  EXPECT_EQ(a.reason, "no such folder " + host.path("PCB"));
}

TEST_F(DosTest, HostCharacterDevicesOpenAsDevices) {
  // Both ways of getting a handle must notice that the host path is a character device, and a
  // create must not treat it as a file to be emptied.
  for (bool by_create : {false, true}) {
    DosResult r =
        by_create ? dos.create("/dev/null") : dos.open("/dev/null", open_mode::kReadWrite);
    ASSERT_TRUE(r.ok()) << by_create;
    const auto h = static_cast<std::uint16_t>(r.value);
    EXPECT_NE(dos.device_information(h).value & device_info::kCharDevice, 0u);
    std::uint8_t buf[8] = {};
    EXPECT_EQ(dos.write(h, buf, 8).value, 8u);
    // On a file a write of 0 bytes sets the size; on a device there is nothing to cut and it just
    // succeeds.
    EXPECT_TRUE(dos.write(h, buf, 0).ok());
    EXPECT_EQ(dos.read(h, buf, 8).value, 0u);
    EXPECT_EQ(dos.seek(h, 0, seek_origin::kEnd).value, 0u);
    EXPECT_TRUE(dos.close(h).ok());
  }
}

TEST_F(DosTest, MemoryBudgetFirstFitAndLargestBlock) {
  // 64 KiB is 4096 paragraphs of 16 bytes, the unit in which requests and segments are counted
  // below.
  dos.set_memory_budget(64 * 1024);
  // One paragraph of every block goes to its header.
  EXPECT_EQ(dos.largest_free_block(), 64u * 1024u - 16u);
  DosResult a = dos.allocate_memory(1024);  // 16 KiB
  DosResult b = dos.allocate_memory(1024);
  DosResult c = dos.allocate_memory(1024);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  // The segments differ by 1024 paragraphs of data and one for the header of the next block.
  EXPECT_EQ(b.value, a.value + 1025u);
  // Three blocks take 3075 paragraphs and the header of the free rest takes one, which leaves 1020
  // paragraphs, or 16,320 bytes.
  EXPECT_EQ(dos.largest_free_block(), (4096u - 3u * 1025u - 1u) * 16u);

  DosResult refused = dos.allocate_memory(2048);
  EXPECT_EQ(refused.error, dos_error::kInsufficientMemory);
  // A refused request returns the largest size that would fit, in paragraphs, so a caller can ask
  // again with that number.
  EXPECT_EQ(refused.value * 16u, dos.largest_free_block());

  // Freeing the middle block leaves a hole that the next fitting request takes.
  EXPECT_TRUE(dos.free_memory(static_cast<std::uint16_t>(b.value)).ok());
  EXPECT_EQ(dos.free_memory(static_cast<std::uint16_t>(b.value)).error, dos_error::kInvalidBlock);
  // The hole has 1024 paragraphs and the tail 1020, so the hole is now the largest block.
  EXPECT_EQ(dos.largest_free_block(), 1024u * 16u);
  DosResult d = dos.allocate_memory(512);
  // 512 paragraphs would fit the tail as well. Getting the segment of b back shows that the first
  // fit in address order is taken.
  EXPECT_EQ(d.value, b.value);

  std::span<std::uint8_t> bytes = dos.memory(static_cast<std::uint16_t>(d.value));
  ASSERT_EQ(bytes.size(), 512u * 16u);
  // An address 100 bytes in belongs to the block as a whole: the block's own segment is returned,
  // not one six paragraphs higher. An address outside the blocks gives 0.
  EXPECT_EQ(dos.segment_of(bytes.data() + 100), d.value);
  std::uint8_t outside = 0;
  EXPECT_EQ(dos.segment_of(&outside), 0u);
  EXPECT_TRUE(dos.memory(1).empty());
}

TEST_F(DosTest, DateAndTimeComeFromTheHostClock) {
  // Half a second before midnight on a leap day, so one small step has to carry through every
  // field up to the month.
  host::WallTime t;
  t.year = 2024;
  t.month = 2;
  t.day = 29;
  t.hour = 23;
  t.minute = 59;
  t.second = 59;
  t.hundredths = 50;
  host.clock.set_now(t);
  DosDate d = dos.get_date();
  DosTime tm = dos.get_time();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  // Weekdays count from Sunday as 0.
  EXPECT_EQ(d.weekday, 4);  // a Thursday
  EXPECT_EQ(tm.hour, 23);
  EXPECT_EQ(tm.minute, 59);
  EXPECT_EQ(tm.second, 59);
  EXPECT_EQ(tm.hundredths, 50);
  host.clock.advance_ms(600);
  d = dos.get_date();
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 1);
  // 59.50 seconds plus 0.60 passes the minute by 0.10, which leaves 10 hundredths on 1 March.
  EXPECT_EQ(dos.get_time().hundredths, 10);
}

TEST_F(DosTest, TheTimerCountsOnThroughASettingOfTheTime) {
  host.clock.advance_ms(700);
  // A second machine on the same clock, built 700 ms after the first. Its timer must start at 0 by
  // itself and not share the first machine's start.
  Machine later(host.parts());
  EXPECT_EQ(later.timer_ms(), 0);  // counted from the machine's start
  host.clock.advance_ms(250);
  EXPECT_EQ(later.timer_ms(), 250);
  for (const std::int64_t step : {3'600'000, -7'200'000}) {
    const DosTime before = dos.get_time();
    const std::int64_t timer = m.timer_ms();
    host.clock.step_wall_ms(step);
    // Makes sure the clock setting really took effect, an hour forward or two hours back;
    // otherwise an unchanged timer would prove nothing.
    EXPECT_NE(dos.get_time().hour, before.hour) << step;
    EXPECT_EQ(m.timer_ms(), timer) << step;
  }
}

TEST_F(DosTest, EnvironmentBreakSwitchAndVectors) {
  host.environment.set("RETRY_COUNT", "3");
  EXPECT_EQ(dos.get_environment("RETRY_COUNT"), "3");
  EXPECT_EQ(dos.get_environment(std::string("RETRY_COUNT\0X", 13)), "3");
  // A variable that is not set gives no value at all, which a caller can tell from one set to an
  // empty text.
  EXPECT_EQ(dos.get_environment("PCBDOOR"), std::nullopt);

  dos.set_break_check(true);
  EXPECT_TRUE(dos.get_break_check());
  dos.set_break_check(false);
  EXPECT_FALSE(dos.get_break_check());

  EXPECT_EQ(dos.get_vector(0x23), InterruptVector{});
  // With no handler installed, raising the interrupt does nothing and returns false, so the caller
  // knows it has to act itself.
  EXPECT_FALSE(dos.raise_interrupt(0x23));
  int calls = 0;
  // A vector is a function with a context pointer that is handed back on each call; here it points
  // at the counter.
  InterruptVector v{[](void* c) { ++*static_cast<int*>(c); }, &calls};
  const InterruptVector saved = dos.get_vector(0x24);
  dos.set_vector(0x23, v);
  EXPECT_EQ(dos.get_vector(0x23), v);
  EXPECT_TRUE(dos.raise_interrupt(0x23));
  EXPECT_EQ(calls, 1);
  // Putting back a saved vector must work even when none was installed: the saved empty value
  // makes the slot empty again, and the handler set for 23h has not touched it.
  dos.set_vector(0x24, saved);
  EXPECT_EQ(dos.get_vector(0x24), InterruptVector{});
}

}  // namespace
}  // namespace pc
