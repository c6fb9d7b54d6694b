// The text-file driver: a text file read or written through a buffer of its own, over the
// retrying DOS file access beside it. The transfer log is read with a 16,384-byte
// buffer and fast_read_line, which takes characters straight out of the buffer: one DOS read per
// buffer, nothing allocated per line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "support/pstr.h"

namespace session {

struct Session;

using support::PStr;

inline constexpr char kCtrlZ = 26;

enum class TextMode : std::uint8_t { closed, reading, writing };

struct TextFile {
  static constexpr std::size_t kDefaultBuffer = 128;
  static constexpr std::size_t kLogBuffer = 16384;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  TextFile(TextFile&&) = default;
  TextFile& operator=(TextFile&&) = default;

  int handle = -1;  // -1 while closed
  TextMode mode = TextMode::closed;
  PStr<64> name;

  // The buffer: the 128 bytes inside, or a larger one given before opening.
  std::array<char, kDefaultBuffer> own_buffer{};
  std::unique_ptr<char[]> owned_large;  // a larger buffer the file keeps
  char* external = nullptr;             // a larger buffer the caller keeps
  std::size_t buffer_size = kDefaultBuffer;

  std::size_t position = 0;  // next character to take from (or put into) the buffer
  std::size_t end = 0;       // valid characters in the buffer while reading

  // A write since the open wrote fewer bytes than the buffer held (disk full or a DOS error,
  // which the file access layer has reported).
  bool write_failed = false;

  // The larger buffer the file keeps first: a log is read with one, and this is asked for every
  // line. At most one of the larger buffers is set.
  char* buffer() {
    return owned_large ? owned_large.get() : external != nullptr ? external : own_buffer.data();
  }
};

// Binds the file to name (cut at a NUL, at most 64), closed, with the 128-byte buffer. Closes
// the file first when it is open.
void assign_text_file(Session& s, TextFile& f, std::string_view name);

// Gives the closed file a buffer of size bytes (at most 65535) that it keeps, e.g.
// TextFile::kLogBuffer. False, and nothing changed, when the file is open or size is 0.
bool set_text_buffer(TextFile& f, std::size_t size);
// Gives the closed file a buffer the caller keeps alive while the file is open.
bool set_text_buffer(TextFile& f, std::span<char> buffer);

// Opens for reading (handle_open mode 0). 0, or the DOS error code when no handle was obtained.
int open_text_read(Session& s, TextFile& f);
// Opens for writing: creates the file or empties it. 0, or the DOS error code.
int open_text_write(Session& s, TextFile& f);
// Opens for appending: an existing file is continued at its end, or over the Ctrl-Z that ends
// its text; a missing one is created. 0, or the DOS error code.
int open_text_append(Session& s, TextFile& f);

// Writing: puts text into the buffer, emptying it to the file when full.
void text_write(Session& s, TextFile& f, std::string_view text);
// Writing: text, then CR LF.
void text_write_line(Session& s, TextFile& f, std::string_view text);
// Writing: writes what the buffer holds.
void text_flush(Session& s, TextFile& f);
// Flushes a file open for writing, then closes it. A closed file stays closed.
void text_close(Session& s, TextFile& f);

// Reading: true when no more characters can be taken (after one fill when the buffer is used
// up), or when the next character is Ctrl-Z.
inline bool text_eof(Session& s, TextFile& f);
// text_eof when the buffer is used up or the file is not open for reading.
bool text_eof_after_fill(Session& s, TextFile& f);

inline bool text_eof(Session& s, TextFile& f) {
  if (f.mode == TextMode::reading && f.position < f.end) return f.buffer()[f.position] == kCtrlZ;
  return text_eof_after_fill(s, f);
}

// Reads one line: LF ends it and is consumed, CR is ignored, Ctrl-Z ends the read and is
// consumed. A line longer than room - 1 characters is delivered in pieces, with the character
// after each piece lost. When the read ended by Ctrl-Z or exhausted data with nothing taken, the
// text is the one character Ctrl-Z. Writes at most room - 1 bytes to out; returns the length.
std::size_t fast_read_line(Session& s, TextFile& f, std::size_t room, char* out);

template <std::size_t N>
void fast_read_line(Session& s, TextFile& f, std::size_t room, PStr<N>& text) {
  if (room > N + 1) room = N + 1;
  text.set_size(fast_read_line(s, f, room, text.data()));
}

// Ordinary line reading: reads to the end of the line (CR, LF or CR LF; Ctrl-Z or the end of
// the data also end it), keeps its first limit characters and skips the rest of the line.
// Returns the length stored in out.
std::size_t read_line(Session& s, TextFile& f, std::size_t limit, char* out);

template <std::size_t N>
void read_line(Session& s, TextFile& f, PStr<N>& text, std::size_t limit = N) {
  if (limit > N) limit = N;
  text.set_size(read_line(s, f, limit, text.data()));
}

// Passes over at most max_chars characters of the line, keeping none: true once the line has
// ended as read_line ends it (its line end taken; Ctrl-Z or the end of the data found), false
// when it goes on. A line of any length is so passed over in pieces, with a look elsewhere
// between them.
bool pass_line_part(Session& s, TextFile& f, std::size_t max_chars);

// Size in bytes of the open file however large, or -1 when closed or on any DOS error; the
// position stays.
std::int64_t open_file_size(Session& s, TextFile& f);

}  // namespace session
