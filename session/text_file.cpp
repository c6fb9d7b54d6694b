#include "session/text_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/pc/dos.h"
#include "session/file_access.h"
#include "session/session.h"
#include "support/kernels.h"

namespace session {

namespace {

// A DOS read or write moves at most 65535 bytes, so no buffer is bigger than that.
constexpr std::size_t kMaxBuffer = 65535;

void reset_buffer(TextFile& f) {
  f.external = nullptr;
  f.owned_large.reset();
  f.buffer_size = TextFile::kDefaultBuffer;
}

// One DOS read of a whole buffer. A failed read counts as no bytes.
bool fill(Session& s, TextFile& f) {
  f.position = 0;
  f.end = 0;
  if (f.mode != TextMode::reading) return false;
  int n = session::handle_read(s, f.handle, f.buffer(), f.buffer_size);
  if (n <= 0) return false;
  f.end = static_cast<std::size_t>(n);
  return true;
}

// Writes what the buffer holds; a short write is kept in write_failed for the caller.
void empty(Session& s, TextFile& f) {
  if (f.position != 0 && f.handle != -1) {
    int n = session::handle_write(s, f.handle, f.buffer(), f.position);
    if (n < 0 || static_cast<std::size_t>(n) != f.position) f.write_failed = true;
  }
  f.position = 0;
  f.end = 0;
}

// The DOS error code of an open that gave no handle. A name that is empty reaches no DOS call;
// DOS itself would say the file does not exist.
int open_error(const Session& s) {
  return s.files.last_error != 0 ? s.files.last_error : pc::dos_error::kFileNotFound;
}

void opened(TextFile& f, int handle, TextMode mode) {
  f.handle = handle;
  f.mode = mode;
  f.position = 0;
  f.end = 0;
  f.write_failed = false;
}

// A run of ordinary characters taken into the text: where it stopped, and whether it stopped
// because the text was full (stop is then the character that is lost).
struct Run {
  const char* stop;
  bool full;
};

// Copies the characters from p up to the next LF, CR or Ctrl-Z, the end of the data or a full
// text into out + len. Only a line that crosses the end of the buffer, or one the four-block
// step does not take whole, comes here.
Run take_run(const char* p, const char* end, char* out, std::size_t& len, std::size_t limit) {
  const std::size_t free = limit - len;
  // One character past the room is enough to know the text is full: a long stretch without
  // line ends is then looked at a piece at a time, not to the end of the buffer for each piece.
  const char* const last = static_cast<std::size_t>(end - p) > free ? p + free + 1 : end;
  const char* stop = p;
  while (stop < last && *stop != '\n' && *stop != '\r' && *stop != kCtrlZ) ++stop;
  const auto n = static_cast<std::size_t>(stop - p);
  if (n > free) {
    std::memcpy(out + len, p, free);
    len += free;
    return {p + free, true};
  }
  std::memcpy(out + len, p, n);
  len += n;
  return {stop, false};
}

// A read that ended by Ctrl-Z or by the end of the data with nothing taken gives the text Ctrl-Z.
std::size_t ctrl_z_ended(char* out, std::size_t len, std::size_t limit) {
  if (len == 0 && limit != 0) {
    out[0] = kCtrlZ;
    len = 1;
  }
  return len;
}

}  // namespace

void assign_text_file(Session& s, TextFile& f, std::string_view name) {
  if (f.mode != TextMode::closed) text_close(s, f);
  std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  f.name = name;
  f.handle = -1;
  f.mode = TextMode::closed;
  f.position = 0;
  f.end = 0;
  f.write_failed = false;
  reset_buffer(f);
}

bool set_text_buffer(TextFile& f, std::size_t size) {
  if (f.mode != TextMode::closed || size == 0) return false;
  size = std::min(size, kMaxBuffer);
  reset_buffer(f);
  if (size > TextFile::kDefaultBuffer) f.owned_large = std::make_unique<char[]>(size);
  f.buffer_size = size;
  return true;
}

bool set_text_buffer(TextFile& f, std::span<char> buffer) {
  if (f.mode != TextMode::closed || buffer.empty()) return false;
  reset_buffer(f);
  f.external = buffer.data();
  f.buffer_size = std::min(buffer.size(), kMaxBuffer);
  return true;
}

int open_text_read(Session& s, TextFile& f) {
  if (f.mode != TextMode::closed) text_close(s, f);
  int h = session::handle_open(s, f.name.view(), session::kOpenRead);
  if (h == -1) return open_error(s);
  opened(f, h, TextMode::reading);
  return 0;
}

int open_text_write(Session& s, TextFile& f) {
  if (f.mode != TextMode::closed) text_close(s, f);
  int h = session::handle_create(s, f.name.view());
  if (h == -1) return open_error(s);
  opened(f, h, TextMode::writing);
  return 0;
}

int open_text_append(Session& s, TextFile& f) {
  if (f.mode != TextMode::closed) text_close(s, f);
  int h = -1;
  if (session::file_exists(s, f.name.view())) {
    h = session::handle_open(s, f.name.view(), session::kOpenReadWrite);
    if (h == -1) return open_error(s);
    session::handle_seek_text_end(s, h);
  } else {
    h = session::handle_create(s, f.name.view());
    if (h == -1) return open_error(s);
  }
  opened(f, h, TextMode::writing);
  return 0;
}

void text_write(Session& s, TextFile& f, std::string_view text) {
  if (f.mode != TextMode::writing) return;
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), f.buffer_size - f.position);
    std::memcpy(f.buffer() + f.position, text.data(), n);
    f.position += n;
    text.remove_prefix(n);
    if (f.position == f.buffer_size) empty(s, f);
  }
}

void text_write_line(Session& s, TextFile& f, std::string_view text) {
  text_write(s, f, text);
  text_write(s, f, "\r\n");
}

void text_flush(Session& s, TextFile& f) {
  if (f.mode == TextMode::writing) empty(s, f);
}

void text_close(Session& s, TextFile& f) {
  if (f.mode == TextMode::closed) return;
  if (f.mode == TextMode::writing) empty(s, f);
  session::handle_close(s, f.handle);
  f.handle = -1;
  f.mode = TextMode::closed;
  f.position = 0;
  f.end = 0;
}

bool text_eof_after_fill(Session& s, TextFile& f) {
  if (f.mode != TextMode::reading) return true;
  if (f.position >= f.end && !fill(s, f)) return true;
  return f.buffer()[f.position] == kCtrlZ;
}

namespace {

// fast_read_line for any line, buffer and room, a run of characters at a time, going on from
// the len ordinary characters already taken into out.
[[gnu::noinline]] std::size_t read_line_by_runs(Session& s, TextFile& f, std::size_t room,
                                                char* out, std::size_t len) {
  const std::size_t limit = room == 0 ? 0 : room - 1;
  for (;;) {
    if (f.position >= f.end && !fill(s, f)) break;  // data exhausted
    const char* const buf = f.buffer();
    const char* p = buf + f.position;
    const char* const data_end = buf + f.end;
    for (;;) {
      const Run run = take_run(p, data_end, out, len, limit);
      if (run.full) {
        // The character that finds the text full ends the read and is lost.
        f.position = static_cast<std::size_t>(run.stop + 1 - buf);
        return len;
      }
      if (run.stop == data_end) {
        f.position = f.end;
        break;  // the buffer is used up: fill it again
      }
      const char c = *run.stop;
      p = run.stop + 1;
      if (c == '\r') {
        // Dropped; the usual CR LF ends the line at once.
        if (p == data_end || *p != '\n') continue;
        ++p;
      } else if (c == kCtrlZ) {
        f.position = static_cast<std::size_t>(p - buf);
        return ctrl_z_ended(out, len, limit);
      }
      f.position = static_cast<std::size_t>(p - buf);
      return len;  // LF
    }
  }
  return ctrl_z_ended(out, len, limit);
}

}  // namespace

std::size_t fast_read_line(Session& s, TextFile& f, std::size_t room, char* out) {
  // The usual log line is taken in one step of four blocks, without the bookkeeping of runs: the
  // buffer holds 64 more characters, the text has room for them and the line ends within them by
  // LF or CR LF. A longer line goes on a block at a time while the text and the buffer have room
  // for one, and a line that fills the text there is cut without the runs too: each piece of a
  // stretch without line ends. Everything else is read run by run. The place and the end are
  // read before out is written, which may be anywhere.
  const std::size_t at = f.position;
  const std::size_t end = f.end;
  if (room <= 64 || at + 64 > end) return read_line_by_runs(s, f, room, out, 0);
  const std::size_t limit = room - 1;
  const char* const p = f.buffer() + at;
  std::uint64_t ends = support::copy_64_line_ends(p, out);
  std::size_t len = 0;  // characters before the block that ends is of
  std::size_t taken = 64;
  for (;;) {
    if (ends != 0) {
      const std::size_t k = len + static_cast<std::size_t>(std::countr_zero(ends));
      if (p[k] == '\n') {
        f.position = at + k + 1;
        return k;
      }
      if (p[k] == '\r' && at + k + 1 < end && p[k + 1] == '\n') {
        f.position = at + k + 2;
        return k;
      }
      // The k characters before the end found are taken: the line goes on from there rather
      // than being looked at again.
      f.position = at + k;
      return read_line_by_runs(s, f, room, out, k);
    }
    len = taken;
    if (len + 16 > limit || at + len + 16 > end) break;
    ends = support::copy_16_line_ends(p + len, out + len);
    taken = len + 16;
  }
  if (len == limit && at + len < end && p[len] != '\n' && p[len] != '\r' && p[len] != kCtrlZ) {
    // The character that finds the text full ends the read and is lost.
    f.position = at + len + 1;
    return len;
  }
  f.position = at + len;
  return read_line_by_runs(s, f, room, out, len);
}

std::size_t read_line(Session& s, TextFile& f, std::size_t limit, char* out) {
  std::size_t len = 0;
  for (;;) {
    if (f.position >= f.end && !fill(s, f)) return len;
    char c = f.buffer()[f.position];
    if (c == kCtrlZ) return len;  // left in place: end of file stays true
    ++f.position;
    if (c == '\n') return len;
    if (c == '\r') {
      if ((f.position < f.end || fill(s, f)) && f.buffer()[f.position] == '\n') ++f.position;
      return len;
    }
    if (len < limit) out[len++] = c;
  }
}

bool pass_line_part(Session& s, TextFile& f, std::size_t max_chars) {
  for (std::size_t passed = 0; passed < max_chars; ++passed) {
    if (f.position >= f.end && !fill(s, f)) return true;
    const char c = f.buffer()[f.position];
    if (c == kCtrlZ) return true;  // left in place, as read_line leaves it
    ++f.position;
    if (c == '\n') return true;
    if (c == '\r') {
      if ((f.position < f.end || fill(s, f)) && f.buffer()[f.position] == '\n') ++f.position;
      return true;
    }
  }
  return false;
}

std::int64_t open_file_size(Session& s, TextFile& f) {
  if (f.mode == TextMode::closed || f.handle == -1) return -1;
  return session::handle_size(s, f.handle);
}

}  // namespace session
