// The checked level: files the session cannot do without. Each failure ends the program through
// fatal_error with a message that names the file and the numbers involved.
#include <vector>

#include "platform/pc/dos.h"
#include "session/failure.h"
#include "session/file_access.h"
#include "session/file_access_internal.h"
#include "session/session.h"
#include "support/clock.h"

namespace session {

namespace detail = file_access_detail;

namespace {

constexpr std::uint16_t kReadRecordCode = 9999;
constexpr std::uint16_t kWriteRecordCode = 9998;

// $4$ := the name the handle was opened with (or the last file name).
void fill_name(Session& s, int handle) {
  if (handle >= FileAccessState::kFirstNamedHandle && handle <= FileAccessState::kLastNamedHandle)
    s.files.last_name =
        s.files.handle_names[static_cast<std::size_t>(handle - FileAccessState::kFirstNamedHandle)];
  s.console.macro_params.macro_text4 = s.files.last_name;
}

[[noreturn]] void read_failure(Session& s, int handle, std::size_t count, int got) {
  fill_name(s, handle);
  s.console.macro_params.macro_word5 = static_cast<std::uint16_t>(count);
  s.console.macro_params.macro_word6 = static_cast<std::uint16_t>(got);
  const bool short_read = got >= 0;
  fatal_file_error(s, "READ FAILURE, FN=$4$ B=$5W$ N=$6W$ P=$7L$", "reading",
                   s.files.last_name.view(), short_read ? pc::dos_error::kNone : s.files.last_error,
                   short_read ? "it ends before the bytes the door reads" : "");
}

[[noreturn]] void write_failure(Session& s, int handle, std::size_t count, int wrote) {
  fill_name(s, handle);
  // A DOS error shows as 65535: $5W$ is unsigned.
  s.console.macro_params.macro_word5 = static_cast<std::uint16_t>(wrote);
  s.console.macro_params.macro_word6 = static_cast<std::uint16_t>(count);
  fatal_file_error(s, "WRITE FAILURE, FN=$4$ AX=$5W$ CX=$6W$", "writing", s.files.last_name.view(),
                   wrote >= 0 ? pc::dos_error::kNone : s.files.last_error);
}

// The number of whole records in the file; the handle is left at the end.
std::uint32_t record_count(Session& s, int handle, std::uint16_t size) {
  if (!handle_seek(s, handle, 0, kSeekEnd) || size == 0) return 0;
  return static_cast<std::uint32_t>(handle_position(s)) / size;
}

[[noreturn]] void beyond_eof(Session& s, int handle, std::uint16_t index, std::uint32_t records,
                             std::string_view message) {
  fill_name(s, handle);
  s.console.macro_params.macro_word5 = index;
  s.console.macro_params.macro_word6 = static_cast<std::uint16_t>(records);
  fatal_file_error(s, message, "reading", s.files.last_name.view(), pc::dos_error::kNone,
                   "it holds fewer records than the record asked for");
}

bool lock_busy(std::uint16_t error) {
  return error == pc::dos_error::kAccessDenied || error == pc::dos_error::kLockViolation ||
         error == pc::dos_error::kSharingViolation;
}

// Locks the record's bytes so that another node never reads or writes half of it. A record held
// by another node is waited for like a locked read: reported, a pause, another attempt. False
// when it stayed held through every attempt. A host that cannot lock at all goes on unlocked.
bool lock_record(Session& s, int handle, std::uint32_t offset, std::uint16_t size,
                 std::string_view word, bool& locked) {
  locked = false;
  if (size == 0) return true;
  for (int attempt = 1;; ++attempt) {
    pc::DosResult r = s.machine.dos.lock(static_cast<std::uint16_t>(handle), offset, size);
    if (r.ok()) {
      locked = true;
      return true;
    }
    if (!lock_busy(r.error)) return true;
    // To the sysop this is the read or write of a region another node holds.
    s.files.last_error = pc::dos_error::kAccessDenied;
    const bool again = detail::try_again(s, attempt);
    detail::report(s, pc::dos_error::kAccessDenied, word,
                   again ? detail::Retry::kAnother : detail::Retry::kLast, handle);
    if (!again) return false;
  }
}

void unlock_record(Session& s, int handle, std::uint32_t offset, std::uint16_t size, bool locked) {
  if (locked) s.machine.dos.unlock(static_cast<std::uint16_t>(handle), offset, size);
}

}  // namespace

int open_or_fail(Session& s, std::string_view name, int mode, std::uint16_t code) {
  support::PStr<64> cut = name;
  int handle = handle_open(s, cut.view(), mode);
  if (handle == -1) fatal_cant_open(s, code);
  return handle;
}

void checked_read(Session& s, int handle, void* buffer, std::size_t count) {
  s.console.macro_params.macro_long7 = handle_position(s);
  int got = handle_read(s, handle, buffer, count);
  if (got < 0 || static_cast<std::size_t>(got) != count) read_failure(s, handle, count, got);
}

void checked_write(Session& s, int handle, const void* buffer, std::size_t count) {
  int wrote = handle_write(s, handle, buffer, count);
  if (s.files.short_write) write_failure(s, handle, count, wrote);
}

void read_record(Session& s, std::string_view name, std::uint16_t index, void* buffer,
                 std::uint16_t size) {
  int handle = open_or_fail(s, name, kOpenRead, kReadRecordCode);
  std::uint32_t records = record_count(s, handle, size);
  if (records < index)
    beyond_eof(s, handle, index, records, "ATTEMPTED READ BEYOND EOF, FN=$4$ N=$5W$ EOF=$6W$");
  std::uint32_t offset = static_cast<std::uint32_t>(index) * size;
  bool locked = false;
  if (!lock_record(s, handle, offset, size, "READ", locked)) {
    s.console.macro_params.macro_long7 = static_cast<std::int32_t>(offset);
    read_failure(s, handle, size, -1);
  }
  handle_seek_record(s, handle, index, size, kSeekStart);
  checked_read(s, handle, buffer, size);
  unlock_record(s, handle, offset, size, locked);
  handle_close(s, handle);
}

bool write_record(Session& s, std::string_view name, std::uint16_t index, const void* buffer,
                  std::uint16_t size) {
  int handle = open_or_fail(s, name, kOpenReadWrite, kWriteRecordCode);
  std::uint32_t records = record_count(s, handle, size);
  if (records < index)
    beyond_eof(s, handle, index, records, "ATTEMPTED WRITE BEYOND EOF, FN=$4$ N=$5W$ EOF=$6W$");
  std::uint32_t offset = static_cast<std::uint32_t>(index) * size;
  bool locked = false;
  if (!lock_record(s, handle, offset, size, "WRITE", locked)) {
    // The host that signalled its hang-up ends the door before the other node can be waited
    // for; the end's other write-backs still have their chance.
    if (support::hangup_signalled(s)) {
      handle_close(s, handle);
      return false;
    }
    write_failure(s, handle, size, -1);
  }
  // Other nodes read the file by whole records: a write the disk takes only part of is undone
  // before the failure ends the door (the old bytes go back; a record being added is cut off).
  std::vector<std::uint8_t> old(index < records ? size : 0);
  bool have_old = old.empty();
  if (!old.empty() && handle_seek_record(s, handle, index, size, kSeekStart)) {
    have_old = handle_read(s, handle, old.data(), size) == static_cast<int>(size);
  }
  handle_seek_record(s, handle, index, size, kSeekStart);
  int wrote = handle_write(s, handle, buffer, size);
  if (s.files.short_write) {
    if (wrote > 0 && have_old && handle_seek_record(s, handle, index, size, kSeekStart)) {
      handle_write(s, handle, old.data(), old.empty() ? 0 : static_cast<std::size_t>(wrote));
    }
    write_failure(s, handle, size, wrote);
  }
  unlock_record(s, handle, offset, size, locked);
  handle_close(s, handle);
  return true;
}

}  // namespace session
