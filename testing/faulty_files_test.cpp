/*
 * These tests run DOS file calls against a fake host whose file system is wrapped by a fault
 * injector. The fixture routes the host through the wrapper first, and each test then builds its
 * machine from host.parts(), so a DOS call passes through the wrapper on its way to the host's
 * files. The tests compare three views of a call: the DOS result, the wrapper's record of it, and
 * the bytes left on the host.
 */
#include "testing/faulty_files.h"

#include <gtest/gtest.h>

#include "platform/pc/machine.h"
#include "testing/fake_host.h"

namespace rig {
namespace {

class FaultyFilesTest : public ::testing::Test {
 protected:
  FaultyFilesTest() : faulty(host.files()) { host.use_files(&faulty); }

  pc::DosResult write_text(pc::Dos& dos, std::uint16_t h, std::string_view text) {
    // A DOS count has 16 bits, so text must stay below 65,536 bytes: exactly that many would ask
    // for 0.
    return dos.write(h, reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<std::uint16_t>(text.size()));
  }

  // Must stay declared before faulty, whose initializer calls host.files(), and so that the
  // wrapped files outlive the wrapper.
  FakeHost host;
  FaultyFiles faulty;
};

TEST_F(FaultyFilesTest, ForwardsAndRecordsWhatWasAsked) {
  pc::Machine m(host.parts());
  pc::DosResult c = m.dos.create("C:\\USERS");
  ASSERT_TRUE(c.ok());
  const auto h = static_cast<std::uint16_t>(c.value);
  write_text(m.dos, h, std::string(400, 'a'));
  write_text(m.dos, h, std::string(400, 'b'));
  m.dos.close(h);
  EXPECT_EQ(host.read_file("USERS"), std::string(400, 'a') + std::string(400, 'b'));

  auto writes = faulty.calls_of(FileOp::kWrite);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].path, "C:\\USERS");
  // DOS keeps the position itself: the second write starts where the first 400 bytes ended.
  EXPECT_EQ(writes[1].offset, 400u);
  EXPECT_EQ(writes[1].count, 400u);
  EXPECT_EQ(writes[1].done, 400u);
  EXPECT_EQ(writes[1].data, std::string(400, 'b'));
  EXPECT_FALSE(writes[1].injected);
  EXPECT_EQ(faulty.calls_of(FileOp::kClose).size(), 1u);
}

TEST_F(FaultyFilesTest, FailsTheChosenCallsOnly) {
  host.write_file("USERS", "0123456789");
  host.write_file("PCBOARD.SYS", "sys");
  // The opens of USERS count, with or without a drive and in either case. The first passes (skip),
  // the next two fail (times), and the fourth passes again. PCBOARD.SYS uses up neither number.
  faulty.fail(FileFault::fails(FileOp::kOpen, "users", 0x20, /*times=*/2, /*skip=*/1));
  pc::Machine m(host.parts());
  const std::uint8_t mode = 0x40;
  struct Step {
    const char* name;
    std::uint16_t error;
  } steps[] = {
      {"PCBOARD.SYS", 0},                                     // another name passes
      {"USERS", 0},                                           // skipped
      {"USERS", 0x20},    {"C:\\USERS", 0x20}, {"USERS", 0},  // the fault is spent
  };
  for (const Step& s : steps) {
    pc::DosResult r = m.dos.open(s.name, mode);
    EXPECT_EQ(r.error, s.error) << s.name;
    if (r.ok()) m.dos.close(static_cast<std::uint16_t>(r.value));
  }
  auto opens = faulty.calls_of(FileOp::kOpen);
  // Failed opens are recorded too, so the indexes match the steps: 2 is the first refused open, 4
  // the one after the fault is spent.
  ASSERT_EQ(opens.size(), 5u);
  EXPECT_TRUE(opens[2].injected);
  EXPECT_FALSE(opens[4].injected);
}

TEST_F(FaultyFilesTest, AccessDeniedReadAndShortWriteAndFullDisk) {
  host.write_file("USERS", std::string(800, 'u'));
  faulty.fail(FileFault::fails(FileOp::kRead, "USERS", 5));
  faulty.fail(FileFault::cut(FileOp::kWrite, "LOG", 3));
  pc::Machine m(host.parts());
  const auto u = static_cast<std::uint16_t>(m.dos.open("USERS", 0x42).value);
  std::uint8_t buf[400];
  EXPECT_EQ(m.dos.read(u, buf, 400).error, 5);
  // Origin 1 is the current position, so seeking by 0 reports the position without changing it.
  EXPECT_EQ(m.dos.seek(u, 0, 1).value, 0u);  // a failed read does not move
  EXPECT_EQ(m.dos.read(u, buf, 400).value, 400u);
  m.dos.close(u);

  const auto log = static_cast<std::uint16_t>(m.dos.create("LOG").value);
  pc::DosResult w = write_text(m.dos, log, "abcdef");
  EXPECT_TRUE(w.ok());
  // A cut write still succeeds; only the count, 3 of 6, tells the caller that "def" was lost.
  EXPECT_EQ(w.value, 3u);
  faulty.disk_full();
  w = write_text(m.dos, log, "ghi");
  EXPECT_TRUE(w.ok());
  // A full disk gives success with a count of 0, not an error code.
  EXPECT_EQ(w.value, 0u);
  m.dos.close(log);
  EXPECT_EQ(host.read_file("LOG"), "abc");
  faulty.clear_faults();
}

}  // namespace
}  // namespace rig
