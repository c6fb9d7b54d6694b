/*
 * Exercises the file access layer within one process: opens, reads, writes and seeks by handle,
 * moves and copies, DOS memory blocks, and the record calls that end the program when they fail.
 * Tests place files on a fake host, make a call, then compare the DOS-error lines on the recorded
 * screen, the bytes on the host and the time on a fake clock. Failures come from bad names and
 * directories, from faults queued on the file wrapper, from a small memory budget, or from byte
 * ranges locked by a second machine on the same host. RETRY_COUNT takes effect through
 * init_file_access, so tests set it before that call.
 */
#include "session/file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/dos.h"
#include "platform/pc/machine.h"
#include "session/program_end.h"
#include "session/services.h"
#include "session/session.h"
#include "session/startup.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"
#include "testing/faulty_files.h"
#include "testing/session_rig.h"

namespace session {
namespace {

// Record r covers bytes r * 400 to r * 400 + 399 of a USERS file. The offsets 400, 800 and 1600
// written out in the tests depend on this size.
constexpr std::uint16_t kRecord = 400;

// A fault for the wrapper: the calls get error instead of their answer.
rig::FileFault fault(rig::FileOp op, std::string_view path, std::uint16_t error, int times = 1,
                     int skip = 0) {
  // The first skip matching calls go through, then the next times of them fail: times 1 and skip 1
  // let the first read of a file work and fail the second. The hang-up test passes -1 for times to
  // keep the refusals coming.
  return rig::FileFault::fails(op, path, error, times, skip);
}

// A fault for the wrapper: the reads or writes move at most count bytes, without an error.
rig::FileFault cut(rig::FileOp op, std::string_view path, std::uint32_t count, int times = 1,
                   int skip = 0) {
  // The limit applies to a single call, so a 400-byte write cut at 100 comes back as 100 bytes
  // moved with no error code.
  return rig::FileFault::cut(op, path, count, times, skip);
}

// A session on a fake host whose local screen is recorded, so the DOS-error lines can be read.
class FileAccessTest : public ::testing::Test {
 protected:
  // Must stay the first member: the references below bind to its parts, and members are
  // initialized in declaration order. The fault wrapper is asked for because node.faulty is
  // dereferenced there.
  rig::SessionRig node{{.faulty_files = true}};
  rig::FakeHost& host = node.host;
  rig::FakeConsole& console = node.screen;
  rig::FaultyFiles& faulty = *node.faulty;
  pc::Machine& machine = *node.machine;
  Session& s = *node.s;

  void SetUp() override {
    set_start_values(s);  // the display is on, so what is shown reaches the local screen
    // A test that needs another retry count sets RETRY_COUNT and calls this again, or writes
    // s.files.retry_count afterwards.
    init_file_access(s);
  }

  // The DOS-error lines shown so far.
  std::vector<std::string> dos_error_lines() const {
    std::vector<std::string> lines;
    const std::string& out = console.output();
    std::size_t pos = 0;
    // The match includes the blank before DOS, so each expected line in the tests starts with one
    // too.
    while ((pos = out.find(" DOS error [", pos)) != std::string::npos) {
      std::size_t end = out.find("\r\n", pos);
      // A last line without its line end is taken up to the end of the output; pos then becomes
      // the output's size, which ends the search.
      lines.push_back(out.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      pos = end == std::string::npos ? out.size() : end;
    }
    return lines;
  }

  // Record r is 400 copies of the letter 'A' + r, so a record taken from the wrong place shows by
  // its letter. users_of(4) gives 1600 bytes: A, B, C, then D.
  std::string users_of(int records) {
    std::string bytes;
    for (int r = 0; r < records; ++r) bytes += std::string(kRecord, static_cast<char>('A' + r));
    return bytes;
  }

  // Runs body, which must end the program with exit code 99; gives what the local screen showed.
  std::string fatal_output(const std::function<void()>& body) {
    // Clearing first means the result, and dos_error_lines afterwards, hold only what body caused.
    console.clear_output();
    try {
      body();
    } catch (const ProgramEnd& end) {
      // An EXPECT is needed here because the ASSERT macros return without a value, which a
      // function returning a string cannot do.
      EXPECT_EQ(end.exit_code, 99);
      return console.output();
    }
    ADD_FAILURE() << "the program did not end";
    return console.output();
  }

  // Pauses of the session move this fake clock forward, so waits of several seconds are measured
  // without being spent.
  std::int64_t now_ms() { return host.clock.monotonic_ms(); }
};

struct RetryCase {
  const char* value;  // nullptr: not set
  std::int16_t expected;
};

// Whole numbers from 1 to 32767 are taken and everything else gives 5. 65539 guards against
// cutting to 16 bits, which would turn it into 3. A leading blank or plus sign is accepted,
// trailing text as in 3x is not.
TEST_F(FileAccessTest, RetryCountFromEnvironment) {
  const RetryCase cases[] = {
      {nullptr, 5}, {"", 5},      {"3", 3},         {"1", 1},
      {"0", 5},     {"-3", 5},    {"32767", 32767}, {"32768", 5},
      {"70000", 5}, {"65539", 5}, {"abc", 5},       {"3x", 5},
      {" 7", 7},    {"+4", 4},    {"-", 5},         {"99999999999999999999999", 5},
  };
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      host.environment.unset("RETRY_COUNT");
    } else {
      host.environment.set("RETRY_COUNT", c.value);
    }
    // No case expects 0, so a stale value from the round before cannot pass for the result of
    // init_file_access.
    s.files.retry_count = 0;
    init_file_access(s);
    EXPECT_EQ(s.files.retry_count, c.expected) << (c.value ? c.value : "(unset)");
  }
}

// A missing file is an ordinary answer, not a fault: no line and no pause. The error code still
// has to be kept, since copy and touch read last_error after an open that gave -1.
TEST_F(FileAccessTest, OpenMissingFileIsSilentAndImmediate) {
  std::int64_t before = now_ms();
  EXPECT_EQ(handle_open(s, "C:\\NOTHERE.DAT", kOpenRead), -1);
  EXPECT_TRUE(dos_error_lines().empty());
  EXPECT_EQ(now_ms(), before);
  EXPECT_EQ(s.files.last_name.view(), "C:\\NOTHERE.DAT");
  EXPECT_EQ(s.files.last_error, pc::dos_error::kFileNotFound);
}

// A missing directory will not appear by waiting, so a single attempt is made whatever the retry
// count. The pause still follows, because somebody may be reading the local screen.
TEST_F(FileAccessTest, OpenInMissingDirectoryGivesOneDirNotFoundLine) {
  std::int64_t before = now_ms();
  EXPECT_EQ(handle_open(s, "C:\\NODIR\\USERS", kOpenRead), -1);
  EXPECT_EQ(dos_error_lines(),
            std::vector<std::string>{
                " DOS error [DIR NOT FOUND] on file [C:\\NODIR\\USERS] during [OPEN]"});
  EXPECT_GE(now_ms() - before, 3000);  // the pause, on the machine's clock
  EXPECT_EQ(s.files.last_result, -1);
}

TEST_F(FileAccessTest, OpenStoresNameForHandleAndTrimsLastName) {
  host.write_file("USERS", users_of(1));
  int h = handle_open(s, "C:\\USERS  \t", kOpenRead);
  // These bounds protect the lookups below: the table has nine entries for handles 2 to 10,
  // indexed by the handle minus 2.
  ASSERT_GE(h, 2);
  ASSERT_LE(h, 10);  // the first file of the program has a name-table entry
  EXPECT_EQ(s.files.last_name.view(), "C:\\USERS");
  EXPECT_EQ(s.files.handle_names[static_cast<std::size_t>(h - 2)].view(), "C:\\USERS");
  // Another name as the last one does not change the handle's entry.
  EXPECT_FALSE(file_exists(s, "C:\\OTHER"));
  EXPECT_EQ(s.files.last_name.view(), "C:\\OTHER");
  EXPECT_EQ(s.files.handle_names[static_cast<std::size_t>(h - 2)].view(), "C:\\USERS");
  handle_close(s, h);
}

TEST_F(FileAccessTest, ZeroRetriesMakesNoAttempt) {
  host.write_file("A.TXT", "x");
  // Set directly because init_file_access turns 0 into 5. The file exists, so -1 can only mean
  // that no open was tried.
  s.files.retry_count = 0;
  EXPECT_EQ(handle_open(s, "C:\\A.TXT", kOpenRead), -1);
  EXPECT_TRUE(dos_error_lines().empty());
}

// The new text is shorter than the old, so leftover bytes would show if the create did not
// truncate.
TEST_F(FileAccessTest, CreateTruncatesAndReportsFailureOnce) {
  host.write_file("OUT.DAT", "old contents");
  int h = handle_create(s, "C:\\OUT.DAT");
  ASSERT_NE(h, -1);
  EXPECT_EQ(handle_write(s, h, "new", 3), 3);
  EXPECT_FALSE(s.files.short_write);
  handle_close(s, h);
  EXPECT_EQ(host.read_file("OUT.DAT"), "new");

  EXPECT_EQ(handle_create(s, "C:\\NODIR\\OUT.DAT"), -1);
  EXPECT_EQ(dos_error_lines(),
            std::vector<std::string>{
                " DOS error [DIR NOT FOUND] on file [C:\\NODIR\\OUT.DAT] during [CREAT]"});
  // An empty name fails without a DOS-error line, so the count stays at the one from the missing
  // directory.
  EXPECT_EQ(handle_create(s, ""), -1);
  EXPECT_EQ(dos_error_lines().size(), 1u);
}

TEST_F(FileAccessTest, ReadWriteSeekAndPositions) {
  host.write_file("USERS", users_of(4));
  int h = handle_open(s, "C:\\USERS", kOpenReadWrite);
  ASSERT_NE(h, -1);
  // Positions run 1600 at the end of four records, 800 at record 2, 1200 after reading it, and
  // 1190 after stepping back 10.
  ASSERT_TRUE(handle_seek(s, h, 0, kSeekEnd));
  EXPECT_EQ(handle_position(s), 1600);
  ASSERT_TRUE(handle_seek_record(s, h, 2, kRecord, kSeekStart));
  EXPECT_EQ(handle_position(s), 800);
  char buf[kRecord];
  EXPECT_EQ(handle_read(s, h, buf, sizeof buf), 400);
  EXPECT_EQ(std::string(buf, 400), std::string(400, 'C'));
  ASSERT_TRUE(handle_seek(s, h, -10, kSeekCurrent));
  EXPECT_EQ(handle_position(s), 1190);
  ASSERT_TRUE(handle_seek(s, h, 0, kSeekEnd));
  EXPECT_EQ(handle_read(s, h, buf, sizeof buf), 0);  // at the end
  EXPECT_TRUE(dos_error_lines().empty());

  // A seek before the start is refused and reported, without retries.
  EXPECT_FALSE(handle_seek(s, h, -5000, kSeekCurrent));
  // From 1600, a step of -5000 would land at -3400. The code has no name in the DOS-error line and
  // so shows as its decimal number.
  EXPECT_EQ(dos_error_lines(),
            std::vector<std::string>{" DOS error [25] on file [C:\\USERS] during [LSEEK]"});
  handle_close(s, h);
}

TEST_F(FileAccessTest, ReadOfBadHandleIsReportedOnceWithoutRetry) {
  char buf[8];
  // Handle 19 was never opened and lies beyond the name table, so the line falls back to the last
  // file name, which is still empty in a new session.
  EXPECT_EQ(handle_read(s, 19, buf, sizeof buf), -1);
  EXPECT_EQ(dos_error_lines(), std::vector<std::string>{" DOS error [6] on file [] during [READ]"});
  EXPECT_EQ(s.files.last_result, -1);
  EXPECT_EQ(handle_write(s, 19, buf, sizeof buf), -1);
  // A failed write counts as a short one too, since fewer bytes went out than were asked for.
  EXPECT_TRUE(s.files.short_write);
  EXPECT_EQ(dos_error_lines().size(), 2u);
}

struct TextEndCase {
  const char* name;
  std::string content;
  std::int32_t position;
};

// The text ends at the first Ctrl-Z (0x1a) within the file's last 128-byte block, or at the end of
// the file if that block has none. In the 130-byte case with a Ctrl-Z at offset 1, the mark lies
// outside the last block and the result is 130.
TEST_F(FileAccessTest, SeekTextEndStopsAtCtrlZOfLastBlock) {
  const std::string block(128, 'x');
  const TextEndCase cases[] = {
      {"empty", "", 0},
      {"plain", "ABC", 3},
      {"ctrl-z", "ABC\x1a", 3},
      {"several ctrl-z", "ABC\x1a\x1a\x1a", 3},
      {"first ctrl-z of the block",
       "A\x1a"
       "B",
       1},
      {"full block", block, 128},
      {"ctrl-z after a full block", block + "\x1a", 128},
      {"ctrl-z earlier block only", std::string("A\x1a") + block, 130},
      {"second block",
       block + "yy\x1a"
               "zz",
       130},
  };
  for (const auto& c : cases) {
    host.write_file("T.TXT", c.content);
    int h = handle_open(s, "C:\\T.TXT", kOpenReadWrite);
    ASSERT_NE(h, -1);
    handle_seek_text_end(s, h);
    // Moving by 0 from the current position changes nothing but makes DOS report where the handle
    // stands, which is what handle_position returns.
    ASSERT_TRUE(handle_seek(s, h, 0, kSeekCurrent));
    EXPECT_EQ(handle_position(s), c.position) << c.name;
    handle_close(s, h);
  }
}

TEST_F(FileAccessTest, ExistsDeleteAndCreateEmpty) {
  host.write_file("A.TXT", "abc");
  host.make_directory("SUB");
  EXPECT_TRUE(file_exists(s, "C:\\A.TXT"));
  // Names match whatever their case, although the host file is stored in capitals.
  EXPECT_TRUE(file_exists(s, "c:\\a.txt"));
  EXPECT_TRUE(file_exists(s, "C:\\SUB"));  // every attribute is allowed
  EXPECT_FALSE(file_exists(s, "C:\\B.TXT"));
  EXPECT_FALSE(file_exists(s, ""));
  file_delete(s, "C:\\A.TXT");
  EXPECT_FALSE(host.exists("A.TXT"));
  file_delete(s, "");
  file_delete(s, "C:\\A.TXT");  // already gone: nothing to report
  create_empty_file(s, "C:\\EMPTY.TXT");
  EXPECT_TRUE(host.exists("EMPTY.TXT"));
  EXPECT_EQ(host.read_file("EMPTY.TXT"), "");
  // Covers all the calls above, including those with an empty name and the delete of a file
  // already gone.
  EXPECT_TRUE(dos_error_lines().empty());
}

// A FIFO on the host and a host device path count as devices; a plain file, a directory, a missing
// name and an empty one do not. Case and trailing blanks make no difference.
TEST_F(FileAccessTest, DevicesAreToldFromFiles) {
  host.write_file("A.TXT", "abc");
  host.make_directory("SUB");
  ASSERT_EQ(::mkfifo(host.path("PIPE").c_str(), 0644), 0);  // never opened: no writer comes
  struct Case {
    const char* name;
    bool device;
  } cases[] = {
      {"C:\\PIPE", true}, {"c:\\pipe  ", true}, {"/dev/null", true}, {"C:\\A.TXT", false},
      {"C:\\SUB", false}, {"C:\\B.TXT", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_device(s, c.name), c.device) << c.name;
  EXPECT_TRUE(dos_error_lines().empty());
}

TEST_F(FileAccessTest, BadNamesNeverCrash) {
  host.write_file("A.TXT", "abc");
  host.make_directory("SUB");
  host.environment.set("RETRY_COUNT", "2");
  init_file_access(s);

  // A name ends at its NUL, as DOS reads it.
  int h = handle_open(s, std::string_view("C:\\A.TXT\0GARBAGE", 16), kOpenRead);
  // The view is built with its length, 8 characters, the NUL and 7 more, because a plain literal
  // would already stop at the NUL and test nothing.
  EXPECT_NE(h, -1);
  EXPECT_EQ(s.files.last_name.view(), "C:\\A.TXT");
  handle_close(s, h);

  // At 303 characters this is far beyond the 64 that last_name holds. The stored name is cut, and
  // each call must fail quietly instead of overrunning.
  const std::string long_name = "C:\\" + std::string(300, 'N');
  EXPECT_EQ(handle_open(s, long_name, kOpenRead), -1);
  EXPECT_EQ(s.files.last_name.size(), 64u);
  EXPECT_EQ(handle_create(s, long_name), -1);
  EXPECT_FALSE(file_exists(s, long_name));
  file_delete(s, long_name);

  console.clear_output();
  EXPECT_EQ(handle_open(s, "Q:\\USERS", kOpenRead), -1);  // unmapped drive
  EXPECT_EQ(dos_error_lines(), std::vector<std::string>{
                                   " DOS error [DIR NOT FOUND] on file [Q:\\USERS] during [OPEN]"});

  // A directory never opens as a file: reported once, with no attempt after it to wait for.
  console.clear_output();
  EXPECT_EQ(handle_open(s, "C:\\SUB", kOpenRead), -1);
  EXPECT_EQ(dos_error_lines(),
            std::vector<std::string>{" DOS error [ACCESS DENIED] on file [C:\\SUB] during [OPEN]"});
  EXPECT_EQ(handle_create(s, "C:\\SUB"), -1);

  EXPECT_EQ(handle_open(s, "", kOpenRead), -1);
  // Blanks are trimmed from the end, so this name becomes empty and fails in the same way.
  EXPECT_EQ(handle_open(s, "   ", kOpenRead), -1);
  EXPECT_EQ(handle_open(s, "C:\\A.TXT", 7), -1);  // no such access mode
}

// ---- move and copy ------------------------------------------------------------------------------

TEST_F(FileAccessTest, MoveRenamesWhenTheTargetIsFree) {
  host.write_file("EVENT.SYS", "@ECHO OFF\r\n");
  // 0 needs both steps of move_file to work: the rename, then touch reading the first byte and
  // writing it back.
  EXPECT_EQ(move_file(s, "C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
  EXPECT_FALSE(host.exists("EVENT.SYS"));
  EXPECT_EQ(host.read_file("EVENT.BAT"), "@ECHO OFF\r\n");
}

// DOS does not rename onto an existing file, so move_file falls back to copy and deletes the
// source once that returns 0. The old target is longer, which shows that it is truncated first.
TEST_F(FileAccessTest, MoveOntoExistingFileCopiesAndDeletesSource) {
  host.write_file("EVENT.SYS", "NEW EVENT\r\n");
  host.write_file("EVENT.BAT", "an older and longer event batch file\r\n");
  EXPECT_EQ(move_file(s, "C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
  EXPECT_FALSE(host.exists("EVENT.SYS"));
  EXPECT_EQ(host.read_file("EVENT.BAT"), "NEW EVENT\r\n");
}

// The rename fails and copy then fails to open the source. That happens before the target is
// created, so its contents survive.
TEST_F(FileAccessTest, MoveOfMissingFileReportsFailureAndLeavesTarget) {
  host.write_file("EVENT.BAT", "keep");
  EXPECT_NE(move_file(s, "C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
  EXPECT_EQ(host.read_file("EVENT.BAT"), "keep");
}

// touch gets 0 bytes and returns kReadError, 100. A result other than 0 from move_file therefore
// does not prove that the file is still under its old name.
TEST_F(FileAccessTest, MoveOfEmptyFileRenamesIt) {
  host.write_file("E.SYS", "");
  // The date stamp needs a first byte to write back; the rename itself is done.
  EXPECT_NE(move_file(s, "C:\\E.SYS", "C:\\E.BAT"), 0);
  EXPECT_TRUE(host.exists("E.BAT"));
  EXPECT_FALSE(host.exists("E.SYS"));
}

TEST_F(FileAccessTest, CopyIsExactAcrossBufferSizes) {
  std::string pattern;
  // The i / 256 term keeps neighbouring buffers apart: bytes 32768 apart differ by 128. With i * 7
  // alone every full buffer would be identical, and one written twice or left out of order would
  // go unseen.
  for (int i = 0; i < 100000; ++i) pattern += static_cast<char>((i * 7 + i / 256) & 0xFF);
  // The sizes sit around the 32768-byte buffer. 32767 ends on a short chunk, 32768 and 65536 need
  // one more read that gives 0 bytes, and 100000 is three full buffers and 1696 bytes. Size 0 must
  // still succeed and empty the target.
  const std::size_t sizes[] = {0, 1, 32767, 32768, 65536, 100000};
  for (std::size_t size : sizes) {
    host.write_file("SRC.BIN", pattern.substr(0, size));
    host.write_file("DST.BIN", "previous contents");
    EXPECT_TRUE(copy_file(s, "C:\\SRC.BIN", "C:\\DST.BIN")) << size;
    EXPECT_EQ(host.read_file("DST.BIN"), pattern.substr(0, size)) << size;
  }
  // With little memory the buffer shrinks to what is left above the reserve.
  machine.dos.set_memory_budget(2048 + 1000);
  // A budget of 3048 less the reserve of 2048 leaves at most 1000 bytes for the buffer, so the
  // 100000 bytes take at least 100 rounds of the copy loop.
  host.write_file("SRC.BIN", pattern);
  EXPECT_TRUE(copy_file(s, "C:\\SRC.BIN", "C:\\DST.BIN"));
  EXPECT_EQ(host.read_file("DST.BIN"), pattern);
  EXPECT_TRUE(dos_error_lines().empty());
}

TEST_F(FileAccessTest, CopyWithoutBufferGivesUpAndLeavesTarget) {
  host.write_file("SRC.BIN", "source");
  host.write_file("DST.BIN", "target");
  // The budget equals the reserve, so the buffer size comes to 0 and copy returns before
  // handle_create could truncate the target.
  machine.dos.set_memory_budget(2048);
  EXPECT_FALSE(copy_file(s, "C:\\SRC.BIN", "C:\\DST.BIN"));
  EXPECT_NE(console.output().find("Can't allocate COPY_FILE buffer!"), std::string::npos);
  EXPECT_EQ(host.read_file("DST.BIN"), "target");
  // Both files were closed: the source can be removed.
  file_delete(s, "C:\\SRC.BIN");
  EXPECT_FALSE(host.exists("SRC.BIN"));
}

// The first copy stops at opening the source, so no target appears. The second has its source open
// and fails on creating the target.
TEST_F(FileAccessTest, CopyOfMissingSourceOrIntoMissingDirectoryFails) {
  EXPECT_FALSE(copy_file(s, "C:\\NONE.BIN", "C:\\DST.BIN"));
  EXPECT_FALSE(host.exists("DST.BIN"));
  host.write_file("SRC.BIN", "x");
  EXPECT_FALSE(copy_file(s, "C:\\SRC.BIN", "C:\\NODIR\\DST.BIN"));
}

// ---- memory -------------------------------------------------------------------------------------

TEST_F(FileAccessTest, MemoryBlocksAreZeroFilledAndReleased) {
  std::int32_t before = largest_free_block(s);
  void* block = dos_getmem(s, 1000);
  ASSERT_NE(block, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // DOS hands out whole paragraphs of 16 bytes: 1000 bytes take 63 of them, 1008 bytes, so the
  // drop may exceed the size asked for.
  EXPECT_LE(largest_free_block(s), before - 1000);
  // Leaves marks in the block, so that a later allocation reusing this memory would show them if
  // it were not cleared.
  std::memset(block, 0xAA, 1000);
  release_mem(s, block);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(largest_free_block(s), before);
  // release_mem takes the pointer by reference and sets it to null, which makes this second call
  // do nothing.
  release_mem(s, block);  // nothing to release

  // A block used before comes back zeroed.
  void* again = dos_getmem(s, 1000);
  EXPECT_EQ(static_cast<const std::uint8_t*>(again)[10], 0);
  release_mem(s, again);
}

TEST_F(FileAccessTest, MemoryRefusedEndsTheProgram) {
  machine.dos.set_memory_budget(4096);
  // Asked for beforehand, because the message quotes what DOS reports as free, which need not
  // equal the budget.
  const std::string largest = std::to_string(largest_free_block(s));
  std::string out = fatal_output([&] { dos_getmem(s, 10000); });
  EXPECT_NE(out.find("\r\ndos_getmem: Can't allocate 10000 bytes.\r\nLargest available block is " +
                     largest + " bytes."),
            std::string::npos)
      << out;
}

// ---- checked level ------------------------------------------------------------------------------

TEST_F(FileAccessTest, ReadRecordReadsTheIndexedRecord) {
  host.write_file("USERS", users_of(4));
  char buf[kRecord];
  read_record(s, "C:\\USERS", 2, buf, kRecord);
  EXPECT_EQ(std::string(buf, kRecord), std::string(kRecord, 'C'));
  read_record(s, "C:\\USERS", 0, buf, kRecord);
  EXPECT_EQ(std::string(buf, kRecord), std::string(kRecord, 'A'));
  EXPECT_TRUE(dos_error_lines().empty());
}

// Index 4 of a four-record file is exactly its end, offset 1600. The seek is allowed and the read
// then brings 0 of the 400 bytes, hence N=0; from index 5 on the call is refused as beyond the
// end.
TEST_F(FileAccessTest, ReadRecordJustPastTheEndIsReadFailure) {
  host.write_file("USERS", users_of(4));
  char buf[kRecord];
  std::string out = fatal_output([&] { read_record(s, "C:\\USERS", 4, buf, kRecord); });
  EXPECT_NE(out.find("Error: READ FAILURE, FN=C:\\USERS B=400 N=0 P=1,600"), std::string::npos)
      << out;
}

TEST_F(FileAccessTest, ReadRecordFurtherBeyondIsBeyondEof) {
  host.write_file("USERS", users_of(4));
  char buf[kRecord];
  std::string out = fatal_output([&] { read_record(s, "C:\\USERS", 5, buf, kRecord); });
  // N is the record asked for and EOF the number of records in the file, not a byte offset.
  EXPECT_NE(out.find("Error: ATTEMPTED READ BEYOND EOF, FN=C:\\USERS N=5 EOF=4"), std::string::npos)
      << out;
}

TEST_F(FileAccessTest, ReadRecordOfMissingFileCannotOpen) {
  char buf[kRecord];
  std::string out = fatal_output([&] { read_record(s, "C:\\PCB\\USERS", 0, buf, kRecord); });
  // The number in brackets tells the callers apart: 9,999 for read_record, 9,998 for write_record.
  EXPECT_NE(out.find("[9,999] Can't open: C:\\PCB\\USERS"), std::string::npos) << out;
}

TEST_F(FileAccessTest, WriteRecordReplacesOrAppends) {
  host.write_file("USERS", users_of(4));
  const std::string z(kRecord, 'Z');
  write_record(s, "C:\\USERS", 1, z.data(), kRecord);
  write_record(s, "C:\\USERS", 4, z.data(), kRecord);  // one past the last: appended
  std::string expected = users_of(4);
  expected.replace(400, 400, z);
  expected += z;
  EXPECT_EQ(host.read_file("USERS"), expected);

  std::string out = fatal_output([&] { write_record(s, "C:\\USERS", 7, z.data(), kRecord); });
  // EOF=5 counts the record appended just before. Writing record 7 would leave a gap at records 5
  // and 6, so it is refused and the file stays as it was.
  EXPECT_NE(out.find("Error: ATTEMPTED WRITE BEYOND EOF, FN=C:\\USERS N=7 EOF=5"),
            std::string::npos)
      << out;
  EXPECT_EQ(host.read_file("USERS"), expected);
}

TEST_F(FileAccessTest, WriteRecordOfMissingFileCannotOpen) {
  const std::string z(kRecord, 'Z');
  std::string out = fatal_output([&] { write_record(s, "C:\\USERS", 0, z.data(), kRecord); });
  EXPECT_NE(out.find("[9,998] Can't open: C:\\USERS"), std::string::npos) << out;
}

TEST_F(FileAccessTest, FailureMessageNamesTheHandlesFile) {
  host.write_file("USERS", users_of(1));
  int h = open_or_fail(s, "C:\\USERS", kOpenRead, 9999);
  EXPECT_FALSE(file_exists(s, "C:\\SOMETHING.ELSE"));  // the last name is now another one
  ASSERT_TRUE(handle_seek(s, h, 0, kSeekStart));
  char buf[kRecord * 2];
  // The file holds 400 bytes and 800 are asked for, so N=400; P=0 is where the read began.
  std::string out = fatal_output([&] { checked_read(s, h, buf, sizeof buf); });
  // Only handles up to 10 have their name kept. Above that the message quotes the last file name,
  // so just its start can be checked.
  if (h <= 10) {
    EXPECT_NE(out.find("Error: READ FAILURE, FN=C:\\USERS B=800 N=400 P=0"), std::string::npos)
        << out;
  } else {
    EXPECT_NE(out.find("Error: READ FAILURE, FN="), std::string::npos) << out;
  }
}

// ---- injected failures --------------------------------------------------------------------------

TEST_F(FileAccessTest, OpenRefusedTwiceThenGranted) {
  host.write_file("USERS", users_of(1));
  // Two refusals give two lines, and the third attempt gets the handle.
  faulty.fail(fault(rig::FileOp::kOpen, "USERS", pc::dos_error::kAccessDenied, 2));
  int h = handle_open(s, "C:\\USERS", kOpenRead);
  EXPECT_NE(h, -1);
  EXPECT_EQ(
      dos_error_lines(),
      std::vector<std::string>(2, " DOS error [ACCESS DENIED] on file [C:\\USERS] during [OPEN]"));
  // Nothing is left for the sysop to mend.
  EXPECT_EQ(host.standard_error.text, "");
  handle_close(s, h);
}

// Without a local console nobody reads the DOS-error lines: the sysop is told on standard error,
// once the last attempt has failed, and the door only waits where another attempt follows.
TEST(FileAccessWithoutConsole, TellsTheSysopAndWaitsOnlyForAnotherAttempt) {
  rig::SessionRig node{{.faulty_files = true, .no_console = true}};
  Session& s = *node.s;
  rig::FakeHost& host = node.host;
  set_start_values(s);
  host.environment.set("RETRY_COUNT", "3");
  init_file_access(s);

  std::int64_t before = host.clock.monotonic_ms();
  EXPECT_EQ(handle_open(s, "C:\\NODIR\\USERS", kOpenRead), -1);
  // With no local screen to read and no further attempt to wait for, the clock must not move at
  // all.
  EXPECT_EQ(host.clock.monotonic_ms(), before);
  EXPECT_EQ(host.standard_error.text,
            "tallyscope: DOS error [DIR NOT FOUND] on file [C:\\NODIR\\USERS] during [OPEN] "
            "(opening C:\\NODIR\\USERS, which is " +
                host.path("NODIR/USERS") + ": no such folder " + host.path("NODIR") + ")\n");

  host.standard_error.text.clear();
  host.write_file("USERS", "x");
  node.faulty->fail(
      rig::FileFault::fails(rig::FileOp::kOpen, "USERS", pc::dos_error::kSharingViolation, 3));
  before = host.clock.monotonic_ms();
  EXPECT_EQ(handle_open(s, "C:\\USERS", kOpenRead), -1);
  const std::int64_t waited = host.clock.monotonic_ms() - before;
  EXPECT_GE(waited, 6000);  // two pauses between three attempts, none after the last
  // A third pause, after the last attempt, would bring the wait to 9000.
  EXPECT_LT(waited, 9000);
  EXPECT_EQ(host.standard_error.text,
            "tallyscope: DOS error [32] on file [C:\\USERS] during [OPEN] (opening C:\\USERS, "
            "which is " +
                host.path("USERS") +
                ": in use by another program, whose sharing mode forbids this)\n");
}

// Access denied may pass when another node lets go, so the read is repeated. Error 0x1F, shown as
// 31, is given up at once: the fault fires a single time, so a second attempt would have
// succeeded.
TEST_F(FileAccessTest, ReadRetriedOnlyWhenAccessDenied) {
  host.write_file("USERS", users_of(1));
  int h = handle_open(s, "C:\\USERS", kOpenRead);
  ASSERT_NE(h, -1);
  char buf[kRecord];
  faulty.fail(fault(rig::FileOp::kRead, "USERS", pc::dos_error::kAccessDenied, 2));
  EXPECT_EQ(handle_read(s, h, buf, kRecord), 400);
  EXPECT_EQ(dos_error_lines().size(), 2u);

  console.clear_output();
  faulty.fail(fault(rig::FileOp::kRead, "USERS", 0x1F, 1));
  // The successful read left the position at 400, the end of the file.
  ASSERT_TRUE(handle_seek(s, h, 0, kSeekStart));
  EXPECT_EQ(handle_read(s, h, buf, kRecord), -1);
  EXPECT_EQ(dos_error_lines(),
            std::vector<std::string>{" DOS error [31] on file [C:\\USERS] during [READ]"});
  handle_close(s, h);
}

TEST_F(FileAccessTest, ShortWriteEndsInWriteFailure) {
  host.write_file("USERS", users_of(2));
  faulty.fail(cut(rig::FileOp::kWrite, "USERS", 100));
  const std::string z(kRecord, 'Z');
  std::string out = fatal_output([&] { write_record(s, "C:\\USERS", 1, z.data(), kRecord); });
  EXPECT_NE(out.find("Error: WRITE FAILURE, FN=C:\\USERS AX=100 CX=400"), std::string::npos) << out;
  // Standard error adds what the sysop needs to act: the path on the host and the cause in words.
  EXPECT_EQ(
      host.standard_error.text,
      "tallyscope: Error: WRITE FAILURE, FN=C:\\USERS AX=100 CX=400 (writing C:\\USERS, which "
      "is " +
          host.path("USERS") + ": the disk took only part of a write)\n");
  EXPECT_TRUE(dos_error_lines().empty());  // a full disk is no DOS error
}

TEST_F(FileAccessTest, ShortWriteLeavesTheReplacedRecordAsItWas) {
  host.write_file("USERS", users_of(2));
  faulty.fail(cut(rig::FileOp::kWrite, "USERS", 100));
  const std::string z(kRecord, 'Z');
  std::string out = fatal_output([&] { write_record(s, "C:\\USERS", 1, z.data(), kRecord); });
  EXPECT_NE(out.find("Error: WRITE FAILURE, FN=C:\\USERS AX=100 CX=400"), std::string::npos) << out;
  // Without putting the old bytes back, record 1 would hold 100 Z followed by 300 B.
  EXPECT_EQ(host.read_file("USERS"), users_of(2));
}

TEST_F(FileAccessTest, ShortWriteAddsNoPartOfARecord) {
  host.write_file("USERS", users_of(2));
  faulty.fail(cut(rig::FileOp::kWrite, "USERS", 100));
  const std::string z(kRecord, 'Z');
  std::string out = fatal_output([&] { write_record(s, "C:\\USERS", 2, z.data(), kRecord); });
  EXPECT_NE(out.find("Error: WRITE FAILURE, FN=C:\\USERS AX=100 CX=400"), std::string::npos) << out;
  // Record 2 would be an append. The file must return to 800 bytes, since 900 would leave a piece
  // of a record at its end.
  EXPECT_EQ(host.read_file("USERS"), users_of(2));
}

TEST_F(FileAccessTest, WriteErrorShowsAxAsUnsigned) {
  host.write_file("USERS", users_of(2));
  faulty.fail(fault(rig::FileOp::kWrite, "USERS", pc::dos_error::kAccessDenied));
  int h = open_or_fail(s, "C:\\USERS", kOpenReadWrite, 9998);
  const std::string z(kRecord, 'Z');
  std::string out = fatal_output([&] { checked_write(s, h, z.data(), kRecord); });
  // One line only: a refused write on a handle is not repeated here, although a second attempt
  // would have met no fault.
  EXPECT_EQ(
      dos_error_lines(),
      std::vector<std::string>{" DOS error [ACCESS DENIED] on file [C:\\USERS] during [WRITE]"});
  // The failure result -1 shown as an unsigned 16-bit number is 65,535.
  EXPECT_NE(out.find("Error: WRITE FAILURE, FN=C:\\USERS AX=65,535 CX=400"), std::string::npos)
      << out;
}

TEST_F(FileAccessTest, CopyReadFailureDeletesIncompleteTargetAndMoveKeepsSource) {
  const std::string source(100000, 'S');
  host.write_file("SRC.BIN", source);
  // The first chunk reads, the second fails for good.
  faulty.fail(fault(rig::FileOp::kRead, "SRC.BIN", 0x1F, 1, 1));
  EXPECT_FALSE(copy_file(s, "C:\\SRC.BIN", "C:\\DST.BIN"));
  EXPECT_FALSE(host.exists("DST.BIN"));
  // That message belongs to a short write; a failed read must not be blamed on the disk.
  EXPECT_EQ(console.output().find("no disk space"), std::string::npos);

  faulty.fail(fault(rig::FileOp::kRead, "SRC.BIN", 0x1F, 1, 1));
  // An existing target makes the rename fail, which sends move_file through copy and its read
  // failure.
  host.write_file("DST.BIN", "old target");
  EXPECT_NE(move_file(s, "C:\\SRC.BIN", "C:\\DST.BIN"), 0);
  EXPECT_EQ(host.read_file("SRC.BIN"), source);  // the only whole copy stays
}

TEST_F(FileAccessTest, CopyOntoFullDiskDeletesTargetAndSaysSo) {
  const std::string source(50000, 'S');
  host.write_file("EVENT.SYS", source);
  host.write_file("EVENT.BAT", "old");
  // The first write takes 32768 bytes whole. The second should take the remaining 17232 but moves
  // 1000, so written differs from got and copy deletes the target.
  faulty.fail(cut(rig::FileOp::kWrite, "EVENT.BAT", 1000, 1, 1));
  EXPECT_NE(move_file(s, "C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
  EXPECT_NE(console.output().find("Sorry, no disk space for C:\\EVENT.BAT"), std::string::npos)
      << console.output();
  EXPECT_FALSE(host.exists("EVENT.BAT"));
  EXPECT_EQ(host.read_file("EVENT.SYS"), source);
}

// ---- records held by another node ---------------------------------------------------------------

// Another node on the same host: its own DOS, its own open file descriptions.
struct OtherNode {
  // Built from the parts of the session's own host, so both machines work on the same files and
  // their locks meet.
  explicit OtherNode(rig::FakeHost& host) : machine(host.parts()) {}
  pc::Machine machine;
};

TEST_F(FileAccessTest, LockedRecordIsRetriedThenReadFailure) {
  host.write_file("USERS", users_of(4));
  host.environment.set("RETRY_COUNT", "3");
  init_file_access(s);
  OtherNode other(host);
  pc::DosResult opened =
      other.machine.dos.open("C:\\USERS", pc::open_mode::kReadWrite | pc::open_mode::kDenyNone);
  ASSERT_TRUE(opened.ok());
  auto oh = static_cast<std::uint16_t>(opened.value);
  // Locks bytes 800 to 1199, which is exactly record 2. The deny-none open above lets the session
  // open the file, so the refusal comes at the read.
  ASSERT_TRUE(other.machine.dos.lock(oh, 800, kRecord).ok());

  char buf[kRecord];
  std::string out = fatal_output([&] { read_record(s, "C:\\USERS", 2, buf, kRecord); });
  EXPECT_EQ(
      dos_error_lines(),
      std::vector<std::string>(3, " DOS error [ACCESS DENIED] on file [C:\\USERS] during [READ]"));
  // N=65,535 is the -1 of the refused read, and P=800 shows that the seek to the record had
  // worked.
  EXPECT_NE(out.find("Error: READ FAILURE, FN=C:\\USERS B=400 N=65,535 P=800"), std::string::npos)
      << out;

  // A record next to the locked one is not held up.
  console.clear_output();
  read_record(s, "C:\\USERS", 1, buf, kRecord);
  EXPECT_EQ(std::string(buf, kRecord), std::string(kRecord, 'B'));
  EXPECT_TRUE(dos_error_lines().empty());
  other.machine.dos.close(oh);
}

TEST_F(FileAccessTest, LockedRecordIsWaitedForUntilReleased) {
  host.write_file("USERS", users_of(4));
  OtherNode other(host);
  pc::DosResult opened =
      other.machine.dos.open("C:\\USERS", pc::open_mode::kReadWrite | pc::open_mode::kDenyNone);
  ASSERT_TRUE(opened.ok());
  auto oh = static_cast<std::uint16_t>(opened.value);
  ASSERT_TRUE(other.machine.dos.lock(oh, 400, kRecord).ok());
  // The other node finishes its write while this one pauses after the first refusal.
  bool released = false;
  // Called while the session pauses, which lets one thread play both nodes. The flag makes the
  // other node act a single time.
  host.clock.on_idle = [&](int) {
    if (released) return;
    const std::string z(kRecord, 'Z');
    other.machine.dos.seek(oh, 400, pc::seek_origin::kStart);
    other.machine.dos.write(oh, reinterpret_cast<const std::uint8_t*>(z.data()), kRecord);
    other.machine.dos.unlock(oh, 400, kRecord);
    released = true;
  };
  char buf[kRecord];
  read_record(s, "C:\\USERS", 1, buf, kRecord);
  // The callback refers to locals of this test, while the host belongs to the fixture and outlives
  // them.
  host.clock.on_idle = nullptr;
  // The Z bytes prove that the read was done again after the pause; the record held B before.
  EXPECT_EQ(std::string(buf, kRecord), std::string(kRecord, 'Z'));
  EXPECT_EQ(dos_error_lines(), std::vector<std::string>{
                                   " DOS error [ACCESS DENIED] on file [C:\\USERS] during [READ]"});

  // Writing waits the same way, and the written record is whole.
  ASSERT_TRUE(other.machine.dos.lock(oh, 0, kRecord).ok());
  released = false;
  host.clock.on_idle = [&](int) {
    if (!released) other.machine.dos.unlock(oh, 0, kRecord);
    released = true;
  };
  const std::string y(kRecord, 'Y');
  write_record(s, "C:\\USERS", 0, y.data(), kRecord);
  host.clock.on_idle = nullptr;
  EXPECT_EQ(host.read_file("USERS").substr(0, kRecord), y);
  // The screen was not cleared in between, so the first line is from the read and the second from
  // the write.
  ASSERT_EQ(dos_error_lines().size(), 2u);
  EXPECT_NE(dos_error_lines()[1].find("during [WRITE]"), std::string::npos);
  other.machine.dos.close(oh);
}

// A host that has signalled its hang-up ends the door soon after: whatever another node holds is
// waited for only until 150 ms after the signal, the pauses included, and a record it still holds
// is not written (the program goes on) rather than ending it.
TEST(FileAccessAfterHangupSignal, HeldFilesAreWaitedForOnlyUntilTheBound) {
  enum class Op { open, read, record_write };
  struct Case {
    Op op;
    const char* what;
    std::int64_t signalled_before;  // ms before the call
  };
  // Signalled just now, a call has the full 150 ms left to wait. Signalled 1000 ms ago, nothing is
  // left, and it must give up without a pause.
  const Case cases[] = {
      {Op::open, "open", 0},          {Op::read, "read", 0},
      {Op::record_write, "write", 0}, {Op::open, "open, late", 1000},
      {Op::read, "read, late", 1000}, {Op::record_write, "write, late", 1000},
  };
  for (const Case& c : cases) {
    rig::SessionRig node{{.faulty_files = true}};
    Session& s = *node.s;
    rig::FakeHost& host = node.host;
    set_start_values(s);
    init_file_access(s);
    const std::string users(3 * kRecord, 'u');
    host.write_file("USERS", users);
    OtherNode other(host);
    pc::DosResult opened =
        other.machine.dos.open("C:\\USERS", pc::open_mode::kReadWrite | pc::open_mode::kDenyNone);
    ASSERT_TRUE(opened.ok());
    auto oh = static_cast<std::uint16_t>(opened.value);
    ASSERT_TRUE(other.machine.dos.lock(oh, kRecord, kRecord).ok());
    if (c.op == Op::open) {
      // The other node's open denies nothing, so a refused open has to be injected; it lasts
      // however many attempts are made.
      node.faulty->fail(fault(rig::FileOp::kOpen, "USERS", pc::dos_error::kSharingViolation, -1));
    }
    // Opened before the signal, so that the time measured below is that of the read alone.
    int h = c.op == Op::read ? handle_open(s, "C:\\USERS", kOpenRead) : -1;
    if (c.op == Op::read) {
      ASSERT_TRUE(handle_seek(s, h, kRecord, kSeekStart));
    }

    host.clock.signal_hangup();
    host.clock.advance_ms(c.signalled_before);
    node.screen.clear_output();
    const std::int64_t before = host.clock.monotonic_ms();
    char buf[kRecord];
    const std::string y(kRecord, 'Y');
    switch (c.op) {
      case Op::open:
        EXPECT_EQ(handle_open(s, "C:\\USERS", kOpenRead), -1);
        break;
      case Op::read:
        EXPECT_EQ(handle_read(s, h, buf, kRecord), -1);
        handle_close(s, h);
        break;
      case Op::record_write:
        // The false result is the point: a failed write otherwise ends the program, as the tests
        // above show.
        EXPECT_FALSE(write_record(s, "C:\\USERS", 1, y.data(), kRecord));
        break;
    }
    const std::int64_t waited = host.clock.monotonic_ms() - before;
    const std::int64_t left = c.signalled_before >= 150 ? 0 : 150 - c.signalled_before;
    EXPECT_GE(waited, left) << c.what;
    // The 50 ms of slack stays far below one ordinary pause of 3000 ms.
    EXPECT_LT(waited, left + 50) << c.what;
    EXPECT_NE(node.screen.output().find(" DOS error ["), std::string::npos) << c.what;
    EXPECT_EQ(host.read_file("USERS"), users) << c.what;
    other.machine.dos.close(oh);
  }
}

TEST_F(FileAccessTest, ReadOfRegionLockedByAnotherNodeIsRetried) {
  host.write_file("USERS", users_of(2));
  host.environment.set("RETRY_COUNT", "4");
  init_file_access(s);
  OtherNode other(host);
  pc::DosResult opened =
      other.machine.dos.open("C:\\USERS", pc::open_mode::kReadWrite | pc::open_mode::kDenyNone);
  ASSERT_TRUE(opened.ok());
  auto oh = static_cast<std::uint16_t>(opened.value);
  ASSERT_TRUE(other.machine.dos.lock(oh, 0, kRecord).ok());
  int h = handle_open(s, "C:\\USERS", kOpenRead);
  ASSERT_NE(h, -1);
  char buf[kRecord];
  std::int64_t before = now_ms();
  EXPECT_EQ(handle_read(s, h, buf, kRecord), -1);
  EXPECT_EQ(
      dos_error_lines(),
      std::vector<std::string>(4, " DOS error [ACCESS DENIED] on file [C:\\USERS] during [READ]"));
  // Four attempts give four pauses, the last one included, because this session has a local
  // screen.
  EXPECT_GE(now_ms() - before, 4 * 3000);
  handle_close(s, h);
  other.machine.dos.close(oh);
}

}  // namespace
}  // namespace session
