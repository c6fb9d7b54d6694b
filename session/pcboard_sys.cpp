// PCBOARD.SYS: read once, written back once, every byte the door does not interpret unchanged.

#include "session/pcboard_sys.h"

#include <algorithm>
#include <vector>

#include "platform/pc/dos.h"
#include "session/failure.h"
#include "session/file_access.h"
#include "session/session.h"
#include "support/paths.h"
#include "support/trim.h"

namespace session {

namespace {

// PCBoard puts conference data after the record; a board with many conferences writes a great
// deal of it. A file far beyond any such size is not PCBOARD.SYS.
constexpr std::size_t kLargestFile = 16u * 1024u * 1024u;
constexpr std::size_t kChunk = 32768;

[[noreturn]] void read_failure(Session& s, std::size_t asked) {
  s.console.macro_params.macro_text4 = s.state.pcboard_sys_path;
  s.console.macro_params.macro_word5 = static_cast<std::uint16_t>(asked);
  s.console.macro_params.macro_word6 = 65535;
  s.console.macro_params.macro_long7 = handle_position(s);
  fatal_file_error(s, "READ FAILURE, FN=$4$ B=$5W$ N=$6W$ P=$7L$", "reading",
                   s.state.pcboard_sys_path.view(), s.files.last_error);
}

// Writes all of bytes in pieces the DOS call takes; false after a short or failed write, with the
// message parameters of the write failure filled.
bool write_all(Session& s, int handle, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    std::size_t n = std::min(bytes.size(), kChunk);
    int written = handle_write(s, handle, bytes.data(), n);
    if (written < 0 || static_cast<std::size_t>(written) != n) {
      s.console.macro_params.macro_word5 = static_cast<std::uint16_t>(written);
      s.console.macro_params.macro_word6 = static_cast<std::uint16_t>(n);
      return false;
    }
    bytes = bytes.subspan(n);
  }
  return true;
}

// The name the new image is written under before it takes PCBOARD.SYS's place.
support::PathText copy_name(std::string_view sys_path) {
  support::PathText name = support::strip_extension(sys_path);
  name += ".$$$";
  return name;
}

}  // namespace

void set_pcboard_sys_start_values(PcboardSys& sys) {
  sys.record.fill(' ');
  sys.tail.clear();
  sys.record_count = 0;
  sys.set_display_on(true);
  sys.set_port_speed("19200");
  sys.set_connect_speed("Local");
}

void load_pcboard_sys(PcboardSys& sys, std::span<const std::uint8_t> bytes) {
  sys.record.fill(0);
  sys.record_count = std::min(bytes.size(), PcboardSys::kRecordSize);
  std::copy_n(bytes.begin(), sys.record_count, sys.record.begin());
  sys.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(sys.record_count), bytes.end());
}

bool caller_logged_in(const PcboardSys& sys) {
  if (sys.record[kSysFullName.offset] <= 32) return false;
  std::string_view number = sys.text(kSysUserNumber);
  return number != "  " && number != "-1";
}

void read_pcboard_sys(Session& s) {
  s.sys.record.fill(0);
  s.sys.tail.clear();
  s.sys.record_count = 0;
  // A door ended while it wrote the image back left the copy; it must not lie about until the
  // next end.
  file_delete(s, copy_name(s.state.pcboard_sys_path.view()).view());
  int h = open_or_fail(s, s.state.pcboard_sys_path.view(), kOpenRead, kCodePcboardSysRead);

  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> chunk(kChunk);
  for (;;) {
    // The record first, as one read of 144 bytes; then whatever follows.
    std::size_t want = bytes.empty() ? PcboardSys::kRecordSize : kChunk;
    int n = handle_read(s, h, chunk.data(), want);
    if (n < 0) {
      handle_close(s, h);
      read_failure(s, want);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    if (bytes.size() > kLargestFile) {
      handle_close(s, h);
      s.console.macro_params.macro_text3 = s.state.pcboard_sys_path;
      fatal_file_error(s, "$3$ is too large to be PCBOARD.SYS", "reading",
                       s.state.pcboard_sys_path.view(), pc::dos_error::kNone,
                       "it is larger than 16 MiB");
    }
    // A short first read means the file holds no more.
    if (bytes.size() < PcboardSys::kRecordSize) break;
  }
  handle_close(s, h);
  load_pcboard_sys(s.sys, bytes);

  if (!caller_logged_in(s.sys)) {
    char mode = s.state.session_mode;
    if (mode == '-' || mode == 'N' || mode == 'R') file_delete(s, s.state.door_bat_path.view());
    s.console.macro_params.macro_word6 = s.sys.user_number();
    fatal_error(s, "Not Logged In or Invalid User Number in PCBOARD.SYS! U=$6W$");
  }

  s.state.local_mode = s.sys.connect_speed()[0] == 'L';
  s.state.connect_speed_text = support::trailing_trimmed(s.sys.connect_speed());
  s.state.graphics_mode = s.sys.graphics() == 'Y';
  s.state.first_name = support::trailing_trimmed(s.sys.first_name());
  s.state.language_ext = support::trailing_trimmed(s.sys.language());
}

void write_pcboard_sys(Session& s) {
  // The new image is written whole beside the old file and then takes its place in one step: a
  // disk that fills part-way leaves PCBoard the file it wrote, and a door ended at any moment
  // leaves it that file or the new one, never a short one. No sync to the disk: what is written
  // outlives the process in any case, and the host that ends the door allows it little time.
  support::PathText target = s.state.pcboard_sys_path;
  support::PathText fresh = copy_name(target.view());

  // A copy left by a door that was ended while writing it goes; whatever else holds the name (a
  // link to somewhere else) is never written through.
  file_delete(s, fresh.view());
  int h = handle_create_new(s, fresh.view());
  if (h < 0) {
    s.console.macro_params.macro_text3 = target;
    s.console.macro_params.macro_word5 = kCodePcboardSysCreate;
    fatal_file_error(s, "[$5W$] Can't open: $3$", "creating", fresh.view(), s.files.last_error);
  }
  s.sys.set_exit_conference(s.user.last_conference());
  std::span<const std::uint8_t> record(s.sys.record.data(), s.sys.record_count);
  bool ok = write_all(s, h, record) && write_all(s, h, s.sys.tail);
  handle_close(s, h);
  if (!ok) {
    const std::uint16_t error = s.files.last_error;
    file_delete(s, fresh.view());
    s.console.macro_params.macro_text4 = target;
    fatal_file_error(s, "WRITE FAILURE, FN=$4$ AX=$5W$ CX=$6W$", "writing", fresh.view(), error);
  }
  // PCBOARD.SYS keeps the name (and the case of the name) the host gave it.
  if (replace_file(s, fresh.view(), target.view())) return;

  // A host that cannot replace the file in one step gets the image in PCBOARD.SYS itself (the
  // space it needs is known to be there now); only when that fails does the copy take its name.
  h = handle_create(s, target.view());
  if (h >= 0) {
    ok = write_all(s, h, record) && write_all(s, h, s.sys.tail);
    handle_close(s, h);
    if (ok) {
      file_delete(s, fresh.view());
      return;
    }
  }
  if (file_exists(s, target.view())) file_delete(s, target.view());
  if (move_file(s, fresh.view(), target.view()) != 0 || !file_exists(s, target.view())) {
    s.console.macro_params.macro_text3 = target;
    s.console.macro_params.macro_word5 = kCodePcboardSysCreate;
    fatal_file_error(s, "[$5W$] Can't open: $3$", "writing", target.view(), s.files.last_error);
  }
}

void write_pcboard_sys_blanked(Session& s) {
  s.sys.put_text(kSysBlankedWhenLost, "");
  write_pcboard_sys(s);
}

}  // namespace session
