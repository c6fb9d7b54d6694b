/*
 * Reports, line by line, whether the door could serve a caller with a given configuration file and
 * system directory. check_board puts the session into its start state and then runs the checks in
 * turn over one shared Checker, which gathers their lines in the order they are found. That order
 * matters: reading PCBOARD.SYS yields the user number, and reading PCBOARD.DAT fills the settings
 * from which the later checks take their paths and the serial port. An error line makes the board
 * unservable; a warning does not. check_line_text turns a finished line into text.
 */
#include "door/board_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "door/config.h"
#include "door/file_index.h"
#include "platform/host/files.h"
#include "platform/pc/dos.h"
#include "session/bbs_config.h"
#include "session/file_access.h"
#include "session/pcboard_sys.h"
#include "session/program_end.h"
#include "session/session.h"
#include "session/startup.h"
#include "session/text_file.h"
#include "support/case.h"
#include "support/coding.h"
#include "support/heap_text.h"
#include "support/number_text.h"
#include "support/numbers.h"
#include "support/paths.h"
#include "support/trim.h"

namespace door {

namespace {

constexpr std::size_t kLargestSysFile = 16u * 1024u * 1024u;
// A PCBOARD.DAT of 118 lines gets a warning and one of 119 does not; a short file is no error,
// since its missing settings read as empty.
constexpr int kDatLastLine = 119;
constexpr std::size_t kConfigLineMax = 40;

// Shared by all checks: they read and fill the session through the reference and append to out, so
// the order of the calls is the order of the report. check_board moves out away at the end, after
// which the Checker is spent.
struct Checker {
  session::Session& s;
  BoardCheck out;

  void add(CheckStatus status, std::string item, std::string_view dos_path, std::string detail) {
    CheckLine line{status, std::move(item), std::string(dos_path), {}, std::move(detail)};
    // A line about a setting rather than a file comes with an empty DOS path; its host path then
    // stays empty too, and check_line_text leaves both out.
    if (!dos_path.empty()) line.host_path = s.machine.dos.host_path(dos_path);
    out.lines.push_back(std::move(line));
  }

  // A device or pipe where the door reads a file: refused before it is opened.
  void add_device(CheckStatus status, std::string item, std::string_view dos_path,
                  std::string_view what_then) {
    add(status, std::move(item), dos_path,
        std::string(session::kNotAFile) + ": " + std::string(what_then));
  }

  // A file that could not be used: its host path and the reason as the host tells them.
  void add_failure(CheckStatus status, std::string item, std::string_view dos_path,
                   std::uint16_t error, std::string_view what_then) {
    // The host path and the reason come from the same account, so they belong together. The reason
    // stands first and what_then follows after a colon; with an empty what_then the detail is the
    // reason alone.
    const host::PathAccount account = s.machine.dos.explain(dos_path, error);
    std::string detail = account.reason;
    if (!what_then.empty()) {
      detail += ": ";
      detail += what_then;
    }
    out.lines.push_back(
        CheckLine{status, std::move(item), std::string(dos_path), account.host, std::move(detail)});
  }
};

// The whole file (at most limit bytes and one more, to tell a larger file), or the DOS error.
std::uint16_t read_file(session::Session& s, std::string_view path, std::size_t limit,
                        std::vector<std::uint8_t>& bytes) {
  // Emptied first, so after a failed open the caller holds no bytes. After a failed read the bytes
  // that came before it remain, and the returned error has to be tested before they are used.
  bytes.clear();
  pc::Dos& dos = s.machine.dos;
  pc::DosResult opened = dos.open(path, pc::open_mode::kRead | pc::open_mode::kDenyNone);
  if (!opened.ok()) return opened.error;
  const auto handle = static_cast<std::uint16_t>(opened.value);
  // The chunk's size has to fit the 16-bit count passed to read: 32768 does, while 65536 would be
  // cast to 0 and the first read would look like the end of the file.
  std::array<std::uint8_t, 32768> chunk{};
  std::uint16_t error = pc::dos_error::kNone;
  // The test is "at most", so a file of exactly limit bytes is read once more and shows its end
  // there, while a larger one pushes the size past limit. With 16 MiB, which is 512 full chunks, a
  // 513th read decides. The vector can therefore end up to one chunk above limit, and a caller
  // tells a larger file by comparing the size with limit.
  while (bytes.size() <= limit) {
    pc::DosResult r = dos.read(handle, chunk.data(), static_cast<std::uint16_t>(chunk.size()));
    if (!r.ok()) {
      error = r.error;
      break;
    }
    if (r.value == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + r.value);
  }
  // Reached from the end of the file, from the limit and from a read error alike, so the handle is
  // released on each way out of the loop.
  dos.close(handle);
  return error;
}

// The size of a file that opens for reading, however large, or the DOS error.
std::uint16_t file_size(session::Session& s, std::string_view path, std::uint64_t& size) {
  pc::Dos& dos = s.machine.dos;
  pc::DosResult opened = dos.open(path, pc::open_mode::kRead | pc::open_mode::kDenyNone);
  if (!opened.ok()) return opened.error;
  const auto handle = static_cast<std::uint16_t>(opened.value);
  const pc::DosWideResult end = dos.file_size(handle);
  // Closed before the result is looked at, so that a failed size query does not leave the handle
  // open. The caller's size is written on success alone.
  dos.close(handle);
  if (!end.ok()) return end.error;
  size = end.value;
  return pc::dos_error::kNone;
}

std::string quoted(std::string_view text) {
  std::string q = "\"";
  q += text;
  q += '"';
  return q;
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// mm-dd-yyyy with a month and a day that exist.
bool dated_form(std::string_view text) {
  // The length is tested first because the fixed positions after it are read without further
  // checks.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  if (!all_digits(text.substr(0, 2)) || !all_digits(text.substr(3, 2)) ||
      !all_digits(text.substr(6))) {
    return false;
  }
  // The digits were checked above, so the subtraction gives 0 to 9: the month of "12-31-1994"
  // becomes 1 * 10 + 2 = 12. The year need only be four digits; it has no range.
  const int month = (text[0] - '0') * 10 + (text[1] - '0');
  const int day = (text[3] - '0') * 10 + (text[4] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

void check_drives(Checker& c) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("TALLYSCOPE_DRIVE_") + letter;
    const std::optional<std::string> value = c.s.machine.dos.get_environment(variable);
    // A drive whose variable is unset or empty is passed over in silence, so the report lists just
    // the drives somebody meant to set up.
    if (!value || value->empty()) continue;
    const std::string root = std::string(1, letter) + ":\\";
    // An empty host path is the sign that the variable's value gives no usable drive. explain is
    // then asked for the reason, with "path not found" as the error to account for.
    const std::string host = c.s.machine.dos.host_path(root);
    if (!host.empty()) {
      c.out.lines.push_back(
          {CheckStatus::ok, "drive " + std::string(1, letter), {}, host, variable + "=" + *value});
    } else {
      const host::PathAccount account = c.s.machine.dos.explain(root, pc::dos_error::kPathNotFound);
      c.out.lines.push_back({CheckStatus::error,
                             "drive " + std::string(1, letter),
                             {},
                             {},
                             account.reason + ": set " + variable + " to the board's folder"});
    }
  }
}

void check_index(Checker& c, std::string_view path) {
  const std::string item = "fast file index (configuration line 8)";
  if (path.empty()) {
    c.add(CheckStatus::ok, item, {}, "none: every name typed at P is scanned for");
    return;
  }
  std::vector<std::uint8_t> bytes;
  // Only the header and the entries are looked at; a large index is read whole all the same.
  const std::uint16_t error = read_file(c.s, path, 64u * 1024u * 1024u, bytes);
  if (error != pc::dos_error::kNone) {
    c.add_failure(CheckStatus::warning, item, path, error,
                  "the index is not used, so names the board does not have are scanned for too");
    return;
  }
  // This has to come before the reads below: the count is at offset 0 and the 27 starts are at
  // offsets 2 to 55, all inside the header.
  if (bytes.size() < kIndexHeaderSize) {
    c.add(CheckStatus::warning, item, path,
          support::int_text(static_cast<std::int32_t>(bytes.size())).str() +
              " bytes, shorter than its 128-byte header: no name is found in it, and P refuses "
              "every file; rebuild the index");
    return;
  }
  const std::uint32_t entries = support::get_u16(bytes, 0);
  // Computed in 64 bits from a 16-bit count, so it cannot wrap. A file longer than needed passes;
  // one that is shorter by a single byte is reported.
  const std::uint64_t needed = kIndexHeaderSize + std::uint64_t{kIndexEntrySize} * entries;
  if (needed > bytes.size()) {
    c.add(CheckStatus::warning, item, path,
          "the header counts " + std::to_string(entries) + " names (" + std::to_string(needed) +
              " bytes) but the file has " + std::to_string(bytes.size()) +
              ": names past its end are not found; rebuild the index");
    return;
  }
  // The starts may never go down, and the first may not lie below kIndexFirstStart. Equal
  // neighbours pass, as for a letter without names. The upper bound is one past the last name:
  // with 100 entries a start of kIndexFirstStart + 100 is accepted and the next higher one is not.
  // The first bad start ends the check, so an index gets one line in the report.
  std::uint16_t previous = kIndexFirstStart;
  for (std::size_t letter = 1; letter <= 27; ++letter) {
    const std::uint16_t start = support::get_u16(bytes, 2 * letter);
    if (start < previous || start > entries + kIndexFirstStart) {
      c.add(CheckStatus::warning, item, path,
            "the start of letter " + std::string(1, static_cast<char>('A' + letter - 1)) + " is " +
                std::to_string(start) +
                ", out of order or past the names: files of some letters are not found; "
                "rebuild the index");
      return;
    }
    previous = start;
  }
  c.add(CheckStatus::ok, item, path, std::to_string(entries) + " names");
}

// Lines 1 to 8 of the door's configuration file; false when it cannot be read.
void check_config(Checker& c, DoorConfig& config) {
  session::Session& s = c.s;
  const std::string_view path = s.state.config_path.view();
  const std::string item = "configuration file";
  // Running without a configuration file is a valid choice, so it counts as ok; config keeps the
  // values it was constructed with.
  if (path == kNoConfigFile) {
    c.add(CheckStatus::ok, item, {}, "NONE: the door runs with empty settings");
    return;
  }
  // The name is tested before the open, since opening a device or pipe could wait for its other
  // end or take data from it.
  if (session::names_device(s, path)) {
    c.add_device(CheckStatus::error, item, path,
                 "the door ends with \"Can't open\"; name a file as the first argument");
    return;
  }
  session::TextFile f;
  session::assign_text_file(s, f, path);
  const int opened = session::open_text_read(s, f);
  if (opened != 0) {
    c.add_failure(CheckStatus::error, item, path, static_cast<std::uint16_t>(opened),
                  "the door ends with a run-time error; name the file as the first argument");
    return;
  }
  std::vector<std::string> lines;
  support::PStr<255> line;
  // Reading stops after eight lines, so anything further down in the file is ignored. A shorter
  // file is accepted as well: value gives an empty text for a line that is not there.
  while (lines.size() < 8 && !session::text_eof(s, f)) {
    session::read_line(s, f, line);
    lines.emplace_back(line.view());
  }
  session::text_close(s, f);
  c.add(CheckStatus::ok, item, path, std::to_string(lines.size()) + " of its 8 lines");
  // Numbers count from 1, as in the report. The cut to 40 characters comes before the trim, so
  // leading spaces use up part of it: of 5 spaces and 40 letters, at most 35 letters are left.
  auto value = [&](std::size_t number) -> std::string {
    if (number > lines.size()) return {};
    std::string_view v = lines[number - 1];
    v = v.substr(0, std::min(v.size(), kConfigLineMax));
    return std::string(support::trim_spaces(v));
  };
  for (int number = 3; number <= 8; ++number) {
    apply_config_line(config, number, value(static_cast<std::size_t>(number)));
  }

  std::string driver = lines.empty() ? std::string() : lines[0];
  std::string first = driver.substr(0, 1);
  support::upper_ascii(first);
  const bool interrupt = first == "I" || first == "H";
  c.add(CheckStatus::ok, "serial driver (line 1)", {},
        quoted(driver) + (interrupt ? ": the interrupt-driven UART driver"
                                    : ": the BIOS serial services (I or H chooses the "
                                      "interrupt-driven UART driver)"));

  const std::string extension = value(3);
  if (extension.empty()) {
    c.add(CheckStatus::warning, "default extension (line 3)", {},
          "empty: a name typed without an extension is looked for without one; put the "
          "board's usual extension there, such as ZIP");
  } else if (extension.size() > 3) {
    c.add(CheckStatus::warning, "default extension (line 3)", {},
          quoted(extension) + ": only " + quoted(extension.substr(0, 3)) +
              " is used; a DOS extension has at most 3 characters");
  } else {
    c.add(CheckStatus::ok, "default extension (line 3)", {}, quoted(extension));
  }

  c.add(CheckStatus::ok, "file prompt (line 4)", {}, quoted(value(4)));

  const std::string level = value(5);
  if (all_digits(level)) {
    c.add(CheckStatus::ok, "Zippy security level (line 5)", {}, level);
  } else {
    c.add(CheckStatus::warning, "Zippy security level (line 5)", {},
          quoted(level) + " is not a number: it is read as " + std::to_string(config.zippy_level) +
              "; write the lowest level that may use Z");
  }

  const std::string cutoff = value(6);
  if (cutoff.empty()) {
    c.add(CheckStatus::ok, "cut-off date (line 6)", {}, "none: the whole log is searched");
  } else if (!dated_form(cutoff)) {
    c.add(CheckStatus::warning, "cut-off date (line 6)", {},
          quoted(cutoff) +
              " is not a date in the form mm-dd-yyyy: the door reads what it can of it, so the "
              "cut-off is not the day meant (or none at all); write it as mm-dd-yyyy");
  } else {
    c.add(CheckStatus::ok, "cut-off date (line 6)", {}, cutoff);
  }

  const std::string skip = value(7);
  if (skip.empty() || all_digits(skip)) {
    c.add(CheckStatus::ok, "head lines to pass over (line 7)", {},
          std::to_string(config.skip_lines));
  } else {
    c.add(CheckStatus::warning, "head lines to pass over (line 7)", {},
          quoted(skip) + " is not a number: it is read as " + std::to_string(config.skip_lines));
  }
}

// PCBOARD.SYS; the user number it names, or 0.
std::uint16_t check_pcboard_sys(Checker& c) {
  session::Session& s = c.s;
  const std::string_view path = s.state.pcboard_sys_path.view();
  const std::string item = "PCBOARD.SYS";
  std::vector<std::uint8_t> bytes;
  // The way out after any problem is a return of 0, which tells check_users that there is no user
  // number to hold against the USERS file.
  const std::uint16_t error = read_file(s, path, kLargestSysFile, bytes);
  if (error != pc::dos_error::kNone) {
    c.add_failure(CheckStatus::error, item, path, error,
                  "the board writes it for the caller before it starts the door; give the node's "
                  "folder as the second argument");
    return 0;
  }
  if (bytes.size() > kLargestSysFile) {
    c.add(CheckStatus::error, item, path, "larger than 16 MiB: this is not PCBOARD.SYS");
    return 0;
  }
  if (bytes.size() < session::PcboardSys::kRecordSize) {
    c.add(CheckStatus::error, item, path,
          std::to_string(bytes.size()) + " bytes, shorter than the 144-byte record");
    return 0;
  }
  // The record has to be loaded before caller_logged_in and the name and number below can be
  // asked; the size test above makes sure that a whole record is there.
  session::load_pcboard_sys(s.sys, bytes);
  if (!session::caller_logged_in(s.sys)) {
    c.add(CheckStatus::error, item, path,
          "no caller is logged in (user number " + std::to_string(s.sys.user_number()) +
              "): the door ends with \"Not Logged In\"; the board writes the caller's record "
              "here before it starts the door");
    return 0;
  }
  c.add(CheckStatus::ok, item, path,
        "caller " + std::string(support::trailing_trimmed(s.sys.full_name())) + ", user number " +
            std::to_string(s.sys.user_number()));
  return s.sys.user_number();
}

// Line count, version line, and the settings of PCBOARD.DAT; false when it cannot be read.
bool check_pcboard_dat(Checker& c) {
  session::Session& s = c.s;
  const support::PathText path = support::join_path(s.state.system_dir, "PCBOARD.DAT");
  const std::string item = "PCBOARD.DAT";
  std::vector<std::uint8_t> bytes;
  const std::uint16_t error = read_file(s, path.view(), 1u << 20, bytes);
  if (error != pc::dos_error::kNone) {
    c.add_failure(CheckStatus::error, item, path.view(), error,
                  "the door ends with \"Can't open\"; give the node's folder, where PCBOARD.DAT "
                  "is, as the second argument");
    return false;
  }
  // A line counts at its newline, or at the last byte of the file when no newline follows: "a\nb"
  // and "a\nb\n" both give 2. The byte 0x1a, the DOS end-of-file mark, ends the count.
  int lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0x1a) break;
    if (bytes[i] == '\n' || i + 1 == bytes.size()) ++lines;
  }
  // Every failure inside the reader ends at once, without a word to any file.
  s.state.fatal_active = true;
  // The bytes read above serve the line count alone; read_bbs_config is given just the session and
  // fills s.config. It leaves by throwing ProgramEnd when it fails, and without this catch the
  // whole check would end there with no report. The false returned then keeps check_board from
  // using half-read settings.
  try {
    session::read_bbs_config(s);
  } catch (const session::ProgramEnd&) {
    c.add(CheckStatus::error, item, path.view(), "could not be read to its end");
    return false;
  }
  // A short file is reported ahead of an untested version, and one line is given for the two. Both
  // warnings still return true, because the settings were read and the checks that depend on them
  // can go on.
  if (lines < kDatLastLine) {
    c.add(CheckStatus::warning, item, path.view(),
          "it ends after line " + std::to_string(lines) + " of " + std::to_string(kDatLastLine) +
              ": the settings after it read as empty; write PCBOARD.DAT again with the board's "
              "setup");
  } else if (!s.config.version_tested) {
    c.add(CheckStatus::warning, item, path.view(),
          "its first line does not name the PCBoard version the door was tested with (14.x)");
  } else {
    c.add(CheckStatus::ok, item, path.view(), std::to_string(lines) + " lines");
  }
  return true;
}

void check_users(Checker& c, std::uint16_t user_number) {
  session::Session& s = c.s;
  const std::string_view path = support::heap_view(s.config.users_path);
  const std::string item = "USERS (PCBOARD.DAT line 29)";
  if (path.empty()) {
    c.add(CheckStatus::error, item, {}, "line 29 is empty: name the board's USERS file there");
    return;
  }
  std::uint64_t size = 0;
  const std::uint16_t error = file_size(s, path, size);
  if (error != pc::dos_error::kNone) {
    c.add_failure(CheckStatus::error, item, path, error,
                  "the door ends with \"Can't open\"; correct line 29 of PCBOARD.DAT");
    return;
  }
  // Whole records, with a remainder dropped: 4100 bytes give 10 records and 100 bytes over, which
  // is reported first and leaves the user number untested. In a file of 4000 bytes user 10 is the
  // last one accepted and user 11 lies past the end. User number 0 skips the comparison.
  const std::uint64_t records = size / session::UserRecord::kSize;
  if (size % session::UserRecord::kSize != 0) {
    c.add(CheckStatus::warning, item, path,
          std::to_string(size) + " bytes is no whole number of 400-byte records");
  } else if (user_number != 0 && user_number > records) {
    c.add(CheckStatus::warning, item, path,
          std::to_string(records) + " records, but PCBOARD.SYS names user " +
              std::to_string(user_number) +
              ", past its end: the door ends with \"ATTEMPTED READ BEYOND EOF\"");
  } else {
    c.add(CheckStatus::ok, item, path, std::to_string(records) + " records");
  }
}

void check_caller_log(Checker& c) {
  session::Session& s = c.s;
  const std::string_view path = support::heap_view(s.config.caller_log_path);
  const std::string item = "caller log (PCBOARD.DAT line 30)";
  if (path.empty()) {
    c.add(CheckStatus::warning, item, {}, "line 30 is empty: nothing is logged");
    return;
  }
  pc::FindData found;
  // The search asks for all attributes so that a directory or a read-only file of that name is
  // found and can be told apart. The log itself is neither opened nor created by the check.
  if (s.machine.dos.find_first(path, pc::attribute::kAll, found).ok()) {
    const std::uint8_t a = found.found.attribute;
    if ((a & pc::attribute::kDirectory) != 0) {
      c.add(CheckStatus::warning, item, path, "is a directory: caller-log lines are lost");
    } else if ((a & pc::attribute::kReadOnly) != 0) {
      c.add(CheckStatus::warning, item, path,
            "cannot be written: caller-log lines are lost; let the door's user write it");
    } else {
      c.add(CheckStatus::ok, item, path, "lines are added to it");
    }
    return;
  }
  // Nothing has that name yet. A host path that can still be worked out means the door has a place
  // to create the log; an empty one means the path leads nowhere. Both stay below an error, since
  // the door runs without this log.
  if (!s.machine.dos.host_path(path).empty()) {
    c.add(CheckStatus::ok, item, path, "not there yet: the door creates it");
  } else {
    c.add_failure(CheckStatus::warning, item, path, pc::dos_error::kPathNotFound,
                  "caller-log lines are lost; correct line 30 of PCBOARD.DAT");
  }
}

void check_transfer_log(Checker& c) {
  session::Session& s = c.s;
  const std::string_view path = support::heap_view(s.config.transfer_log_path);
  const std::string item = "transfer log (PCBOARD.DAT line 46)";
  if (path.empty()) {
    c.add(CheckStatus::error, item, {},
          "line 46 is empty: the door shows \"Unable to open\" and ends; name the log there");
    return;
  }
  if (session::names_device(s, path)) {
    c.add_device(CheckStatus::error, item, path,
                 "the door shows \"Unable to open\" and ends; correct line 46 of PCBOARD.DAT");
    return;
  }
  std::uint64_t size = 0;
  const std::uint16_t error = file_size(s, path, size);
  if (error != pc::dos_error::kNone) {
    c.add_failure(CheckStatus::error, item, path, error,
                  "the door shows \"Unable to open\" and ends; correct line 46 of PCBOARD.DAT");
    return;
  }
  c.add(CheckStatus::ok, item, path,
        support::group_digits(static_cast<double>(size), 1, 0).str() + " bytes");
}

void check_logoff_file(Checker& c) {
  session::Session& s = c.s;
  const std::string_view path = support::heap_view(s.config.logoff_file);
  const std::string item = "logoff screen (PCBOARD.DAT line 47)";
  if (path.empty()) {
    c.add(CheckStatus::ok, item, {}, "none");
    return;
  }
  pc::FindData found;
  if (session::names_device(s, path)) {
    c.add_device(CheckStatus::warning, item, path, "the caller sees no logoff screen");
  } else if (s.machine.dos.find_first(path, pc::attribute::kNormal, found).ok()) {
    c.add(CheckStatus::ok, item, path, "shown when the caller leaves");
  } else {
    c.add_failure(CheckStatus::warning, item, path, pc::dos_error::kFileNotFound,
                  "the caller sees no logoff screen");
  }
}

CheckStatus status_of(host::LineProbe::Verdict verdict) {
  // There is no default, so a compiler that warns about unhandled enumerators points here when a
  // verdict is added. Until it is handled, such a verdict falls through to error, as wrong does.
  switch (verdict) {
    case host::LineProbe::Verdict::usable:
      return CheckStatus::ok;
    case host::LineProbe::Verdict::not_here:
      return CheckStatus::warning;
    case host::LineProbe::Verdict::wrong:
      break;
  }
  return CheckStatus::error;
}

void check_com_port(Checker& c, const LineProber& probe_line) {
  session::Session& s = c.s;
  const std::int16_t port = s.config.comm_port;
  const std::string item = "serial port (PCBOARD.DAT line 52)";
  // Zero and negative port numbers both mean no serial port, which is a valid setup for local use.
  if (port <= 0) {
    c.add(CheckStatus::ok, item, {}, "none: callers are served only in LOCAL sessions");
    return;
  }
  const std::string com = "COM" + std::to_string(port);
  const std::string variable = "TALLYSCOPE_" + com;
  const std::optional<std::string> wiring = s.machine.dos.get_environment(variable);
  if (!wiring || wiring->empty()) {
    c.add(CheckStatus::error, item, {},
          com + " has no line: set " + variable +
              " (stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT, unix:PATH, inherited or a device "
              "such as /dev/ttyS0)");
    return;
  }
  std::string detail = com + " is wired to " + *wiring;
  CheckStatus status = CheckStatus::ok;
  // The prober is optional. Without one, a wired port counts as ok on the strength of its variable
  // alone; with one, its verdict sets the status and its text is added to the detail.
  if (probe_line) {
    const host::LineProbe probe = probe_line(*wiring);
    detail += ": " + probe.text;
    status = status_of(probe.verdict);
  }
  c.add(status, item, {}, detail);
}

}  // namespace

bool BoardCheck::servable() const {
  // Warnings do not count, and a report without lines is servable, because none_of is true for an
  // empty range.
  return std::none_of(lines.begin(), lines.end(),
                      [](const CheckLine& l) { return l.status == CheckStatus::error; });
}

BoardCheck check_board(session::Session& s, std::string_view config_path,
                       std::string_view system_dir, const LineProber& probe_line) {
  const std::vector<std::string> args{std::string(config_path), std::string(system_dir)};
  // The start values go in before the arguments are read, so that they cannot overwrite what the
  // arguments set. The session is changed for good by the checks that follow: its PCBOARD.SYS
  // record, its configuration and its fatal_active flag.
  session::set_start_values(s);
  session::read_arguments(s, args);
  Checker c{s, {}};
  check_drives(c);
  DoorConfig config;
  check_config(c, config);
  const std::uint16_t user_number = check_pcboard_sys(c);
  // These five checks take their paths or port from PCBOARD.DAT and are left out when it cannot be
  // read; a line about an empty setting would only mislead then.
  if (check_pcboard_dat(c)) {
    check_users(c, user_number);
    check_caller_log(c);
    check_transfer_log(c);
    check_logoff_file(c);
    check_com_port(c, probe_line);
  }
  // The index path comes from the door's own configuration file, so this check runs even when
  // PCBOARD.DAT failed.
  check_index(c, config.index_path.view());
  // A member of a local object is not moved by a plain return; without std::move the whole list of
  // lines would be copied.
  return std::move(c.out);
}

std::string check_line_text(const CheckLine& line) {
  // Indexed by the value of CheckStatus, so the entries must keep the order ok, warning, error.
  // Each is padded to eight characters, which makes the items line up below one another.
  static constexpr std::array<std::string_view, 3> kStatus = {"ok      ", "warning ", "error   "};
  std::string text(kStatus[static_cast<std::size_t>(line.status)]);
  text += line.item;
  text += ": ";
  if (!line.dos_path.empty()) {
    text += line.dos_path;
    // The host path is put in brackets just where it adds something to the DOS path. A drive line
    // has no DOS path and shows the host path by itself, as in "ok      drive C: /srv/board:
    // TALLYSCOPE_DRIVE_C=/srv/board".
    if (!line.host_path.empty() && line.host_path != line.dos_path) {
      text += " (";
      text += line.host_path;
      text += ')';
    }
    text += ": ";
  } else if (!line.host_path.empty()) {
    text += line.host_path;
    text += ": ";
  }
  text += line.detail;
  return text;
}

}  // namespace door
