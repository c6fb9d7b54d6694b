// Moving and copying files, and the memory blocks DOS hands out.
#include <algorithm>
#include <cstring>

#include "platform/pc/dos.h"
#include "session/failure.h"
#include "session/file_access.h"
#include "session/file_access_internal.h"
#include "session/program_end.h"
#include "session/session.h"
#include "support/number_text.h"

namespace session {

namespace {

constexpr std::int32_t kCopyBuffer = 32768;
constexpr std::int32_t kCopyReserve = 2048;  // left free for whatever the session needs next
constexpr int kReadError = 100;              // the I/O result of a read that came up short
constexpr int kWriteError = 101;             // the I/O result of a write that came up short

int io_result(const Session& s, int fallback) {
  return s.files.last_error != 0 ? s.files.last_error : fallback;
}

// Reopens the file and writes its first byte over itself, which gives it the current date and
// time. The I/O result of these steps.
int touch(Session& s, std::string_view name) {
  int handle = handle_open(s, name, kOpenReadWrite);
  if (handle == -1) return io_result(s, pc::dos_error::kFileNotFound);
  int result = 0;
  char byte = 0;
  int n = handle_read(s, handle, &byte, 1);
  if (n != 1) {
    result = n < 0 ? io_result(s, kReadError) : kReadError;
  } else if (!handle_seek(s, handle, 0, kSeekStart)) {
    result = io_result(s, kReadError);
  } else if (handle_write(s, handle, &byte, 1) != 1) {
    result = io_result(s, kWriteError);
  }
  handle_close(s, handle);
  return result;
}

// The copy of copy_file; the I/O result, 0 when the target holds all of the source.
int copy(Session& s, std::string_view from, std::string_view to) {
  const support::PStr<65> source = from;
  const support::PStr<65> target = to;
  int in = handle_open(s, source.view(), kOpenRead);
  if (in == -1) return io_result(s, pc::dos_error::kFileNotFound);

  // The buffer is settled before the target is created, so a copy that cannot be made leaves
  // the target as it was.
  std::int32_t size = std::min(kCopyBuffer, largest_free_block(s) - kCopyReserve);
  if (size <= 0) {
    handle_close(s, in);
    show_and_log(s, "Can't allocate COPY_FILE buffer!", true);
    return pc::dos_error::kInsufficientMemory;
  }
  int out = handle_create(s, target.view());
  if (out == -1) {
    int result = io_result(s, kWriteError);
    handle_close(s, in);
    return result;
  }

  void* buffer = dos_getmem(s, static_cast<std::size_t>(size));
  const auto want = static_cast<std::size_t>(size);
  int read_error = 0;
  int got = 0;
  int written = 0;
  do {
    got = handle_read(s, in, buffer, want);
    if (got < 0) {
      // Reported by the read; the failure value is no byte count.
      read_error = io_result(s, kReadError);
      break;
    }
    written = got == 0 ? 0 : handle_write(s, out, buffer, static_cast<std::size_t>(got));
  } while (written == size);
  release_mem(s, buffer);
  handle_close(s, in);
  handle_close(s, out);

  if (read_error != 0) {
    file_delete(s, target.view());
    return read_error;
  }
  if (written != got) {
    int result = written < 0 ? io_result(s, kWriteError) : kWriteError;
    file_delete(s, target.view());
    support::Str255 text = "Sorry, no disk space for ";
    text += target;
    show_and_log(s, text.view(), true);
    return result;
  }
  return 0;
}

}  // namespace

bool copy_file(Session& s, std::string_view from, std::string_view to) {
  return copy(s, from, to) == 0;
}

int move_file(Session& s, std::string_view from, std::string_view to) {
  const support::PStr<65> source = from;
  const support::PStr<65> target = to;
  pc::DosResult r = s.machine.dos.rename(source.view(), target.view());
  s.files.last_error = r.error;
  if (!r.ok()) {
    // The source goes only when the target holds all of it.
    int result = copy(s, source.view(), target.view());
    if (result == 0) file_delete(s, source.view());
    return result;
  }
  return touch(s, target.view());
}

void* dos_getmem(Session& s, std::size_t size) {
  std::size_t paragraphs = (size + 15) / 16;
  pc::DosResult r{pc::dos_error::kInsufficientMemory, 0};
  if (paragraphs <= 0xFFFF)
    r = s.machine.dos.allocate_memory(static_cast<std::uint16_t>(paragraphs));
  if (!r.ok()) {
    support::Str255 text = "\r\ndos_getmem: Can't allocate ";
    text += support::long_text(static_cast<std::int64_t>(std::min<std::size_t>(size, 0x7FFFFFFF)));
    text += " bytes.\r\nLargest available block is ";
    text += support::long_text(largest_free_block(s));
    text += " bytes.";
    support::write_local_message(s, text.view());
    throw ProgramEnd{kExitFatal};
  }
  std::span<std::uint8_t> block = s.machine.dos.memory(static_cast<std::uint16_t>(r.value));
  if (!block.empty()) std::memset(block.data(), 0, block.size());
  return block.data();
}

void release_mem(Session& s, void*& block) {
  if (block == nullptr) return;
  std::uint16_t segment = s.machine.dos.segment_of(static_cast<const std::uint8_t*>(block));
  if (segment != 0) s.machine.dos.free_memory(segment);
  block = nullptr;
}

std::int32_t largest_free_block(Session& s) {
  return static_cast<std::int32_t>(
      std::min<std::uint32_t>(s.machine.dos.largest_free_block(), 0x7FFFFFFF));
}

}  // namespace session
