// The file access layer between real processes: another node holding a file, and two nodes
// writing records of one USERS file at the same time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/environment.h"
#include "platform/host/files.h"
#include "platform/pc/machine.h"
#include "session/file_access.h"
#include "session/program_end.h"
#include "session/session.h"
#include "session/services.h"
#include "testing/fake_clock.h"
#include "testing/fake_console.h"
#include "testing/fake_environment.h"
#include "testing/fake_host.h"
#include "testing/session_rig.h"

namespace session {
namespace {

constexpr std::uint16_t kRecord = 400;

// A node of its own in a child process, on the same drive C: as the test's host.
struct ChildNode {
  explicit ChildNode(const std::string& root) {
    host::DriveMap drives;
    drives.drive[2] = root;
    files = std::make_unique<host::PosixFileSystem>(drives, root);
    pc::HostParts parts;
    parts.clock = &clock;
    parts.files = files.get();
    parts.environment = &environment;
    machine = std::make_unique<pc::Machine>(parts);
    services.reset();  // it is installed in the session it replaces
    s = std::make_unique<Session>(*machine);
    services = std::make_unique<session::Services>(*s);
  }
  rig::FakeClock clock;
  rig::FakeEnvironment environment;
  std::unique_ptr<host::PosixFileSystem> files;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<Session> s;
  std::unique_ptr<session::Services> services;
};

// Runs body in a child process; its result is the child's exit code (a ProgramEnd gives 100 +
// its code). The child never returns into the test.
pid_t start_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (const ProgramEnd& end) {
      code = 100 + end.exit_code;
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  return pid;
}

int wait_child(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A one-byte message between parent and child; a closed pipe reads as 0.
char receive(int fd) {
  char c = 0;
  return ::read(fd, &c, 1) == 1 ? c : 0;
}
void send(int fd, char c) {
  (void)!::write(fd, &c, 1);
}

TEST(FileAccessProcesses, OpenOfFileHeldExclusivelyByAnotherNodeIsRetried) {
  rig::FakeHost host;
  rig::FakeConsole console;
  host.write_file("USERS", std::string(kRecord, 'A'));
  host.environment.set("RETRY_COUNT", "3");

  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const std::string root = host.root();
  pid_t child = start_child([&] {
    ::close(ready[0]);
    ::close(release[1]);
    host::DriveMap drives;
    drives.drive[2] = root;
    host::PosixFileSystem files(drives, root);
    auto held = files.open("C:\\USERS", host::Access::kReadWrite, host::Sharing::kDenyAll);
    send(ready[1], held.ok() ? 'Y' : 'N');
    receive(release[0]);
    return held.ok() ? 0 : 2;
  });
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  ::close(release[0]);
  ASSERT_EQ(receive(ready[0]), 'Y');

  rig::SessionRig node({.console = &console, .host = &host});
  Session& s = *node.s;
  init_file_access(s);
  std::int64_t before = host.clock.monotonic_ms();
  int h = handle_open(s, "C:\\USERS", kOpenRead);
  std::int64_t waited = host.clock.monotonic_ms() - before;
  send(release[1], 'R');
  EXPECT_EQ(wait_child(child), 0);
  ::close(ready[0]);
  ::close(release[1]);

  EXPECT_EQ(h, -1);
  const std::string& out = console.output();
  std::size_t lines = 0;
  for (std::size_t pos = 0; (pos = out.find(" DOS error [", pos)) != std::string::npos; ++pos) {
    std::string line = out.substr(pos, out.find("\r\n", pos) - pos);
    EXPECT_TRUE(line == " DOS error [ACCESS DENIED] on file [C:\\USERS] during [OPEN]" ||
                line == " DOS error [32] on file [C:\\USERS] during [OPEN]")
        << line;
    ++lines;
  }
  EXPECT_EQ(lines, 3u);
  EXPECT_GE(waited, 3 * 3000);  // a pause after each attempt, on the machine's clock

  // Once the other node has let go, the same open succeeds.
  console.clear_output();
  h = handle_open(s, "C:\\USERS", kOpenRead);
  EXPECT_NE(h, -1);
  handle_close(s, h);
  EXPECT_EQ(console.output().find(" DOS error ["), std::string::npos);
}

// Record r written by writer w in round n: a header naming them, then bytes that follow from it,
// so a record mixed from two writes or written at the wrong place is seen.
std::string record_image(int writer, int record, int round) {
  std::string bytes(kRecord, '\0');
  std::snprintf(bytes.data(), 32, "W%d R%03d N%06d", writer, record, round);
  for (std::size_t i = 32; i < kRecord; ++i)
    bytes[i] =
        static_cast<char>((writer * 131 + record * 31 + round * 7 + static_cast<int>(i)) & 0xFF);
  return bytes;
}

bool parse_image(const std::string& bytes, int& writer, int& record, int& round) {
  if (std::sscanf(bytes.c_str(), "W%d R%d N%d", &writer, &record, &round) != 3) return false;
  return bytes == record_image(writer, record, round);
}

TEST(FileAccessProcesses, TwoNodesWritingTheirOwnRecordsNeverLoseOrMixOne) {
  rig::FakeHost host;
  constexpr int kRecords = 8;  // writer 0 owns the even records, writer 1 the odd ones
  constexpr int kRounds = 150;
  std::string initial;
  for (int r = 0; r < kRecords; ++r) initial += record_image(r % 2, r, 0);
  host.write_file("USERS", initial);

  const std::string root = host.root();
  auto writer = [&](int w) {
    return [&root, w] {
      ChildNode node(root);
      Session& s = *node.s;
      // Refusals while the other node holds a neighbouring byte range are waited for; the fake
      // clock makes each pause instant, so allow many.
      s.files.retry_count = 10000;
      char buf[kRecord];
      for (int round = 1; round <= kRounds; ++round) {
        for (int r = w; r < kRecords; r += 2) {
          std::string image = record_image(w, r, round);
          write_record(s, "C:\\USERS", static_cast<std::uint16_t>(r), image.data(), kRecord);
        }
        // Every record, the other node's too, reads whole: one write, never a mixture.
        for (int r = 0; r < kRecords; ++r) {
          read_record(s, "C:\\USERS", static_cast<std::uint16_t>(r), buf, kRecord);
          int ww = 0, rr = 0, nn = 0;
          if (!parse_image(std::string(buf, kRecord), ww, rr, nn)) return 10;
          if (rr != r || ww != r % 2) return 11;
          if (ww == w && nn != round) return 12;  // our own last write is what we read back
        }
      }
      return 0;
    };
  };
  pid_t a = start_child(writer(0));
  pid_t b = start_child(writer(1));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(wait_child(a), 0);
  EXPECT_EQ(wait_child(b), 0);

  std::string after = host.read_file("USERS");
  ASSERT_EQ(after.size(), static_cast<std::size_t>(kRecords) * kRecord);
  for (int r = 0; r < kRecords; ++r) {
    EXPECT_EQ(after.substr(static_cast<std::size_t>(r) * kRecord, kRecord),
              record_image(r % 2, r, kRounds))
        << "record " << r;
  }
}

}  // namespace
}  // namespace session
