// DOS services (INT 21h) as the system calls them: file handles with sharing modes and region
// locks, directory search, the current drive and directory, the environment, memory blocks, date
// and time, the Ctrl-Break switch and interrupt vectors.
//
// Every call returns what the caller would find in the registers afterwards: carry set with an
// error code, or carry clear with AX (or DX:AX). Paths are DOS paths as the host file system maps
// them (see platform/host/files.h); a name ends at its first NUL, as an ASCIIZ string does.
//
// A file's position is kept as wide as the host's (64 bits), so a host file of 4 GiB or more is
// read and written to its end as any other; only what a call gives back in the registers is held
// to their 32 bits (see seek), and file_size tells the full size.
//
// Handles 0-4 are the standard devices (CON, CON, CON, AUX, PRN): reads give 0 bytes, writes are
// taken whole and dropped, except that standard error (handle 2) writes to the host's standard
// error when the machine has one. The name NUL opens the null device. A host path naming a
// character device, pipe or socket opens it as a character device (no positions, no locks). Files
// get handles 5-19; a process has 20 handle slots, as under DOS's default FILES setting per
// program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/dos_error.h"

namespace host {
class FileSystem;
struct PathAccount;
}  // namespace host

namespace pc {

class Machine;

// DOS error codes (AX when carry is set): the host file system's own, passed on unchanged.
namespace dos_error = host::dos_error;

// The registers after a call: carry set with the error code, or carry clear with the call's value
// (a handle or byte count in AX, a file position in DX:AX, a segment, device bits in DX).
struct DosResult {
  std::uint16_t error = dos_error::kNone;
  std::uint32_t value = 0;

  [[nodiscard]] bool ok() const { return error == dos_error::kNone; }
  [[nodiscard]] bool carry() const { return error != dos_error::kNone; }
  // AX as the caller sees it: the error code when carry is set, else the low word of the value.
  [[nodiscard]] std::uint16_t ax() const {
    return ok() ? static_cast<std::uint16_t>(value & 0xFFFFu) : error;
  }
};

// The answer of a model call beside DOS that gives a size too wide for DX:AX.
struct DosWideResult {
  std::uint16_t error = dos_error::kNone;
  std::uint64_t value = 0;

  [[nodiscard]] bool ok() const { return error == dos_error::kNone; }
};

// The open mode byte (AL of the open call): access in bits 0-2, sharing in bits 4-6.
namespace open_mode {
inline constexpr std::uint8_t kRead = 0x00;
inline constexpr std::uint8_t kWrite = 0x01;
inline constexpr std::uint8_t kReadWrite = 0x02;
inline constexpr std::uint8_t kCompatibility = 0x00;  // shares as deny-none does
inline constexpr std::uint8_t kDenyAll = 0x10;
inline constexpr std::uint8_t kDenyWrite = 0x20;
inline constexpr std::uint8_t kDenyRead = 0x30;
inline constexpr std::uint8_t kDenyNone = 0x40;
inline constexpr std::uint8_t kNoInherit = 0x80;  // accepted and ignored: nothing is inherited
}  // namespace open_mode

// File attribute bits (create, directory search).
namespace attribute {
inline constexpr std::uint8_t kNormal = 0x00;
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
inline constexpr std::uint8_t kAll = 0x3F;
// Search results only: the name is a character device (a host pipe, socket or device).
inline constexpr std::uint8_t kDevice = 0x40;
}  // namespace attribute

// Seek origins (AL of the seek call).
namespace seek_origin {
inline constexpr std::uint8_t kStart = 0;
inline constexpr std::uint8_t kCurrent = 1;
inline constexpr std::uint8_t kEnd = 2;
}  // namespace seek_origin

// Device information bits (DX of IOCTL sub-function 0).
namespace device_info {
inline constexpr std::uint16_t kDriveMask = 0x003F;   // files: drive number, 0 = A
inline constexpr std::uint16_t kNotWritten = 0x0040;  // files: nothing written since open
inline constexpr std::uint16_t kCharDevice = 0x0080;
inline constexpr std::uint16_t kStdin = 0x0001;   // devices: console input
inline constexpr std::uint16_t kStdout = 0x0002;  // devices: console output
inline constexpr std::uint16_t kNulDevice = 0x0004;
inline constexpr std::uint16_t kNotEndOfInput = 0x0040;  // devices: input is not at its end
}  // namespace device_info

struct DosDate {
  std::uint16_t year = 1980;  // four digits
  std::uint8_t month = 1;     // 1-12
  std::uint8_t day = 1;       // 1-31
  std::uint8_t weekday = 0;   // 0 = Sunday
};

struct DosTime {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

// One entry a directory search found.
struct FindEntry {
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;  // packed: hour << 11 | minute << 5 | second / 2
  std::uint16_t date = 0;  // packed: (year - 1980) << 9 | month << 5 | day
  std::uint32_t size = 0;
  std::string name;  // upper case, as the directory shows it (8.3 for a wildcard search)
};

// The disk transfer area of a search: the entry last found, and where find_next goes on.
struct FindData {
  FindEntry found;
  std::vector<FindEntry> pending;  // entries still to be returned
  std::size_t next = 0;
};

// What an interrupt vector holds. The model calls handler(context) when the interrupt is raised;
// an empty vector is the handler that was there before the program ran.
struct InterruptVector {
  void (*handler)(void* context) = nullptr;
  void* context = nullptr;
  friend bool operator==(const InterruptVector&, const InterruptVector&) = default;
};

class Dos {
 public:
  explicit Dos(Machine& m);
  ~Dos();  // closes what is still open on the host
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // --- files ---
  // Open an existing file (3Dh); mode is the open mode byte. value = handle.
  DosResult open(std::string_view path, std::uint8_t mode);
  // Create a file or truncate an existing one to 0 bytes (3Ch), open for reading and writing in
  // compatibility mode. value = handle. The volume-label and directory bits give access denied.
  DosResult create(std::string_view path, std::uint8_t attributes = attribute::kNormal);
  // Create a new file (5Bh): as create, but a name that is already there is refused with
  // kFileExists instead of being truncated.
  DosResult create_new(std::string_view path, std::uint8_t attributes = attribute::kNormal);
  // Read (3Fh) at the handle's position. value = bytes read, 0 at the end of the file.
  DosResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count);
  // Write (40h) at the handle's position. value = bytes written; fewer than count when the disk is
  // full (carry clear). A count of 0 sets the file's size to the position.
  DosResult write(std::uint16_t handle, const std::uint8_t* buffer, std::uint16_t count);
  // Move the position (42h); origin 0 start, 1 current, 2 end; offset is signed. value = the new
  // position. A position before the start of the file is refused with kSeekError. Past
  // FFFFFFFFh the move is made in full (reads go on from there), but value holds FFFFFFFFh, the
  // largest position DX:AX can name: the low 32 bits would pass for a position near the start,
  // and a caller that seeks back to it and writes or truncates there would damage the file.
  DosResult seek(std::uint16_t handle, std::int32_t offset, std::uint8_t origin);
  DosResult close(std::uint16_t handle);  // 3Eh
  // Lock (5C00h) or unlock (5C01h) a region. A region another opener reads or writes while it is
  // locked gives that reader kAccessDenied; an unlock must name a locked region exactly.
  DosResult lock(std::uint16_t handle, std::uint32_t offset, std::uint32_t length);
  DosResult unlock(std::uint16_t handle, std::uint32_t offset, std::uint32_t length);
  // IOCTL get device information (4400h). value = DX (see device_info).
  DosResult device_information(std::uint16_t handle);
  // The size in bytes of an open file however large (0 for a device). Not a DOS call: a seek to
  // the end can only say FFFFFFFFh for a host file of 4 GiB or more.
  DosWideResult file_size(std::uint16_t handle);

  // Why an operation on path failed with error, as the host sees it: for the sysop's messages.
  // Not a DOS call; DOS itself had only the error code to give.
  host::PathAccount explain(std::string_view path, std::uint16_t error);
  // The host path a DOS path stands for; empty when its drive has no folder.
  std::string host_path(std::string_view path);

  // --- names and directories ---
  DosResult remove(std::string_view path);                       // 41h
  DosResult rename(std::string_view from, std::string_view to);  // 56h; an existing target: 5
  DosResult make_directory(std::string_view path);               // 39h
  DosResult remove_directory(std::string_view path);             // 3Ah
  DosResult change_directory(std::string_view path);             // 3Bh
  // Not a DOS call: from takes the name to in one step, the file there going with it, so that
  // nobody who opens to finds no file or half of one (DOS could only delete, then rename). For a
  // file written whole beside the one it replaces; see host::FileSystem::replace.
  DosResult replace(std::string_view from, std::string_view to);
  // Search (4Eh, 4Fh) with the DOS wildcards * and ? in the last component. Normal files are
  // always found; hidden, system and directory entries only when attributes allow them. No match
  // is kNoMoreFiles (kPathNotFound when the directory is missing). A name without wildcards finds
  // that one entry, however long its name on the host. A character device is found with the
  // attribute kDevice alone.
  DosResult find_first(std::string_view pattern, std::uint8_t attributes, FindData& dta);
  DosResult find_next(FindData& dta);
  // Current directory of a drive (47h): drive 0 = current, 1 = A. path := the directory without
  // drive and leading backslash ("" for the root, "PCB\MAIN").
  DosResult get_current_directory(std::uint8_t drive, std::string& path);
  std::uint8_t get_current_drive();                 // 19h: 0 = A
  DosResult set_current_drive(std::uint8_t drive);  // 0Eh: 0 = A; value = drives (26)

  // --- environment ---
  // The value of an environment variable; nullopt when it is not set.
  std::optional<std::string> get_environment(std::string_view name);

  // --- memory ---
  // Allocate a block of paragraphs (48h). value = its segment; on kInsufficientMemory value = the
  // largest block there is, in paragraphs. The block's contents are not cleared.
  DosResult allocate_memory(std::uint16_t paragraphs);
  DosResult free_memory(std::uint16_t segment);  // 49h; an unknown segment is kInvalidBlock
  // The bytes of an allocated block (empty for an unknown segment), and the block holding a byte.
  std::span<std::uint8_t> memory(std::uint16_t segment);
  std::uint16_t segment_of(const std::uint8_t* p) const;  // 0 when no block holds p
  // The largest block allocate_memory could give now, in bytes.
  std::uint32_t largest_free_block() const;
  // The memory DOS leaves the program, in bytes (rounded down to paragraphs); blocks already
  // allocated stay. Default: 448 KiB.
  void set_memory_budget(std::uint32_t bytes);

  // --- clock ---
  DosDate get_date();  // 2Ah, from the host's wall clock
  DosTime get_time();  // 2Ch

  // --- Ctrl-Break and vectors ---
  bool get_break_check() const { return break_check_; }                               // 3300h
  void set_break_check(bool on) { break_check_ = on; }                                // 3301h
  InterruptVector get_vector(std::uint8_t number) const { return vectors_[number]; }  // 35h
  void set_vector(std::uint8_t number, InterruptVector v) { vectors_[number] = v; }   // 25h
  // Calls the handler on a vector; false when the vector is empty.
  bool raise_interrupt(std::uint8_t number);

  static constexpr std::uint16_t kHandleSlots = 20;

 private:
  struct Handle;
  struct Block {
    std::uint16_t paragraphs = 0;
    std::vector<std::uint8_t> bytes;
  };
  Handle* handle_at(std::uint16_t handle);
  DosResult create_file(std::string_view path, std::uint8_t attributes, bool fresh);
  std::uint16_t free_slot() const;
  host::FileSystem& files();

  Machine& machine_;
  host::FileSystem* files_ = nullptr;
  std::array<std::unique_ptr<Handle>, kHandleSlots> handles_;
  std::map<std::uint16_t, Block> blocks_;  // by segment
  std::uint32_t budget_paragraphs_ = 448u * 1024u / 16u;
  bool break_check_ = false;
  std::array<InterruptVector, 256> vectors_{};
};

}  // namespace pc
