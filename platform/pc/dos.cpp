/*
 * Serves DOS-style calls by turning them into host file system, clock and environment calls, with
 * an error code or a value as the answer. File calls go through a table of handles: opening fills
 * the lowest free slot, the other calls look the slot up, and closing empties it. Directory
 * searches collect their matches up front and hand them out one by one. Memory blocks live in a
 * map sorted by segment, and free space is not stored but worked out from the gaps between them.
 * The host file system is fetched on first use and kept, so construction needs only the machine
 * reference.
 */
#include "platform/pc/dos.h"

#include <algorithm>
#include <functional>

#include "platform/host/clock.h"
#include "platform/host/environment.h"
#include "platform/host/error_stream.h"
#include "platform/host/files.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

// Where the program's memory arena starts (a segment), and what a new block holds: not zeros, so
// that code which relies on cleared memory without clearing it shows up.
constexpr std::uint32_t kArenaStart = 0x1000;
// Upper bound for the arena's end. set_memory_budget caps the budget by it, so each segment number
// handed out fits in 16 bits.
constexpr std::uint32_t kArenaLimit = 0xFFFF;
constexpr std::uint8_t kFreshMemory = 0xE5;

// The largest position DX:AX can hold; the model's own positions go further (see seek).
constexpr std::uint32_t kMaxPosition = 0xFFFFFFFFu;

// Gives a view into the caller's string, not a copy, so it lives only as long as that string. A
// view without a NUL is used whole.
std::string_view asciiz(std::string_view s) {
  std::size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

// The last component of a path (after the last separator or drive colon).
std::size_t name_start(std::string_view path) {
  // The cut goes after the last separator of the three kinds: "C:\DIR\A.TXT" gives 7 and "C:A.TXT"
  // gives 2. A bare name gives 0.
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? 0 : cut + 1;
}

// DOS reserves device names in every directory and with any extension.
bool is_nul_device(std::string_view path) {
  // Only the last component counts, without its extension and in either case: "C:\TEMP\nul.txt"
  // becomes "NUL.TXT", then "NUL".
  std::string name = upper(path.substr(name_start(path)));
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name == "NUL";
}

// Points a new handle at NUL, or at the file open_file opens on the host; the host's error when
// it refuses. The host's files are asked for only when a file is opened.
template <class Handle, class Files, class Open>
std::uint16_t attach(Handle& h, std::string_view path, Files&& files_of, Open&& open_file) {
  // Tested before open_file runs, so opening or creating NUL does not touch the host. The handle
  // keeps file at -1, which read and write take as "no host file".
  if (is_nul_device(path)) {
    h.device = true;
    h.device_bits = device_info::kCharDevice | device_info::kNulDevice;
    return dos_error::kNone;
  }
  auto r = open_file();
  // The handle is still unchanged here, and the callers drop it on an error, so no slot is used
  // up.
  if (!r.ok()) return r.error;
  host::FileSystem& files = files_of();
  h.file = r.value;
  h.drive = files.drive_of(r.value);
  // A host device has both a file id and the device flag: reads and writes reach the host, but the
  // position stays put and locks are refused.
  if (files.is_device(r.value)) {
    h.device = true;
    h.device_bits = device_info::kCharDevice | device_info::kNotEndOfInput;
  }
  return dos_error::kNone;
}

// A name as an 8.3 directory entry: 8 + 3 characters padded with blanks. False when the host name
// has no such form (too long, several dots, a leading dot), which a wildcard search skips.
bool to_fcb_name(std::string_view name, std::array<char, 11>& out) {
  out.fill(' ');
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  // These checks come before the copying below, which relies on them to stay inside the 8 and 3
  // character fields. A trailing dot is accepted: "NAME." gives the same entry as "NAME".
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // The length test alone would let "A.B.C" through, since its extension "B.C" has three
  // characters.
  if (ext.find('.') != std::string_view::npos) return false;
  for (std::size_t i = 0; i < base.size(); ++i) out[i] = upper_ascii(base[i]);
  for (std::size_t i = 0; i < ext.size(); ++i) out[8 + i] = upper_ascii(ext[i]);
  return true;
}

// A search pattern as 8 + 3 fields: '*' fills the rest of its field with '?', extra characters
// of a field are dropped.
std::array<char, 11> to_fcb_pattern(std::string_view pattern) {
  std::array<char, 11> out;
  out.fill(' ');
  std::size_t dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = upper_ascii(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

// A '?' also matches the padding blank, which is how "*.*" finds names that are short or have no
// extension.
bool fcb_match(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
  for (std::size_t i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

std::uint16_t pack_date(const host::WallTime& t) {
  if (t.year < 1980) return (1u << 5) | 1u;  // 1980-01-01, the earliest a directory can show
  // The year has seven bits, so years after 2107 are shown as 2107 instead of spilling out of the
  // field.
  const unsigned year = static_cast<unsigned>(std::min(t.year - 1980, 127));
  // For 14 March 1995: 15 << 9 is 7680, 3 << 5 is 96, and the day adds 14, which makes 7790.
  return static_cast<std::uint16_t>(year << 9 | static_cast<unsigned>(t.month) << 5 |
                                    static_cast<unsigned>(t.day));
}

std::uint16_t pack_time(const host::WallTime& t) {
  // Midnight, to go with the 1980-01-01 that pack_date gives for the same early times.
  if (t.year < 1980) return 0;
  // Seconds are halved to fit five bits, so an odd second is lost: 13:45:31 packs as 26624 + 1440
  // + 15 = 28079, which reads back as 13:45:30.
  return static_cast<std::uint16_t>(static_cast<unsigned>(t.hour) << 11 |
                                    static_cast<unsigned>(t.minute) << 5 |
                                    static_cast<unsigned>(t.second / 2));
}

FindEntry entry_of(const host::FileInfo& f) {
  FindEntry e;
  e.attribute = f.directory ? attribute::kDirectory : attribute::kArchive;
  if (f.read_only) e.attribute |= attribute::kReadOnly;
  if (f.hidden) e.attribute |= attribute::kHidden;
  e.time = pack_time(f.modified);
  e.date = pack_date(f.modified);
  // A size beyond 32 bits is shown as FFFFFFFFh; its low 32 bits would make a huge file look
  // small.
  e.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(f.size, kMaxPosition));
  e.name = upper(f.name);
  return e;
}

// Normal files are always found; the special kinds only when the search asks for them.
bool attributes_allow(std::uint8_t search, std::uint8_t entry) {
  // Each special bit of the entry must be in the search byte. A hidden directory (12h) searched
  // for with 10h leaves 02h over and is skipped. Read-only, archive and device bits are not in the
  // mask, so they never exclude an entry.
  const std::uint8_t special = attribute::kHidden | attribute::kSystem | attribute::kDirectory;
  return (entry & special & ~search) == 0;
}

DosResult fail(std::uint16_t error) {
  return DosResult{error, 0};
}
DosResult done(std::uint32_t value = 0) {
  return DosResult{dos_error::kNone, value};
}

}  // namespace

// One open handle. With file at -1 it is a standard device or NUL and has no host file behind it;
// otherwise file must be closed on the host exactly once, by close or by the destructor.
struct Dos::Handle {
  bool device = false;
  std::uint16_t device_bits = 0;
  host::FileId file = -1;
  std::uint8_t access = open_mode::kReadWrite;
  std::uint64_t position = 0;  // as wide as a host file's, so a large file is read to its end
  // Set by the first write that reaches the host file; device_information reports it inverted.
  bool written = false;
  // The host's drive for the file; while it is negative, device_information uses the current drive
  // instead.
  int drive = -1;
  bool standard_error = false;
};

Dos::Dos(Machine& m) : machine_(m) {
  // CON as standard input, output and error; AUX; PRN.
  const std::uint16_t bits[5] = {0x80D3, 0x80D3, 0x80D3, 0x80C0, 0xA8C0};
  // Filling slots 0-4 here is what makes 5 the first handle an open returns.
  for (std::size_t i = 0; i < 5; ++i) {
    handles_[i] = std::make_unique<Handle>();
    handles_[i]->device = true;
    handles_[i]->device_bits = bits[i];
  }
  // Handles 0 to 2 have the same device bits, so this flag is what lets write tell standard error
  // from the others.
  handles_[2]->standard_error = true;
}

Dos::~Dos() {
  // A null files_ means that no host file was ever opened, because opening goes through files();
  // there is nothing to close then.
  if (files_ == nullptr) return;
  for (auto& h : handles_) {
    if (h && h->file >= 0) files_->close(h->file);
  }
}

host::FileSystem& Dos::files() {
  // Taken once: the machine's host parts are not there yet while the machine is being built.
  if (files_ == nullptr) files_ = machine_.host().files;
  return *files_;
}

// A number out of range and an empty slot both give null, which callers report as kInvalidHandle.
// The pointer is good until that handle is closed.
Dos::Handle* Dos::handle_at(std::uint16_t handle) {
  return handle < kHandleSlots ? handles_[handle].get() : nullptr;
}

// Searches from 0, so a closed standard handle is the first to be reused. kHandleSlots, one past
// the last index, means that the table is full.
std::uint16_t Dos::free_slot() const {
  for (std::uint16_t i = 0; i < kHandleSlots; ++i) {
    if (!handles_[i]) return i;
  }
  return kHandleSlots;
}

DosResult Dos::open(std::string_view path, std::uint8_t mode) {
  path = asciiz(path);
  // Mode 42h splits into access 2 (read and write) and sharing 4 (deny none). The masks drop bits
  // 3 and 7, so the no-inherit bit has no effect.
  const std::uint8_t access = mode & 0x07;
  const std::uint8_t sharing = (mode >> 4) & 0x07;
  // Also guards the two lookup tables below, which have three and five entries.
  if (access > open_mode::kReadWrite || sharing > 4) return fail(dos_error::kInvalidAccessCode);
  // The slot is looked for before the host is asked, so a full table cannot leave a host file open
  // with no handle to close it.
  const std::uint16_t slot = free_slot();
  if (slot == kHandleSlots) return fail(dos_error::kTooManyOpenFiles);
  auto h = std::make_unique<Handle>();
  h->access = access;
  static constexpr host::Access kAccess[3] = {host::Access::kRead, host::Access::kWrite,
                                              host::Access::kReadWrite};
  // The order follows the sharing value in bits 4-6 of the mode byte, which is used directly as
  // the index.
  static constexpr host::Sharing kSharing[5] = {host::Sharing::kCompatibility,
                                                host::Sharing::kDenyAll, host::Sharing::kDenyWrite,
                                                host::Sharing::kDenyRead, host::Sharing::kDenyNone};
  auto host_files = [this]() -> host::FileSystem& { return files(); };
  const std::uint16_t error = attach(
      *h, path, host_files, [&] { return files().open(path, kAccess[access], kSharing[sharing]); });
  if (error != dos_error::kNone) return fail(error);
  // The handle enters the table only once the open has succeeded; until then the slot still counts
  // as free.
  handles_[slot] = std::move(h);
  return done(slot);
}

DosResult Dos::create(std::string_view path, std::uint8_t attributes) {
  return create_file(path, attributes, false);
}

DosResult Dos::create_new(std::string_view path, std::uint8_t attributes) {
  return create_file(path, attributes, true);
}

DosResult Dos::create_file(std::string_view path, std::uint8_t attributes, bool fresh) {
  path = asciiz(path);
  // Refused before anything else, so that no file is created or truncated on the host.
  if ((attributes & (attribute::kVolumeLabel | attribute::kDirectory)) != 0) {
    return fail(dos_error::kAccessDenied);
  }
  const std::uint16_t slot = free_slot();
  if (slot == kHandleSlots) return fail(dos_error::kTooManyOpenFiles);
  auto h = std::make_unique<Handle>();
  h->access = open_mode::kReadWrite;
  auto host_files = [this]() -> host::FileSystem& { return files(); };
  // Of the attributes let through, only read-only is passed to the host; hidden, system and
  // archive have no effect. The new handle itself can still write, since its access is set to read
  // and write above.
  const bool read_only = (attributes & attribute::kReadOnly) != 0;
  const std::uint16_t error = attach(*h, path, host_files, [&] {
    return fresh ? files().create_new(path, read_only) : files().create(path, read_only);
  });
  if (error != dos_error::kNone) return fail(error);
  handles_[slot] = std::move(h);
  return done(slot);
}

DosResult Dos::read(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count) {
  Handle* h = handle_at(handle);
  if (h == nullptr) return fail(dos_error::kInvalidHandle);
  if (h->access == open_mode::kWrite) return fail(dos_error::kAccessDenied);
  // Standard devices and NUL are at their end at once. A count of 0 also returns here, without
  // asking the host.
  if (h->file < 0 || count == 0) return done(0);
  auto r = files().read(h->file, h->position, std::span<std::uint8_t>(buffer, count));
  if (!r.ok()) return fail(r.error);
  // Advances by what was really read, so a short read goes on from the right place. Host devices
  // have no position, and theirs stays 0.
  if (!h->device) h->position += r.value;
  return done(r.value);
}

DosResult Dos::write(std::uint16_t handle, const std::uint8_t* buffer, std::uint16_t count) {
  Handle* h = handle_at(handle);
  if (h == nullptr) return fail(dos_error::kInvalidHandle);
  if (h->access == open_mode::kRead) return fail(dos_error::kAccessDenied);
  // The whole count is reported as written even though nothing is kept, so programs that compare
  // the result with count see no error.
  if (h->file < 0) {
    host::ErrorStream* to = machine_.host().standard_error;
    if (h->standard_error && to != nullptr && buffer != nullptr) {
      to->write(std::string_view(reinterpret_cast<const char*>(buffer), count));
    }
    return done(count);
  }
  // Set before the outcome is known, so a write that fails on the host counts as well.
  h->written = true;
  if (count == 0) {
    if (h->device) return done(0);
    // The position becomes the file's size: after a seek to 100, a write of 0 bytes makes the file
    // 100 bytes long. The position itself does not move.
    std::uint16_t e = files().truncate(h->file, h->position);
    return e == dos_error::kNone ? done(0) : fail(e);
  }
  auto r = files().write(h->file, h->position, std::span<const std::uint8_t>(buffer, count));
  if (!r.ok()) return fail(r.error);
  if (!h->device) h->position += r.value;
  return done(r.value);
}

DosResult Dos::seek(std::uint16_t handle, std::int32_t offset, std::uint8_t origin) {
  Handle* h = handle_at(handle);
  if (h == nullptr) return fail(dos_error::kInvalidHandle);
  if (origin > seek_origin::kEnd) return fail(dos_error::kInvalidFunction);
  // Devices accept a seek with a valid origin and report position 0.
  if (h->device) return done(0);
  std::uint64_t from = 0;
  if (origin == seek_origin::kCurrent) from = h->position;
  if (origin == seek_origin::kEnd) {
    auto size = files().size(h->file);
    if (!size.ok()) return fail(size.error);
    from = size.value;
  }
  // Widened first because the smallest 32-bit offset, -2147483648, cannot be negated in 32 bits.
  const std::int64_t move = offset;
  // Compared before subtracting, as the unsigned position would wrap round. From the end of a
  // 10-byte file, -4 gives 6, while -11 fails and leaves the old position in place.
  if (move < 0 && static_cast<std::uint64_t>(-move) > from) return fail(dos_error::kSeekError);
  h->position =
      move < 0 ? from - static_cast<std::uint64_t>(-move) : from + static_cast<std::uint64_t>(move);
  return done(static_cast<std::uint32_t>(std::min<std::uint64_t>(h->position, kMaxPosition)));
}

DosWideResult Dos::file_size(std::uint16_t handle) {
  Handle* h = handle_at(handle);
  if (h == nullptr) return DosWideResult{dos_error::kInvalidHandle, 0};
  if (h->file < 0 || h->device) return DosWideResult{};
  auto size = files().size(h->file);
  return DosWideResult{size.error, size.ok() ? size.value : 0};
}

DosResult Dos::close(std::uint16_t handle) {
  Handle* h = handle_at(handle);
  if (h == nullptr) return fail(dos_error::kInvalidHandle);
  // The result is saved first, because the slot is emptied even when the host reports an error;
  // the handle is invalid afterwards in either case.
  std::uint16_t e = h->file < 0 ? dos_error::kNone : files().close(h->file);
  handles_[handle].reset();
  return e == dos_error::kNone ? done(0) : fail(e);
}

DosResult Dos::lock(std::uint16_t handle, std::uint32_t offset, std::uint32_t length) {
  Handle* h = handle_at(handle);
  if (h == nullptr) return fail(dos_error::kInvalidHandle);
  // Besides host devices this stops the standard handles and NUL, whose file id of -1 must not
  // reach the host.
  if (h->device) return fail(dos_error::kInvalidFunction);
  std::uint16_t e = files().lock(h->file, offset, length);
  return e == dos_error::kNone ? done(0) : fail(e);
}

DosResult Dos::unlock(std::uint16_t handle, std::uint32_t offset, std::uint32_t length) {
  Handle* h = handle_at(handle);
  if (h == nullptr) return fail(dos_error::kInvalidHandle);
  if (h->device) return fail(dos_error::kInvalidFunction);
  std::uint16_t e = files().unlock(h->file, offset, length);
  return e == dos_error::kNone ? done(0) : fail(e);
}

DosResult Dos::device_information(std::uint16_t handle) {
  Handle* h = handle_at(handle);
  if (h == nullptr) return fail(dos_error::kInvalidHandle);
  if (h->device) return done(h->device_bits);
  // For files the low bits carry the drive: drive 2 with nothing written yet gives 0002h | 0040h =
  // 0042h.
  int drive = h->drive >= 0 ? h->drive : files().current_drive();
  std::uint16_t bits = static_cast<std::uint16_t>(drive) & device_info::kDriveMask;
  if (!h->written) bits |= device_info::kNotWritten;
  return done(bits);
}

host::PathAccount Dos::explain(std::string_view path, std::uint16_t error) {
  return files().explain(asciiz(path), error);
}

std::string Dos::host_path(std::string_view path) {
  auto r = files().host_path(asciiz(path));
  // Only the value is passed on, not the error, so a caller has just the string to go by.
  return r.value;
}

DosResult Dos::remove(std::string_view path) {
  std::uint16_t e = files().remove(asciiz(path));
  return e == dos_error::kNone ? done(0) : fail(e);
}

DosResult Dos::rename(std::string_view from, std::string_view to) {
  std::uint16_t e = files().rename(asciiz(from), asciiz(to));
  return e == dos_error::kNone ? done(0) : fail(e);
}

DosResult Dos::replace(std::string_view from, std::string_view to) {
  std::uint16_t e = files().replace(asciiz(from), asciiz(to));
  return e == dos_error::kNone ? done(0) : fail(e);
}

DosResult Dos::make_directory(std::string_view path) {
  std::uint16_t e = files().make_directory(asciiz(path));
  return e == dos_error::kNone ? done(0) : fail(e);
}

DosResult Dos::remove_directory(std::string_view path) {
  std::uint16_t e = files().remove_directory(asciiz(path));
  return e == dos_error::kNone ? done(0) : fail(e);
}

DosResult Dos::change_directory(std::string_view path) {
  std::uint16_t e = files().change_directory(asciiz(path));
  return e == dos_error::kNone ? done(0) : fail(e);
}

// Collects all matches now and lets find_next return the first. The search therefore shows the
// directory as it was at this call, even if files are deleted or added between the find_next
// calls.
DosResult Dos::find_first(std::string_view pattern, std::uint8_t attributes, FindData& dta) {
  pattern = asciiz(pattern);
  // Emptied before any check can fail, so that find_next after a failed search does not return
  // entries of an earlier one.
  dta.pending.clear();
  dta.next = 0;
  const std::size_t cut = name_start(pattern);
  const std::string_view directory = pattern.substr(0, cut);
  const std::string_view name = pattern.substr(cut);
  if (name.empty()) return fail(dos_error::kPathNotFound);
  // Only a search for the label bit alone ends here; with other bits set as well, the search goes
  // on as usual.
  if (attributes == attribute::kVolumeLabel) return fail(dos_error::kNoMoreFiles);  // no labels

  // Without wildcards the host is asked for the name itself and the 8.3 conversion is skipped,
  // which is why long names can be found here.
  if (name.find_first_of("*?") == std::string_view::npos) {
    auto r = files().stat(pattern);
    if (!r.ok()) {
      // A missing file is "no more files" to a search, while other errors, such as a missing path,
      // pass through unchanged.
      return fail(r.error == dos_error::kFileNotFound ? dos_error::kNoMoreFiles : r.error);
    }
    FindEntry e = entry_of(r.value);
    if (files().is_device_path(pattern)) e.attribute = attribute::kDevice;
    if (!attributes_allow(attributes, e.attribute)) return fail(dos_error::kNoMoreFiles);
    dta.pending.push_back(std::move(e));
    return find_next(dta);
  }

  // "C:" alone is that drive's current directory, and "" the current drive's.
  std::string dir(directory);
  // The dot makes the drive form explicit: "C:" is listed as "C:.". A directory that ends in a
  // separator is used as it is.
  if (dir.empty() || dir.back() == ':') dir += '.';
  auto r = files().list(dir);
  if (!r.ok()) return fail(r.error);
  const auto want = to_fcb_pattern(name);
  for (const host::FileInfo& f : r.value) {
    std::array<char, 11> fcb;
    // Host names without an 8.3 form are skipped before matching, so even "*.*" does not return
    // them.
    if (!to_fcb_name(f.name, fcb) || !fcb_match(want, fcb)) continue;
    FindEntry e = entry_of(f);
    // Built from directory and not from dir, whose added dot would become part of the name: "C:"
    // and "X" must give "C:X", not "C:.X".
    if (!f.directory && files().is_device_path(std::string(directory) + f.name)) {
      e.attribute = attribute::kDevice;
    }
    if (attributes_allow(attributes, e.attribute)) dta.pending.push_back(std::move(e));
  }
  return find_next(dta);
}

DosResult Dos::find_next(FindData& dta) {
  if (dta.next >= dta.pending.size()) return fail(dos_error::kNoMoreFiles);
  // Copied before next moves on. At the end of the list neither changes, so further calls keep
  // failing and found still holds the last match.
  dta.found = dta.pending[dta.next++];
  return done(0);
}

DosResult Dos::get_current_directory(std::uint8_t drive, std::string& path) {
  path.clear();
  // DOS counts 0 as the current drive and 1 as A, while the host call takes -1 and 0 for these.
  auto r = files().current_directory(drive == 0 ? -1 : drive - 1);
  if (!r.ok()) return fail(r.error);
  path = std::move(r.value);
  return done(0);
}

std::uint8_t Dos::get_current_drive() {
  return static_cast<std::uint8_t>(files().current_drive());
}

DosResult Dos::set_current_drive(std::uint8_t drive) {
  files().set_current_drive(drive);  // an unmapped drive leaves the current one, as DOS does
  return done(26);
}

std::optional<std::string> Dos::get_environment(std::string_view name) {
  host::Environment* env = machine_.host().environment;
  // A machine without an environment answers as if no variable were set.
  if (env == nullptr) return std::nullopt;
  return env->get(asciiz(name));
}

// --- memory: first fit over the arena; each block has one paragraph of header before it ---

namespace {

// A run of free paragraphs. A block placed in it gives up the first one to its header, so the
// usable size is one less than size.
struct Gap {
  std::uint32_t start = 0;  // first free paragraph
  std::uint32_t size = 0;   // paragraphs
};

// Calls f for each gap from the lowest segment up, which relies on the map being sorted by
// segment. Gaps are never empty, so callers can subtract the header paragraph without wrapping
// below 0.
template <class Blocks, class F>
void for_each_gap(const Blocks& blocks, std::uint32_t end, F f) {
  std::uint32_t cursor = kArenaStart;
  for (const auto& [segment, block] : blocks) {
    // The segment names the first data paragraph. A block at 1001h with 16 paragraphs takes 1000h
    // to 1010h, so the next header can be at 1011h.
    const std::uint32_t header = segment - 1u;
    if (header > cursor) f(Gap{cursor, header - cursor});
    cursor = std::max(cursor, static_cast<std::uint32_t>(segment) + block.paragraphs);
  }
  // After the budget has been lowered, end can lie below the last block; there is no gap at the
  // end then.
  if (end > cursor) f(Gap{cursor, end - cursor});
}

}  // namespace

DosResult Dos::allocate_memory(std::uint16_t paragraphs) {
  const std::uint32_t end = kArenaStart + budget_paragraphs_;
  std::uint32_t found = 0;
  std::uint32_t largest = 0;
  for_each_gap(blocks_, end, [&](Gap g) {
    // 0 can mean "not found" because the lowest possible segment is 1001h. In an empty arena with
    // the default budget the gap is 1000h with 7000h paragraphs, so a request for 16 gets 1001h.
    if (found == 0 && g.size >= paragraphs + 1u) found = g.start + 1u;
    largest = std::max(largest, g.size - 1u);
  });
  if (found == 0) {
    return DosResult{dos_error::kInsufficientMemory, std::min<std::uint32_t>(largest, 0xFFFF)};
  }
  Block b;
  b.paragraphs = paragraphs;
  // A request for 0 paragraphs succeeds with no bytes, yet its header still takes a paragraph, so
  // the next block gets a different segment.
  b.bytes.assign(static_cast<std::size_t>(paragraphs) * 16u, kFreshMemory);
  blocks_.emplace(static_cast<std::uint16_t>(found), std::move(b));
  return done(found);
}

DosResult Dos::free_memory(std::uint16_t segment) {
  // Neighbouring free areas need no joining, as the gaps are worked out afresh each time. Spans
  // from memory() into this block are invalid from here on.
  if (blocks_.erase(segment) == 0) return fail(dos_error::kInvalidBlock);
  return done(0);
}

std::span<std::uint8_t> Dos::memory(std::uint16_t segment) {
  auto it = blocks_.find(segment);
  if (it == blocks_.end()) return {};
  // The span stays valid until this block is freed: allocating or freeing other blocks moves
  // neither map entries nor their bytes.
  return it->second.bytes;
}

std::uint16_t Dos::segment_of(const std::uint8_t* p) const {
  // std::less gives an order even for pointers into different blocks, where a plain < promises
  // none.
  const std::less<const std::uint8_t*> before;
  for (const auto& [segment, block] : blocks_) {
    const std::uint8_t* first = block.bytes.data();
    if (block.bytes.empty() || before(p, first)) continue;
    // The end is exclusive, so a pointer just past a block's last byte does not belong to it.
    if (before(p, first + block.bytes.size())) return segment;
  }
  return 0;
}

std::uint32_t Dos::largest_free_block() const {
  std::uint32_t largest = 0;
  // Uses the same gaps and header deduction as allocate_memory, so the two agree on what still
  // fits.
  for_each_gap(blocks_, kArenaStart + budget_paragraphs_,
               [&](Gap g) { largest = std::max(largest, g.size - 1u); });
  return largest * 16u;
}

void Dos::set_memory_budget(std::uint32_t bytes) {
  // Rounds down, so 1000 bytes give 62 paragraphs. The cap keeps the arena's end at or below
  // kArenaLimit.
  budget_paragraphs_ = std::min<std::uint32_t>(bytes / 16u, kArenaLimit - kArenaStart);
}

DosDate Dos::get_date() {
  const host::WallTime t = machine_.host().clock->now();
  // The clock is read before pending interrupts are delivered, so a handler that runs here does
  // not change the date returned.
  machine_.service_interrupts();
  return DosDate{static_cast<std::uint16_t>(t.year), static_cast<std::uint8_t>(t.month),
                 static_cast<std::uint8_t>(t.day), static_cast<std::uint8_t>(t.weekday)};
}

DosTime Dos::get_time() {
  const host::WallTime t = machine_.host().clock->now();
  // As in get_date, the time is taken first: it is the moment of the call and leaves out what the
  // handlers take.
  machine_.service_interrupts();
  return DosTime{static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute),
                 static_cast<std::uint8_t>(t.second), static_cast<std::uint8_t>(t.hundredths)};
}

bool Dos::raise_interrupt(std::uint8_t number) {
  // Taken as a copy, so a handler may install another vector for its own number while it runs. The
  // 8-bit number cannot go past the 256 entries.
  const InterruptVector v = vectors_[number];
  // On false, Cpu::run_interrupt sends the end of interrupt itself. On true it sends nothing, so a
  // hardware interrupt's handler must do so, or its level stays in service and blocks itself and
  // the lower priorities.
  if (v.handler == nullptr) return false;
  v.handler(v.context);
  return true;
}

}  // namespace pc
