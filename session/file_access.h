// DOS file access with retry. PCBoard's files are shared by several nodes, so an open or a read
// may fail for a moment while another node holds the file or a region of it. These operations
// retry such failures RETRY_COUNT times, tell the sysop on the diagnostic sink which file failed
// and why, pause three seconds after each failure, and (at the checked level) end the program
// with a precise message when a file the session cannot do without fails.
//
// A handle is a DOS file handle; -1 means failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace session {

struct Session;

// Access modes of handle_open.
inline constexpr int kOpenRead = 0;
inline constexpr int kOpenWrite = 1;
inline constexpr int kOpenReadWrite = 2;

// Seek origins.
inline constexpr int kSeekStart = 0;
inline constexpr int kSeekCurrent = 1;
inline constexpr int kSeekEnd = 2;

// Start-up: the retry count from the environment variable RETRY_COUNT. Absent, empty, 0, not a
// number, negative or beyond 16 bits gives 5.
void init_file_access(Session& s);

// The retry count a RETRY_COUNT value gives (the rule of init_file_access).
std::int16_t retry_count_from(std::string_view value);

// ---- Handle level ------------------------------------------------------------------------------

// Opens name with mode (kOpenRead, kOpenWrite, kOpenReadWrite) sharing deny-none. "File not
// found" gives -1 at once and silently; "path not found" is reported once; any other failure is
// reported and retried up to the retry count.
int handle_open(Session& s, std::string_view name, int mode);

// Creates name with normal attributes, or truncates it to 0 bytes. No retries.
int handle_create(Session& s, std::string_view name);

// Creates name only when nothing of that name is there (DOS's create-new-file call); an existing
// one is the reported failure -1. No retries.
int handle_create_new(Session& s, std::string_view name);

// Reads up to count bytes (at most 65535): the number read (0 at the end of the file) or -1.
// An "access denied" read (a region locked by another node) is retried.
int handle_read(Session& s, int handle, void* buffer, std::size_t count);

// Writes count bytes (at most 65535): the number written or -1. Sets the short-write flag when
// fewer than count were written.
int handle_write(Session& s, int handle, const void* buffer, std::size_t count);

// Moves to position from origin (kSeekStart, kSeekCurrent, kSeekEnd). The new position is then
// handle_position. Returns false after a (reported) failure.
bool handle_seek(Session& s, int handle, std::int32_t position, int origin);

// Moves to index * size from origin.
bool handle_seek_record(Session& s, int handle, std::uint16_t index, std::uint16_t size,
                        int origin);

// The 32-bit result of the last DOS call: after a seek the new position, after a seek to the
// end by 0 the file size.
std::int32_t handle_position(const Session& s);

// The size in bytes of the open file however large (a seek to the end names at most 4 GiB - 1),
// the position left as it was; -1 after a (reported) failure.
std::int64_t handle_size(Session& s, int handle);

// Positions an append in a text file: at its end, or over the Ctrl-Z that ends its text.
void handle_seek_text_end(Session& s, int handle);

void handle_close(Session& s, int handle);

// Deletes name; an empty name does nothing. No report.
void file_delete(Session& s, std::string_view name);

// True when a directory search for name with every attribute allowed finds an entry.
bool file_exists(Session& s, std::string_view name);

// True when name is a character device (on the host a pipe, socket or device), found without
// opening it. What the door reads as a file must not be one: an open or a read of it may wait for
// ever. kNotAFile tells the sysop why such a name was refused.
bool names_device(Session& s, std::string_view name);
inline constexpr std::string_view kNotAFile = "is a device or pipe, not a file";

void create_empty_file(Session& s, std::string_view name);

// Gives the file from the name to in one step, the file there going with it (see
// pc::Dos::replace); to keeps the host name and case it has. No report: false when the host
// refused, with from left as it was.
bool replace_file(Session& s, std::string_view from, std::string_view to);

// Renames from to to and gives the file the current date and time; when the rename fails,
// copies from over to and deletes from once the copy is complete. The I/O result: 0 when all
// went well.
int move_file(Session& s, std::string_view from, std::string_view to);

// Copies from to to. False when the copy could not be made or is incomplete (an incomplete copy
// is deleted).
bool copy_file(Session& s, std::string_view from, std::string_view to);

// A zero-filled block of size bytes; when DOS refuses, tells the local screen and ends the
// program with exit code 99.
void* dos_getmem(Session& s, std::size_t size);

// Returns the block to DOS when the pointer is set, and clears the pointer.
void release_mem(Session& s, void*& block);

// The largest block dos_getmem could give, in bytes.
std::int32_t largest_free_block(Session& s);

// ---- Checked level: each ends the program through fatal_error on failure -----------------------

// handle_open, or "[code] Can't open: name".
int open_or_fail(Session& s, std::string_view name, int mode, std::uint16_t code);

// Reads exactly count bytes, or "READ FAILURE, FN=... B=count N=read P=position".
void checked_read(Session& s, int handle, void* buffer, std::size_t count);

// Writes exactly count bytes, or "WRITE FAILURE, FN=... AX=written CX=count".
void checked_write(Session& s, int handle, const void* buffer, std::size_t count);

// Record index (from 0) of size bytes of the file name, read into buffer. The record's bytes are
// locked for the duration, so a write by another node in progress is waited for (retried).
// Beyond the end: "ATTEMPTED READ BEYOND EOF, FN=... N=index EOF=records".
void read_record(Session& s, std::string_view name, std::uint16_t index, void* buffer,
                 std::uint16_t size);

// Writes record index (from 0) of size bytes; index equal to the number of records appends one.
// Locked like read_record. Beyond: "ATTEMPTED WRITE BEYOND EOF, FN=... N=index EOF=records".
// False, with nothing written, when another node still held the record after the host's hang-up
// signal (the tries end with the time left for waiting); true once it is written.
bool write_record(Session& s, std::string_view name, std::uint16_t index, const void* buffer,
                  std::uint16_t size);

}  // namespace session
