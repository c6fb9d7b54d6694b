// The caller log, show-and-log notices, the printer echo, the input error count and the fatal
// path.

#include "session/failure.h"

#include <ios>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "comm/local_console.h"
#include "comm/serial.h"
#include "console/macros.h"
#include "console/output.h"
#include "platform/pc/dos.h"
#include "session/file_access.h"
#include "session/session.h"
#include "session/session_end_steps.h"
#include "session/startup.h"
#include "session/text_file.h"
#include "support/clock.h"
#include "support/dates.h"
#include "support/heap_text.h"
#include "support/number_text.h"
#include "support/pad.h"
#include "support/standard_error.h"

namespace session {

namespace {

constexpr std::string_view kSixSpaces = "      ";

// Nodes that append to one file take turns: a line another node adds between this node's finding
// the end and its write would be overwritten. The turn is a lock on a byte no text file reaches;
// it is held only for the write of one record, so a short wait gets it. A host that cannot lock,
// or a turn that is not given up in time, leaves the append unguarded rather than losing it.
constexpr std::uint32_t kAppendTurnByte = 0xFFFFFFFEu;
constexpr int kAppendTurnTries = 200;
constexpr std::int32_t kAppendTurnWaitMs = 5;

bool take_append_turn(Session& s, int handle) {
  for (int attempt = 0; attempt < kAppendTurnTries; ++attempt) {
    pc::DosResult r = s.machine.dos.lock(static_cast<std::uint16_t>(handle), kAppendTurnByte, 1);
    if (r.ok()) return true;
    if (r.error != pc::dos_error::kLockViolation && r.error != pc::dos_error::kAccessDenied &&
        r.error != pc::dos_error::kSharingViolation) {
      return false;
    }
    support::delay_ms(s, kAppendTurnWaitMs);
  }
  return false;
}

// Appends lines to a text file that is opened for them and closed again; a file that cannot be
// opened is skipped (false), and a write that fails closes it and goes on. Each line is a record
// of its own, or with whole the lines are one record. A disk that fills part-way through a record
// gets the part that was written cut off again: the caller log is read as fixed lines, and a
// broken one would shift every line another node writes after it.
bool append_lines(Session& s, std::string_view path, std::span<const std::string_view> lines,
                  bool whole) {
  if (path.empty()) return true;
  session::TextFile f;
  session::assign_text_file(s, f, path);
  if (session::open_text_append(s, f) != 0) return false;
  const bool turn = take_append_turn(s, f.handle);
  if (turn) handle_seek_text_end(s, f.handle);  // the end as it is now that the turn is ours
  for (std::size_t i = 0; i < lines.size();) {
    const std::size_t count = whole ? lines.size() : 1;
    const std::int32_t start = handle_seek(s, f.handle, 0, kSeekCurrent) ? handle_position(s) : -1;
    for (std::size_t k = 0; k < count; ++k) session::text_write_line(s, f, lines[i + k]);
    session::text_flush(s, f);
    if (f.write_failed) {
      if (start >= 0 && handle_seek(s, f.handle, start, kSeekStart)) {
        handle_write(s, f.handle, "", 0);  // a write of no bytes ends the file there
      }
      break;
    }
    i += count;
  }
  if (turn) s.machine.dos.unlock(static_cast<std::uint16_t>(f.handle), kAppendTurnByte, 1);
  session::text_close(s, f);
  return true;
}

// Lines for the caller log. In an ending a log that could not be opened is not tried again for
// every line: the sysop has been told once.
void append_to_caller_log(Session& s, std::span<const std::string_view> lines) {
  std::string_view path = support::heap_view(s.config.caller_log_path);
  if (!append_lines(s, path, lines, false) && s.state.exit_active) {
    s.state.caller_log_skipped = true;
  }
}

// The fatal message on standard error, with the account of the file failure behind it; the
// message's padding (it is laid out for the screen) is closed up.
void tell_sysop_of_end(Session& s, std::string_view message) {
  std::string told;
  for (char c : message) {
    if (c == ' ' && (told.empty() || told.back() == ' ')) continue;
    told += c;
  }
  while (!told.empty() && told.back() == ' ') told.pop_back();
  told += s.state.fatal_file_account;
  support::tell_sysop(s, told);
}

}  // namespace

void log_line(Session& s, std::string_view text) {
  support::Str255 line(text);
  console::expand_macros(s, line);
  if (s.sys.printer_on()) {
    support::PStr<130> printed(line.view());
    printed += "\r\n";
    print_line(s, printed.view());
  }
  std::string_view path = support::heap_view(s.config.caller_log_path);
  if (path.empty() || s.state.caller_log_skipped) return;
  const auto padded = support::pad_right(line.view(), static_cast<int>(kLogLineWidth));
  if (s.state.log_held) {
    s.state.held_log_lines.emplace_back(padded.view());
    return;
  }
  const std::string_view one[] = {padded.view()};
  append_to_caller_log(s, one);
}

void hold_log_lines(Session& s) {
  s.state.log_held = true;
}

void release_held_log_lines(Session& s) {
  if (!s.state.log_held) return;
  s.state.log_held = false;
  const std::vector<std::string> held = std::move(s.state.held_log_lines);
  s.state.held_log_lines.clear();
  if (held.empty()) return;
  const std::vector<std::string_view> lines(held.begin(), held.end());
  append_to_caller_log(s, lines);
}

void show_and_log(Session& s, std::string_view text, bool show) {
  support::PStr<128> notice(text);
  if (show) {
    support::Str255 shown("$WHITE$");
    shown += notice;
    console::displn(s, shown.view());
  }
  support::Str255 logged(kSixSpaces);
  logged += notice;
  log_line(s, logged.view());
}

void fatal_exit(Session& s, std::string_view text) {
  // A failure inside the fatal path itself ends the program at once, with the caller log's
  // waiting lines written.
  if (s.state.fatal_active) {
    release_held_log_lines(s);
    throw ProgramEnd{kExitFatal};
  }
  s.state.fatal_active = true;

  support::Str255 msg(text);
  console::expand_macros(s, msg);

  // Before PCBOARD.DAT is read there is no node number, and the head shows none.
  support::Str255 head(s.config.node_number ? "@SYSDATE@ @SYSTIME@ ($NODE$) @USER@ in "
                                            : "@SYSDATE@ @SYSTIME@ () @USER@ in ");
  head += s.state.program_name;
  head += ' ';
  head += kLibraryVersion;
  console::expand_macros(s, head);

  support::Str255 indented(" ");
  indented += msg;
  const std::string_view error_lines[] = {head.view(), indented.view()};
  append_lines(s, kErrorFileName, error_lines, true);
  tell_sysop_of_end(s, msg.view());

  console::newline(s);
  support::Str255 local(head);
  local += "\r\n";
  comm::local_write(s, local.view());
  show_and_log(s, msg.view(), true);
  comm::local_write(s, "\r\n");
  if (!s.state.local_mode) console::displn(s, "Fatal Error!  Returning to system...");

  // A fatal error while the door was ending still gives PCBoard the records the end had not
  // written yet; the step that failed is not tried again.
  if (s.state.exit_active) finish_exit_write_backs(s);
  release_held_log_lines(s);

  comm::comm_close(s);
  close_capture(s);
  fatal_delay(s);
  throw ProgramEnd{kExitFatal};
}

void fatal_error(Session& s, std::string_view message) {
  comm::local_write(s, "\x07\x07\r\n");
  support::Str255 text("Error: ");
  text += support::PStr<128>(message);
  fatal_exit(s, text.view());
}

void fatal_file_error(Session& s, std::string_view message, std::string_view doing,
                      std::string_view path, std::uint16_t error, std::string_view reason) {
  if (!s.state.fatal_active) {
    s.state.fatal_file_account = support::file_account(s, doing, path, error, reason);
  }
  fatal_error(s, message);
}

void fatal_cant_open(Session& s, std::uint16_t code, std::string_view reason) {
  s.console.macro_params.macro_text3 = s.files.last_name;
  s.console.macro_params.macro_word5 = code;
  fatal_file_error(s, "[$5W$] Can't open: $3$", "opening", s.files.last_name.view(),
                   s.files.last_error, reason);
}

void fatal_delay(Session& s) {
  comm::local_write(s, "(15 second delay) Press (Enter): \x07\x07");
  // Without a sysop's screen nobody can read the message or press Enter: the pause would only
  // hold the node (and the host waiting for it).
  if (!comm::local_console_attached(s)) return;
  for (int i = 0; i < 150; ++i) {
    // Nobody is at a keyboard that has ended; the pause would only hold the node.
    if (comm::local_key_pressed(s) || comm::local_input_ended(s)) return;
    support::delay_ms(s, 100);
  }
}

void count_input_error(Session& s, std::int16_t limit) {
  if (limit < 1) {
    s.state.input_error_count = 0;
    return;
  }
  if (s.state.input_error_count < INT16_MAX) ++s.state.input_error_count;
  if (s.state.input_error_count >= limit) {
    console::newline(s);
    show_and_log(s, "Excessive Input Errors!", true);
    s.state.session_over = true;
  }
}

namespace {

// Error numbers as the run-time library of this system numbers its failures.
constexpr int kHeapOverflow = 203;
constexpr int kRangeCheck = 201;
constexpr int kArithmeticOverflow = 215;
constexpr int kDiskWriteError = 101;
constexpr int kUnexpectedFailure = 217;

// A stable stand-in for the code address: a hash of the failure's type, as segment:offset.
std::uint32_t location_of(const std::type_info& type) {
  std::uint32_t h = 2166136261u;
  for (const char* p = type.name(); *p != '\0'; ++p) {
    h = (h ^ static_cast<std::uint8_t>(*p)) * 16777619u;
  }
  return h;
}

}  // namespace

std::string runtime_error_text(std::exception_ptr error) {
  int number = kUnexpectedFailure;
  std::uint32_t where = 0;
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::bad_alloc& e) {
    number = kHeapOverflow;
    where = location_of(typeid(e));
  } catch (const std::length_error& e) {
    number = kRangeCheck;
    where = location_of(typeid(e));
  } catch (const std::out_of_range& e) {
    number = kRangeCheck;
    where = location_of(typeid(e));
  } catch (const std::overflow_error& e) {
    number = kArithmeticOverflow;
    where = location_of(typeid(e));
  } catch (const std::range_error& e) {
    number = kArithmeticOverflow;
    where = location_of(typeid(e));
  } catch (const std::ios_base::failure& e) {
    number = kDiskWriteError;
    where = location_of(typeid(e));
  } catch (const std::system_error& e) {
    if (e.code().category() == dos_error_category()) number = e.code().value();
    where = location_of(typeid(e));
  } catch (const std::exception& e) {
    where = location_of(typeid(e));
  } catch (...) {
  }
  support::PStr<128> text("Runtime error: ");
  text += support::int_text(number);
  text += " PC=";
  text += support::hex_word(where >> 16);
  text += ':';
  text += support::hex_word(where & 0xFFFFu);
  return text.str();
}

void report_runtime_error(Session& s, std::exception_ptr error) {
  if (s.state.fatal_active) throw ProgramEnd{kExitFatal};
  std::string text = runtime_error_text(error);
  fatal_exit(s, text);
}

namespace {

class DosErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "dos"; }
  std::string message(int code) const override { return "DOS error " + std::to_string(code); }
};

}  // namespace

const std::error_category& dos_error_category() {
  static const DosErrorCategory category;
  return category;
}

void runtime_file_error(Session& s, std::uint16_t error, std::string_view doing,
                        std::string_view path, std::string_view reason) {
  if (!s.state.fatal_active) {
    s.state.fatal_file_account = support::file_account(s, doing, path, error, reason);
  }
  if (error == pc::dos_error::kNone) {
    report_runtime_error(s, std::make_exception_ptr(std::ios_base::failure(std::string(path))));
  }
  report_runtime_error(s, std::make_exception_ptr(
                              std::system_error(error, dos_error_category(), std::string(path))));
}

}  // namespace session
