/*
 * A wrapper that refuses remove is put over a fake host's files, and one long test sends the other
 * calls through it. Results are checked both as returned by the wrapper and, for file contents,
 * directly on the host, which shows that the call arrived. The steps build on each other: files
 * made early are read, renamed and listed later, so their order matters.
 */
#include "testing/forwarding_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/fake_host.h"

namespace rig {
namespace {

// A wrapper that changes one call; every other call must reach the file system it wraps.
class RemoveRefused final : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  // Answers without asking the wrapped file system, so the file stays. The test therefore deletes
  // through base().
  std::uint16_t remove(std::string_view) override { return host::dos_error::kAccessDenied; }
};

// A view, not a copy: text must live until the call that uses it is over.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ForwardingFilesTest, EveryCallReachesTheWrappedFileSystem) {
  FakeHost host;
  RemoveRefused files(host.files());
  EXPECT_EQ(&files.base(), &host.files());

  ASSERT_EQ(files.make_directory("C:\\PCB"), 0);
  const host::FileResult<host::FileId> created = files.create("C:\\PCB\\USERS", false);
  ASSERT_TRUE(created.ok());
  const host::FileId f = created.value;
  EXPECT_EQ(files.write(f, 0, bytes_of("0123456789")).value, 10u);
  EXPECT_EQ(files.size(f).value, 10u);
  EXPECT_EQ(files.lock(f, 0, 4), 0);
  EXPECT_EQ(files.unlock(f, 0, 4), 0);
  EXPECT_EQ(files.truncate(f, 4), 0);
  // Drives count from 0 for A:, so C: is 2.
  EXPECT_EQ(files.drive_of(f), 2);
  EXPECT_FALSE(files.is_device(f));
  EXPECT_EQ(files.close(f), 0);
  EXPECT_EQ(host.read_file("PCB/USERS"), "0123");

  const host::FileResult<host::FileId> opened =
      files.open("C:\\PCB\\USERS", host::Access::kRead, host::Sharing::kDenyNone);
  ASSERT_TRUE(opened.ok());
  std::vector<std::uint8_t> buffer(8);
  // The file was truncated to "0123", so 8 bytes asked from offset 1 give the 3 that are left.
  EXPECT_EQ(files.read(opened.value, 1, buffer).value, 3u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "123");
  EXPECT_EQ(files.close(opened.value), 0);

  const host::FileResult<host::FileId> fresh = files.create_new("C:\\PCB\\USERS.NEW", false);
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(files.write(fresh.value, 0, bytes_of("new")).value, 3u);
  EXPECT_EQ(files.close(fresh.value), 0);
  // create_new refuses a name that is already there.
  EXPECT_EQ(files.create_new("C:\\PCB\\USERS.NEW", false).error, host::dos_error::kFileExists);
  // There is no USERS.BAK yet; replace then simply gives the file its new name.
  EXPECT_EQ(files.replace("C:\\PCB\\USERS.NEW", "C:\\PCB\\USERS.BAK"), 0);
  EXPECT_EQ(host.read_file("PCB/USERS.BAK"), "new");
  // Cleared away so that the listing below finds a single entry.
  EXPECT_EQ(files.base().remove("C:\\PCB\\USERS.BAK"), 0);

  EXPECT_EQ(files.rename("C:\\PCB\\USERS", "C:\\PCB\\USERS.OLD"), 0);
  EXPECT_EQ(files.stat("C:\\PCB\\USERS.OLD").value.size, 4u);
  const host::FileResult<std::vector<host::FileInfo>> listed = files.list("C:\\PCB");
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0].name, "USERS.OLD");
  EXPECT_EQ(files.host_path("C:\\PCB\\USERS.OLD").value, host.path("PCB/USERS.OLD"));

  EXPECT_EQ(files.set_current_drive(2), 0);
  EXPECT_EQ(files.current_drive(), 2);
  EXPECT_EQ(files.change_directory("C:\\PCB"), 0);
  // The value -1 asks about the current drive, set to C: above. The answer has neither drive nor
  // leading backslash.
  EXPECT_EQ(files.current_directory(-1).value, "PCB");
  // Leaves the directory before it is removed below: DOS does not remove a current directory.
  EXPECT_EQ(files.change_directory("C:\\"), 0);

  EXPECT_EQ(files.remove("C:\\PCB\\USERS.OLD"), host::dos_error::kAccessDenied);
  EXPECT_TRUE(host.exists("PCB/USERS.OLD"));
  // The directory has to be empty before remove_directory can succeed.
  EXPECT_EQ(files.base().remove("C:\\PCB\\USERS.OLD"), 0);
  EXPECT_EQ(files.remove_directory("C:\\PCB"), 0);
  EXPECT_FALSE(host.exists("PCB"));
}

}  // namespace
}  // namespace rig
