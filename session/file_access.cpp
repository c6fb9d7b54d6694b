/*
 * Turns a caller's name or handle into a DOS call and keeps the outcome in the session's file
 * state. A name is first cut to its DOS form and kept as the last name; note then stores the error
 * and result, and opens, creates, reads, writes and seeks that fail go through report. Opens and
 * reads may go round again as long as try_again allows, while the other calls get one attempt.
 * Successful opens and creates also store the name under the handle, so that a later failure on
 * that handle can name its file. Since this state is shared, the next call overwrites the last
 * error and result.
 */
#include "session/file_access.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/pc/dos.h"
#include "session/file_access_internal.h"
#include "session/session.h"
#include "support/clock.h"
#include "support/number_text.h"
#include "support/standard_error.h"
#include "support/trim.h"

namespace session {

namespace detail = file_access_detail;

namespace {

constexpr std::int16_t kDefaultRetryCount = 5;
constexpr std::int32_t kReportPauseMs = 3000;
constexpr std::size_t kMaxTransfer = 65535;  // a DOS read or write moves at most CX bytes
constexpr std::int32_t kTextBlock = 128;

// The limit is applied before narrowing: 65536 cast directly would wrap to 0, while here it
// becomes 65535.
std::uint16_t transfer_count(std::size_t count) {
  return static_cast<std::uint16_t>(std::min(count, kMaxTransfer));
}

// On failure last_result keeps its old value, which is why callers set it to -1 themselves. On
// success it takes the low 16 bits as a signed number.
void note(Session& s, const pc::DosResult& r) {
  s.files.last_error = r.error;
  if (r.ok()) s.files.last_result = static_cast<std::int16_t>(r.value & 0xFFFFu);
}

// A directory, or a read-only file asked for writing, is refused however often it is tried;
// waiting only holds the node.
bool refused_for_good(Session& s, std::string_view dos, int mode, std::uint16_t error) {
  if (error != pc::dos_error::kAccessDenied) return false;
  pc::FindData dta;
  // The search result is not passed to note, so last_error still holds the error of the open. When
  // the search finds nothing, the refusal counts as passing and may be retried.
  if (!s.machine.dos.find_first(dos, pc::attribute::kAll, dta).ok()) return false;
  const std::uint8_t a = dta.found.attribute;
  if ((a & pc::attribute::kDirectory) != 0) return true;
  return (a & pc::attribute::kReadOnly) != 0 && (mode & 0x07) != kOpenRead;
}

}  // namespace

namespace file_access_detail {

// Cuts at the first NUL before trimming, so the trim works on the end of the part that is kept.
// The result is a view into the caller's characters and must not outlive them.
std::string_view dos_name(std::string_view name) {
  std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  return support::trailing_trimmed(name);
}

void set_last_name(Session& s, std::string_view name) {
  s.files.last_name = dos_name(name);
}

// Handles outside the named range are skipped, which keeps the index inside the array; handle_name
// falls back to the last name for them.
void remember_handle(Session& s, int handle, std::string_view name) {
  if (handle < FileAccessState::kFirstNamedHandle || handle > FileAccessState::kLastNamedHandle)
    return;
  s.files.handle_names[static_cast<std::size_t>(handle - FileAccessState::kFirstNamedHandle)] =
      dos_name(name);
}

support::PStr<20> error_text(std::uint16_t error) {
  switch (error) {
    case pc::dos_error::kFileNotFound:
      return "FILE NOT FOUND";
    case pc::dos_error::kPathNotFound:
      return "DIR NOT FOUND";
    case pc::dos_error::kAccessDenied:
      return "ACCESS DENIED";
    default:
      return support::word_text(error).view();
  }
}

// The view points into the session, so a later open or create can change the text behind it.
std::string_view handle_name(const Session& s, int handle) {
  if (handle < FileAccessState::kFirstNamedHandle || handle > FileAccessState::kLastNamedHandle)
    return s.files.last_name.view();
  return s.files.handle_names[static_cast<std::size_t>(handle - FileAccessState::kFirstNamedHandle)]
      .view();
}

// The words must match those the callers pass to report; both LSEEK and RSEEK reach the final
// return.
std::string_view doing(std::string_view operation) {
  if (operation == "OPEN") return "opening";
  if (operation == "CREAT") return "creating";
  if (operation == "READ") return "reading";
  if (operation == "WRITE") return "writing";
  return "moving in";
}

void report(Session& s, std::uint16_t error, std::string_view operation, Retry retry, int handle) {
  support::Str255 line = "DOS error [";
  line += error_text(error);
  line += "] on file [";
  line += s.files.last_name;
  line += "] during [";
  line += operation;
  line += "]";
  support::Str255 shown = " ";
  shown += line;
  shown += "\r\n";
  support::write_diagnostic(s, shown.view());
  // A failed call leaves last_result alone in note, so the failure value is set here.
  s.files.last_result = -1;
  // The last attempt's failure is one the sysop has to mend; those before it may still pass.
  if (retry == Retry::kLast) {
    std::string told(line.view());
    // The name is looked up by handle because the last name may belong to a file used since this
    // one was opened.
    told += support::file_account(s, doing(operation), handle_name(s, handle), error);
    support::tell_sysop(s, told);
  }
  // The pause lets the sysop read the line, and spaces out the attempts; with nobody at the local
  // screen and no attempt to follow it would only hold the node. A host that has signalled its
  // hang-up ends the door soon: the pause never runs past the time left for waiting.
  if (retry == Retry::kAnother || support::local_reader(s)) {
    std::int32_t pause = kReportPauseMs;
    // A negative value sets no limit. With 1200 ms left the pause shrinks from 3000 to 1200, and
    // with 0 there is none.
    const std::int32_t left = support::hangup_wait_left_ms(s);
    if (left >= 0 && left < pause) pause = left;
    if (pause > 0) support::delay_ms(s, pause);
  }
}

// Attempts count from 1: with a retry count of 5, attempts 1 to 4 may be followed by another and
// the fifth may not. No waiting time left also ends the tries.
bool try_again(Session& s, int attempt) {
  return attempt < s.files.retry_count && support::hangup_wait_left_ms(s) != 0;
}

}  // namespace file_access_detail

// Accepts leading blanks, one sign and then digits to the very end: " +12" gives 12, but "12 "
// gives the default because of the trailing blank.
std::int16_t retry_count_from(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  // Reached by an empty value, blanks alone or a sign with nothing after it.
  if (i == value.size()) return kDefaultRetryCount;
  std::int32_t n = 0;
  for (; i < value.size(); ++i) {
    char c = value[i];
    if (c < '0' || c > '9') return kDefaultRetryCount;
    n = n * 10 + (c - '0');
    // Checking after each digit keeps n at 32767 or less before the next multiplication, so the
    // 32-bit sum cannot overflow however long the text is.
    if (n > std::numeric_limits<std::int16_t>::max()) return kDefaultRetryCount;
  }
  // No attempts at all would make every open fail; a negative count means nothing better.
  if (negative || n == 0) return kDefaultRetryCount;
  return static_cast<std::int16_t>(n);
}

// Sets the bound of the loops in handle_open and handle_read. An unset variable is passed on as an
// empty value.
void init_file_access(Session& s) {
  std::optional<std::string> value = s.machine.dos.get_environment("RETRY_COUNT");
  s.files.retry_count = retry_count_from(value ? std::string_view(*value) : std::string_view());
}

int handle_open(Session& s, std::string_view name, int mode) {
  FileAccessState& fa = s.files;
  // Set first because the returns for an empty name or a missing file bypass report.
  fa.last_result = -1;
  std::string_view dos = detail::dos_name(name);
  // Keeps only the low three access bits of mode, then adds the sharing mode that lets other nodes
  // open the file too.
  auto access = static_cast<std::uint8_t>((mode & 0x07) | pc::open_mode::kDenyNone);
  for (int attempt = 1; attempt <= fa.retry_count; ++attempt) {
    detail::set_last_name(s, name);
    if (dos.empty()) return -1;
    pc::DosResult r = s.machine.dos.open(dos, access);
    note(s, r);
    if (r.ok()) {
      // note has just stored the DOS result here, so this is the new handle.
      int handle = fa.last_result;
      detail::remember_handle(s, handle, name);
      return handle;
    }
    // Optional files are probed by opening them: a missing one is no failure to report.
    if (r.error == pc::dos_error::kFileNotFound) return -1;
    const bool hopeless =
        r.error == pc::dos_error::kPathNotFound || refused_for_good(s, dos, mode, r.error);
    // A hopeless error is reported as the last one on its first attempt, so the sysop is told at
    // once.
    const bool again = !hopeless && detail::try_again(s, attempt);
    detail::report(s, r.error, "OPEN", again ? detail::Retry::kAnother : detail::Retry::kLast);
    if (!again) break;
  }
  fa.last_result = -1;
  return -1;
}

namespace {

// fresh selects the DOS call that refuses an existing name; the other one empties an existing
// file. A failure is reported as final, since there is no second attempt.
int create_handle(Session& s, std::string_view name, bool fresh) {
  FileAccessState& fa = s.files;
  detail::set_last_name(s, name);
  fa.last_result = -1;
  std::string_view dos = detail::dos_name(name);
  if (dos.empty()) return -1;
  pc::DosResult r = fresh ? s.machine.dos.create_new(dos, pc::attribute::kNormal)
                          : s.machine.dos.create(dos, pc::attribute::kNormal);
  note(s, r);
  if (!r.ok()) {
    detail::report(s, r.error, "CREAT", detail::Retry::kLast);
    return -1;
  }
  int handle = fa.last_result;
  detail::remember_handle(s, handle, name);
  return handle;
}

}  // namespace

int handle_create(Session& s, std::string_view name) {
  return create_handle(s, name, false);
}

int handle_create_new(Session& s, std::string_view name) {
  return create_handle(s, name, true);
}

int handle_read(Session& s, int handle, void* buffer, std::size_t count) {
  FileAccessState& fa = s.files;
  fa.last_result = -1;
  auto h = static_cast<std::uint16_t>(handle);
  for (int attempt = 1; attempt <= fa.retry_count; ++attempt) {
    // The buffer must have room for count bytes or 65535, whichever is less. A larger request
    // comes back short even when the file holds more.
    pc::DosResult r =
        s.machine.dos.read(h, static_cast<std::uint8_t*>(buffer), transfer_count(count));
    note(s, r);
    // Returned from r.value and not from last_result, whose 16 signed bits would turn 40000 into
    // -25536.
    if (r.ok()) return static_cast<int>(r.value);
    // Only a region another node has locked is worth waiting for.
    const bool again = r.error == pc::dos_error::kAccessDenied && detail::try_again(s, attempt);
    detail::report(s, r.error, "READ", again ? detail::Retry::kAnother : detail::Retry::kLast,
                   handle);
    if (!again) break;
  }
  fa.last_result = -1;
  return -1;
}

// A count of 0 still goes to DOS, where it sets the file's end at the current position;
// write_record uses this to cut off a partly added record.
int handle_write(Session& s, int handle, const void* buffer, std::size_t count) {
  FileAccessState& fa = s.files;
  pc::DosResult r =
      s.machine.dos.write(static_cast<std::uint16_t>(handle),
                          static_cast<const std::uint8_t*>(buffer), transfer_count(count));
  note(s, r);
  int result = -1;
  if (r.ok()) {
    result = static_cast<int>(r.value);
  } else {
    detail::report(s, r.error, "WRITE", detail::Retry::kLast, handle);
  }
  fa.last_result = static_cast<std::int16_t>(result);
  // Set or cleared by each write, so test it before the next one. A full disk can give a
  // successful call with fewer bytes, and a count above 65535 is always short.
  fa.short_write = result < 0 || static_cast<std::size_t>(result) != count;
  return result;
}

namespace {

// word is the operation named in the report. The stored position changes only on success, so after
// a failure it is still that of an earlier seek.
bool seek(Session& s, int handle, std::int32_t position, int origin, std::string_view word) {
  pc::DosResult r = s.machine.dos.seek(static_cast<std::uint16_t>(handle), position,
                                       static_cast<std::uint8_t>(origin));
  note(s, r);
  if (!r.ok()) {
    detail::report(s, r.error, word, detail::Retry::kLast, handle);
    return false;
  }
  s.files.last_position = static_cast<std::int32_t>(r.value);
  return true;
}

}  // namespace

bool handle_seek(Session& s, int handle, std::int32_t position, int origin) {
  return seek(s, handle, position, origin, "LSEEK");
}

bool handle_seek_record(Session& s, int handle, std::uint16_t index, std::uint16_t size,
                        int origin) {
  // Widened before multiplying, as two 16-bit values would be multiplied as signed int. The
  // largest product, 65535 * 65535 = 4294836225, fits 32 unsigned bits.
  auto position = static_cast<std::uint32_t>(index) * size;
  return seek(s, handle, static_cast<std::int32_t>(position), origin, "RSEEK");
}

// Reads and writes do not advance this value; checked_read relies on that to report where its read
// began.
std::int32_t handle_position(const Session& s) {
  return s.files.last_position;
}

// Takes the wide result directly, leaving last_result and last_position untouched on success.
std::int64_t handle_size(Session& s, int handle) {
  const pc::DosWideResult r = s.machine.dos.file_size(static_cast<std::uint16_t>(handle));
  s.files.last_error = r.error;
  if (!r.ok()) {
    detail::report(s, r.error, "LSEEK", detail::Retry::kLast, handle);
    return -1;
  }
  return static_cast<std::int64_t>(r.value);
}

void handle_seek_text_end(Session& s, int handle) {
  if (!handle_seek(s, handle, 0, kSeekEnd)) return;
  std::int32_t size = handle_position(s);
  if (size <= 0) return;
  // Start of the last block that holds data: size 300 gives 299 / 128 * 128 = 256, and size 256
  // gives 128, not an empty block at the end. A Ctrl-Z in an earlier block is not looked for.
  std::int32_t block = (size - 1) / kTextBlock * kTextBlock;
  if (!handle_seek(s, handle, block, kSeekStart)) return;
  char tail[kTextBlock];
  int n = handle_read(s, handle, tail, sizeof tail);
  if (n < 0) {
    // The block could not be read: appending at the end at least loses nothing.
    handle_seek(s, handle, size, kSeekStart);
    return;
  }
  // Without a Ctrl-Z, find stops at tail + n, which is the end of the file. For size 300, a Ctrl-Z
  // at byte 10 of the block gives position 256 + 10 = 266.
  auto used = std::find(tail, tail + n, '\x1a') - tail;
  handle_seek(s, handle, block + static_cast<std::int32_t>(used), kSeekStart);
}

// Overwrites last_error, so read the error of an earlier call before closing. The name stored for
// the handle stays until the number is used again.
void handle_close(Session& s, int handle) {
  note(s, s.machine.dos.close(static_cast<std::uint16_t>(handle)));
}

// A failure shows only in last_error, which an empty name leaves unchanged.
void file_delete(Session& s, std::string_view name) {
  detail::set_last_name(s, name);
  std::string_view dos = detail::dos_name(name);
  if (dos.empty()) return;
  note(s, s.machine.dos.remove(dos));
}

// Directories count as existing too, since the search allows every attribute.
bool file_exists(Session& s, std::string_view name) {
  detail::set_last_name(s, name);
  std::string_view dos = detail::dos_name(name);
  if (dos.empty()) return false;
  pc::FindData dta;
  pc::DosResult r = s.machine.dos.find_first(dos, pc::attribute::kAll, dta);
  note(s, r);
  return r.ok();
}

bool replace_file(Session& s, std::string_view from, std::string_view to) {
  // The target becomes the last name, so a later message about a failure names the file being
  // replaced.
  detail::set_last_name(s, to);
  std::string_view source = detail::dos_name(from);
  std::string_view target = detail::dos_name(to);
  if (source.empty() || target.empty()) return false;
  pc::DosResult r = s.machine.dos.replace(source, target);
  note(s, r);
  return r.ok();
}

// Unlike file_exists, this leaves last_error and last_result alone; only the last name changes.
bool names_device(Session& s, std::string_view name) {
  detail::set_last_name(s, name);
  std::string_view dos = detail::dos_name(name);
  if (dos.empty()) return false;
  pc::FindData dta;
  return s.machine.dos.find_first(dos, pc::attribute::kAll, dta).ok() &&
         (dta.found.attribute & pc::attribute::kDevice) != 0;
}

// An existing file of that name loses its contents. A failed create has already been reported, and
// the caller gets no result.
void create_empty_file(Session& s, std::string_view name) {
  int handle = handle_create(s, name);
  if (handle != -1) handle_close(s, handle);
}

}  // namespace session
