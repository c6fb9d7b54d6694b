#include "platform/host/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/environment.h"
#include "testing/fake_environment.h"
#include "testing/fake_host.h"

namespace host {
namespace {

// A scratch directory tree for building file systems with other drive tables.
class FilesTest : public ::testing::Test {
 protected:
  std::string dir(std::string_view relative) {
    std::string p = scratch.path(relative);
    std::filesystem::create_directories(p);
    return p;
  }
  rig::FakeHost scratch;
};

TEST_F(FilesTest, DrivesComeFromTheEnvironment) {
  rig::FakeEnvironment env;
  env.set("TALLYSCOPE_DRIVE_C", "/srv/board");
  env.set("TALLYSCOPE_DRIVE_Z", "/mnt/z");
  env.set("TALLYSCOPE_DRIVE_c", "/ignored");  // the letter is upper case
  DriveMap map = drives_from_environment(env);
  EXPECT_EQ(map.drive[2], "/srv/board");
  EXPECT_EQ(map.drive[25], "/mnt/z");
  for (std::size_t d : {0u, 1u, 3u, 24u}) EXPECT_EQ(map.drive[d], "");
}

TEST_F(FilesTest, WorkingDirectoryInsideADriveBecomesItsCurrentDirectory) {
  DriveMap drives;
  drives.drive[2] = dir("c");
  drives.drive[3] = dir("c/nested");  // the deeper root wins
  dir("c/nested/Node1");
  dir("c/pcb/main");
  struct Case {
    std::string cwd;
    int drive;
    std::string directory;
  } cases[] = {
      {scratch.path("c"), 2, ""},
      {scratch.path("c/pcb/main"), 2, "pcb\\main"},
      {scratch.path("c/pcb/main/"), 2, "pcb\\main"},
      {scratch.path("c/nested/Node1"), 3, "Node1"},
  };
  for (const Case& c : cases) {
    PosixFileSystem fs(drives, c.cwd);
    EXPECT_EQ(fs.current_drive(), c.drive) << c.cwd;
    EXPECT_EQ(fs.current_directory(-1).value, c.directory) << c.cwd;
    EXPECT_EQ(fs.current_directory(c.drive == 2 ? 3 : 2).value, "") << c.cwd;
  }
}

TEST_F(FilesTest, WorkingDirectoryOutsideEveryDriveGetsADriveOfItsOwn) {
  DriveMap drives;
  drives.drive[2] = dir("c");
  const std::string outside = dir("elsewhere");
  scratch.write_file("elsewhere/HERE.TXT", "here");
  PosixFileSystem fs(drives, outside);
  EXPECT_EQ(fs.current_drive(), 3);  // D:, the lowest free letter from C: up
  EXPECT_EQ(fs.current_directory(-1).value, "");
  for (std::string_view name : {"HERE.TXT", "\\here.txt", "D:HERE.TXT", "D:\\HERE.TXT"}) {
    auto r = fs.stat(name);
    EXPECT_TRUE(r.ok()) << name;
  }
  EXPECT_EQ(fs.stat("C:\\HERE.TXT").error, dos_error::kFileNotFound);

  // With no drive mapped at all, C: is the working directory.
  PosixFileSystem bare(DriveMap{}, outside);
  EXPECT_EQ(bare.current_drive(), 2);
  EXPECT_TRUE(bare.stat("C:\\HERE.TXT").ok());
}

TEST_F(FilesTest, RelativeDriveRootsAndTrailingSlashes) {
  DriveMap drives;
  drives.drive[2] = "c/";  // relative to the working directory
  dir("c/PCB");
  PosixFileSystem fs(drives, scratch.root());
  auto r = fs.host_path("C:\\PCB");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, std::filesystem::canonical(scratch.path("c/PCB")).string());
}

TEST_F(FilesTest, StatAndListShowWhatIsThere) {
  scratch.write_file("D/B.TXT", "bb");
  scratch.write_file("D/a.txt", "a");
  scratch.make_directory("D/SUB");
  FileSystem& fs = scratch.files();
  auto l = fs.list("D");
  ASSERT_TRUE(l.ok());
  std::vector<std::string> names;
  for (const FileInfo& f : l.value) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"B.TXT", "SUB", "a.txt"}));
  EXPECT_EQ(l.value[0].size, 2u);
  EXPECT_TRUE(l.value[1].directory);
  EXPECT_EQ(fs.list("D\\B.TXT").error, dos_error::kPathNotFound);
  EXPECT_EQ(fs.list("NOPE").error, dos_error::kPathNotFound);
  auto s = fs.stat("d\\A.TXT");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.value.name, "a.txt");
  EXPECT_GE(s.value.modified.year, 2024);
}

TEST_F(FilesTest, DevicePathsAreToldWithoutOpeningThem) {
  scratch.write_file("D/FILE.TXT", "x");
  scratch.make_directory("D/SUB");
  // Nothing ever writes to the pipe: an open to read it would wait for good.
  ASSERT_EQ(::mkfifo(scratch.path("D/PIPE").c_str(), 0644), 0);
  FileSystem& fs = scratch.files();
  struct Case {
    const char* path;
    bool device;
  } cases[] = {
      {"D\\PIPE", true}, {"d\\pipe", true},    {"/dev/null", true},    {"D\\FILE.TXT", false},
      {"D\\SUB", false}, {"D\\NOSUCH", false}, {"NODIR\\PIPE", false}, {"Q:\\D\\PIPE", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fs.is_device_path(c.path), c.device) << c.path;
}

TEST_F(FilesTest, PermissionsGiveAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  scratch.write_file("RO.DAT", "x");
  ::chmod(scratch.path("RO.DAT").c_str(), 0444);
  FileSystem& fs = scratch.files();
  EXPECT_EQ(fs.open("RO.DAT", Access::kWrite, Sharing::kDenyNone).error, dos_error::kAccessDenied);
  EXPECT_EQ(fs.create("RO.DAT", false).error, dos_error::kAccessDenied);
  EXPECT_EQ(fs.remove("RO.DAT"), dos_error::kAccessDenied);
  auto r = fs.open("RO.DAT", Access::kRead, Sharing::kDenyNone);
  ASSERT_TRUE(r.ok());
  // A handle on a file the process cannot write still locks regions against others.
  EXPECT_EQ(fs.lock(r.value, 0, 1), dos_error::kNone);
  auto other = fs.open("RO.DAT", Access::kRead, Sharing::kDenyNone);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(fs.lock(other.value, 0, 1), dos_error::kLockViolation);
  std::uint8_t b = 0;
  EXPECT_EQ(fs.read(other.value, 0, {&b, 1}).error, dos_error::kAccessDenied);
  fs.close(other.value);
  fs.close(r.value);
}

TEST_F(FilesTest, ExplainTellsWhatAPathIsOnTheHostAndWhyItFailed) {
  DriveMap drives;
  drives.drive[2] = dir("c");
  drives.drive[3] = scratch.path("gone");
  scratch.write_file("plain", "x");
  drives.drive[4] = scratch.path("plain");
  dir("c/PCB/USERS");
  scratch.write_file("c/PCB/PCBOARD.DAT", "x");
  PosixFileSystem fs(drives, scratch.root());
  const std::string c = scratch.path("c");
  struct Case {
    std::string path;
    std::uint16_t error;
    std::string host;
    std::string reason;
  } cases[] = {
      {"Q:\\PCB\\USERS", dos_error::kPathNotFound, "",
       "drive Q: is not mapped: set TALLYSCOPE_DRIVE_Q"},
      {"D:\\PCB", dos_error::kPathNotFound, "",
       "D: is " + scratch.path("gone") + ", which does not exist"},
      {"E:\\X", dos_error::kPathNotFound, "",
       "E: is " + scratch.path("plain") + ", which is not a folder"},
      {"C:\\PCB\\PCBOARD.SYS", dos_error::kFileNotFound, c + "/PCB/PCBOARD.SYS", "no such file"},
      {"c:\\pcb\\main\\users", dos_error::kPathNotFound, c + "/PCB/main/users",
       "no such folder " + c + "/PCB/main"},
      {"C:\\PCB\\PCBOARD.DAT\\X", dos_error::kPathNotFound, c + "/PCB/PCBOARD.DAT/X",
       c + "/PCB/PCBOARD.DAT is not a folder"},
      {"C:\\PCB\\users", dos_error::kAccessDenied, c + "/PCB/USERS", "is a directory"},
      {"C:\\PCB\\PCBOARD.DAT", dos_error::kSharingViolation, c + "/PCB/PCBOARD.DAT",
       "in use by another program, whose sharing mode forbids this"},
      {"C:\\PCB\\PCBOARD.DAT", dos_error::kLockViolation, c + "/PCB/PCBOARD.DAT",
       "locked by another program"},
      {"C:\\PCB\\*.SYS", dos_error::kFileNotFound, c + "/PCB/*.SYS",
       "a name with * or ? is a pattern, not a file"},
      {std::string("C:\\PCB\\PCBOARD.SYS\0junk", 23), dos_error::kFileNotFound,
       c + "/PCB/PCBOARD.SYS", "no such file"},
  };
  for (const Case& k : cases) {
    PathAccount a = fs.explain(k.path, k.error);
    EXPECT_EQ(a.host, k.host) << k.path;
    EXPECT_EQ(a.reason, k.reason) << k.path;
  }

  // With no drive mapped, the working folder stands in for C: and a missing file says so.
  const std::string work = dir("work");
  PosixFileSystem bare(DriveMap{}, work);
  PathAccount a = bare.explain("C:\\PCB\\PCBOARD.SYS", dos_error::kPathNotFound);
  EXPECT_EQ(a.host, work + "/PCB/PCBOARD.SYS");
  EXPECT_EQ(a.reason, "no such folder " + work +
                          "/PCB; drive C: is not mapped (set TALLYSCOPE_DRIVE_C), so it is the "
                          "working folder " +
                          work);
}

TEST_F(FilesTest, CreateMakesReadOnlyFilesWhenAsked) {
  FileSystem& fs = scratch.files();
  auto r = fs.create("RO.NEW", true);
  ASSERT_TRUE(r.ok());
  const std::uint8_t data[] = {'o', 'k'};
  EXPECT_EQ(fs.write(r.value, 0, data).value, 2u);  // the creating handle may still write
  fs.close(r.value);
  struct stat st {};
  ASSERT_EQ(::stat(scratch.path("RO.NEW").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

// A DOS name the host does not have yet is created in upper case, as DOS stores names; a file
// that is there is found in any case and keeps its name; a host path means what it says.
TEST_F(FilesTest, NewFilesGetTheUpperCaseNamesDosGives) {
  FileSystem& fs = scratch.files();
  scratch.write_file("keep.txt", "old");
  const std::string host_dir = dir("host");
  for (const std::string& path : {std::string("C:\\pcbstuff.kbd"), std::string("$door.err"),
                                  std::string("keep.TXT"), host_dir + "/lower.log"}) {
    auto r = fs.create(path, false);
    ASSERT_TRUE(r.ok()) << path;
    fs.close(r.value);
  }
  EXPECT_TRUE(std::filesystem::exists(scratch.path("PCBSTUFF.KBD")));
  EXPECT_TRUE(std::filesystem::exists(scratch.path("$DOOR.ERR")));
  EXPECT_TRUE(std::filesystem::exists(scratch.path("keep.txt")));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("KEEP.TXT")));
  EXPECT_TRUE(std::filesystem::exists(host_dir + "/lower.log"));
}

// A link planted in the node folder must not carry what the door writes out of it: a created
// name whose last component is a link is refused and the link's target stays as it was. Files
// reached through links are still opened (boards link shared files into node folders), and a
// link on the way to the name is followed.
TEST_F(FilesTest, CreateRefusesALinkAsTheNameItCreates) {
  FileSystem& fs = scratch.files();
  const std::string outside = dir("outside");
  scratch.write_file("outside/secret", "kept");
  dir("c/PCB");
  const std::string pcb = scratch.path("c/PCB");
  std::filesystem::create_symlink(outside + "/secret", pcb + "/PCBOARD.$$$");
  std::filesystem::create_symlink(outside + "/missing", pcb + "/DANGLING");
  std::filesystem::create_symlink(outside, pcb + "/SHARED");

  struct Case {
    std::string name;
    bool fresh;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"C:\\c\\PCB\\PCBOARD.$$$", false, dos_error::kAccessDenied},
      {"C:\\c\\PCB\\pcboard.$$$", false, dos_error::kAccessDenied},
      {"C:\\c\\PCB\\PCBOARD.$$$", true, dos_error::kFileExists},
      {"C:\\c\\PCB\\DANGLING", false, dos_error::kAccessDenied},
      {"C:\\c\\PCB\\DANGLING", true, dos_error::kFileExists},
      {pcb + "/PCBOARD.$$$", false, dos_error::kAccessDenied},
  };
  for (const Case& c : cases) {
    auto r = c.fresh ? fs.create_new(c.name, false) : fs.create(c.name, false);
    EXPECT_EQ(r.error, c.error) << c.name << (c.fresh ? " (new)" : "");
    if (r.ok()) fs.close(r.value);
  }
  EXPECT_EQ(scratch.read_file("outside/secret"), "kept");
  EXPECT_FALSE(std::filesystem::exists(outside + "/missing"));

  auto opened = fs.open("C:\\c\\PCB\\PCBOARD.$$$", Access::kReadWrite, Sharing::kDenyNone);
  ASSERT_TRUE(opened.ok());
  const std::uint8_t data[] = {'K', 'E', 'P', 'T'};
  EXPECT_EQ(fs.write(opened.value, 0, data).value, 4u);
  fs.close(opened.value);
  EXPECT_EQ(scratch.read_file("outside/secret"), "KEPT");

  auto through = fs.create("C:\\c\\PCB\\SHARED\\NEW.TXT", false);
  ASSERT_TRUE(through.ok());
  fs.close(through.value);
  EXPECT_TRUE(std::filesystem::exists(outside + "/NEW.TXT"));
}

TEST_F(FilesTest, CreateNewRefusesWhatIsThereAndMakesWhatIsNot) {
  FileSystem& fs = scratch.files();
  scratch.write_file("PCBOARD.$$$", "old copy");
  std::filesystem::create_hard_link(scratch.path("PCBOARD.$$$"), scratch.path("LINKED"));
  EXPECT_EQ(fs.create_new("pcboard.$$$", false).error, dos_error::kFileExists);
  EXPECT_EQ(fs.create_new("LINKED", false).error, dos_error::kFileExists);
  EXPECT_EQ(scratch.read_file("PCBOARD.$$$"), "old copy");
  EXPECT_EQ(fs.create_new("NODIR\\X", false).error, dos_error::kPathNotFound);
  auto r = fs.create_new("new.$$$", false);
  ASSERT_TRUE(r.ok());
  const std::uint8_t data[] = {'n'};
  EXPECT_EQ(fs.write(r.value, 0, data).value, 1u);
  fs.close(r.value);
  EXPECT_EQ(scratch.read_file("NEW.$$$"), "n");
}

// The copy takes the old file's place in one step: the name (and its case) and the permission
// bits stay, and a reader who had the old file open goes on reading the old bytes.
TEST_F(FilesTest, ReplaceTakesTheOldFilesPlaceInOneStep) {
  DriveMap two;
  two.drive[2] = dir("c");
  two.drive[3] = dir("d");
  scratch.write_file("c/pcboard.sys", "old image");
  ::chmod(scratch.path("c/pcboard.sys").c_str(), 0640);
  scratch.write_file("c/PCBOARD.$$$", "new image");
  dir("c/SUB");
  scratch.write_file("d/OTHER", "d");
  PosixFileSystem fs(two, scratch.path("c"));
  auto reader = fs.open("PCBOARD.SYS", Access::kRead, Sharing::kDenyNone);
  ASSERT_TRUE(reader.ok());

  EXPECT_EQ(fs.replace("PCBOARD.$$$", "D:\\OTHER"), dos_error::kNotSameDevice);
  EXPECT_EQ(fs.replace("PCBOARD.$$$", "SUB"), dos_error::kAccessDenied);
  EXPECT_EQ(fs.replace("NOSUCH", "PCBOARD.SYS"), dos_error::kFileNotFound);
  EXPECT_EQ(fs.replace("SUB", "PCBOARD.SYS"), dos_error::kAccessDenied);
  EXPECT_EQ(fs.replace("PCBOARD.$$$", "PCBOARD.SYS"), dos_error::kNone);

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(scratch.path("c"))) {
    if (!e.is_directory()) names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"pcboard.sys"});
  EXPECT_EQ(scratch.read_file("c/pcboard.sys"), "new image");
  struct stat st {};
  ASSERT_EQ(::stat(scratch.path("c/pcboard.sys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::vector<std::uint8_t> buf(9);
  EXPECT_EQ(fs.read(reader.value, 0, buf).value, 9u);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), "old image");
  fs.close(reader.value);
}

// A host's limit on the size of the door's files is a full disk to the door: the write that
// meets it comes back short, and the process goes on to say so.
TEST_F(FilesTest, AWritePastTheHostsFileSizeLimitComesBackShort) {
  const std::string root = scratch.root();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);  // as the host leaves it
    ignore_file_size_signal();
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    PosixFileSystem fs(DriveMap{}, root);
    auto f = fs.create("BIG", false);
    if (!f.ok()) ::_exit(3);
    const std::vector<std::uint8_t> data(300, 'x');
    auto w = fs.write(f.value, 0, data);
    auto more = fs.write(f.value, 100, data);
    ::_exit(w.ok() && w.value == 100 && more.ok() && more.value == 0 ? 0 : 4);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(scratch.read_file("BIG"), std::string(100, 'x'));
}

// The other node's file system: it must outlive the body, holding its files until the child ends
// (the child leaves with _exit, so it is never destroyed).
PosixFileSystem& node_files(const std::string& root) {
  return *new PosixFileSystem(DriveMap{}, root);  // NOLINT(cppcoreguidelines-owning-memory)
}

// Runs body in a child process that holds its files until the parent is done, so the parent sees
// what a second node would see.
class OtherNode {
 public:
  template <class Body>
  explicit OtherNode(Body body) {
    int ready[2];
    int done[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(done), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      char ok = body() ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(done[0], &c, 1);  // returns at end of input when the parent lets go
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char ok = 'n';
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    started_ = ok == 'y';
  }
  ~OtherNode() { finish(); }
  void finish() {
    if (done_ >= 0) ::close(done_);
    done_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool started() const { return started_; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool started_ = false;
};

TEST_F(FilesTest, SharingIsSeenFromAnotherProcess) {
  scratch.write_file("USERS", std::string(800, 'u'));
  {
    OtherNode node([&] {
      PosixFileSystem& fs = node_files(scratch.root());
      return fs.open("USERS", Access::kReadWrite, Sharing::kDenyAll).ok();
    });
    ASSERT_TRUE(node.started());
    FileSystem& fs = scratch.files();
    EXPECT_EQ(fs.open("users", Access::kRead, Sharing::kDenyNone).error,
              dos_error::kSharingViolation);
    EXPECT_EQ(fs.create("USERS", false).error, dos_error::kSharingViolation);
    EXPECT_EQ(fs.remove("USERS"), dos_error::kAccessDenied);
    node.finish();  // the other node ends: its descriptions and tokens go with it
    auto r = fs.open("users", Access::kRead, Sharing::kDenyNone);
    EXPECT_TRUE(r.ok());
    fs.close(r.value);
  }
  EXPECT_EQ(scratch.read_file("USERS").size(), 800u);

  OtherNode reader([&] {
    PosixFileSystem& fs = node_files(scratch.root());
    return fs.open("USERS", Access::kRead, Sharing::kDenyWrite).ok();
  });
  ASSERT_TRUE(reader.started());
  FileSystem& fs = scratch.files();
  auto ro = fs.open("USERS", Access::kRead, Sharing::kDenyNone);
  EXPECT_TRUE(ro.ok());
  fs.close(ro.value);
  EXPECT_EQ(fs.open("USERS", Access::kReadWrite, Sharing::kDenyNone).error,
            dos_error::kSharingViolation);
}

TEST_F(FilesTest, RegionLockIsSeenFromAnotherProcess) {
  scratch.write_file("USERS", std::string(1200, 'u'));
  OtherNode node([&] {
    PosixFileSystem& fs = node_files(scratch.root());
    auto r = fs.open("USERS", Access::kReadWrite, Sharing::kDenyNone);
    return r.ok() && fs.lock(r.value, 400, 400) == dos_error::kNone;
  });
  ASSERT_TRUE(node.started());
  FileSystem& fs = scratch.files();
  auto r = fs.open("USERS", Access::kReadWrite, Sharing::kDenyNone);
  ASSERT_TRUE(r.ok());
  std::vector<std::uint8_t> buf(400);
  EXPECT_EQ(fs.read(r.value, 0, buf).value, 400u);
  EXPECT_EQ(fs.read(r.value, 400, buf).error, dos_error::kAccessDenied);
  EXPECT_EQ(fs.write(r.value, 600, std::span<const std::uint8_t>(buf).first(10)).error,
            dos_error::kAccessDenied);
  EXPECT_EQ(fs.lock(r.value, 799, 2), dos_error::kLockViolation);
  EXPECT_EQ(fs.lock(r.value, 800, 400), dos_error::kNone);
  node.finish();
  EXPECT_EQ(fs.read(r.value, 400, buf).value, 400u);
  fs.close(r.value);
}

TEST_F(FilesTest, RenameAndDirectories) {
  FileSystem& fs = scratch.files();
  EXPECT_EQ(fs.make_directory("NEW"), dos_error::kNone);
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path("NEW")));
  EXPECT_EQ(fs.make_directory("new"), dos_error::kAccessDenied);
  EXPECT_EQ(fs.make_directory("A\\B"), dos_error::kPathNotFound);
  EXPECT_EQ(fs.change_directory("NEW"), dos_error::kNone);
  EXPECT_EQ(fs.remove_directory("C:\\NEW"), dos_error::kCurrentDirectory);
  EXPECT_EQ(fs.change_directory(".."), dos_error::kNone);
  EXPECT_EQ(fs.remove_directory("NOPE"), dos_error::kPathNotFound);
  scratch.write_file("NEW/F", "");
  EXPECT_EQ(fs.remove_directory("NEW"), dos_error::kAccessDenied);  // not empty

  DriveMap two;
  two.drive[2] = dir("c");
  two.drive[3] = dir("d");
  scratch.write_file("c/FILE", "f");
  PosixFileSystem fs2(two, scratch.path("c"));
  EXPECT_EQ(fs2.rename("C:\\FILE", "D:\\FILE"), dos_error::kNotSameDevice);
  EXPECT_EQ(fs2.rename("C:\\FILE", "C:\\Renamed"), dos_error::kNone);
  // A new name is stored as DOS stores names: in upper case.
  EXPECT_EQ(scratch.read_file("c/RENAMED"), "f");
}

}  // namespace
}  // namespace host
