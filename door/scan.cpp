#include "door/scan.h"

#include <cstdint>
#include <string>

#include "comm/serial.h"
#include "console/input.h"
#include "console/output.h"
#include "console/scan_output.h"
#include "door/door.h"
#include "door/hit_files.h"
#include "door/matchers.h"
#include "platform/pc/dos.h"
#include "session/failure.h"
#include "session/file_access.h"
#include "session/session.h"
#include "session/session_end.h"
#include "session/text_file.h"
#include "support/fields.h"
#include "support/heap_text.h"
#include "support/number_text.h"
#include "support/standard_error.h"
#include "support/system.h"

namespace door {
namespace {

constexpr std::size_t kLogBuffer = 16384;
constexpr std::size_t kLineRoom = 81;  // at most 80 characters of a log line at a time
constexpr int kMaxDots = 10;
constexpr char kEscape = 27;
// The head of the log is passed over in pieces of at most this many characters, with a look for
// a key or a lost carrier after this many pieces (or lines).
constexpr std::size_t kHeadPiece = 4096;
constexpr int kHeadStepsPerLook = 16;

// The bouncing row of progress dots: it grows to ten, shrinks to nothing and grows again.
// While the caller's line does not take the dots as fast as the scan makes them, the steps are
// only counted; once it takes them again, one step brings the caller's row to the count.
struct Progress {
  std::int16_t dots = 0;
  bool forward = true;
  bool backward = false;
  std::int16_t shown = 0;  // dots on the caller's row
  bool behind = false;     // steps were only counted

  void step(session::Session& s) {
    const Pace pace = pace_now(s);
    const bool send = pace == Pace::send;
    if (forward) {
      if (send) console::disp(s, ".");
      ++dots;
      if (dots >= kMaxDots) {
        forward = false;
        backward = true;
      }
    }
    if (backward) {
      if (send) {
        console::disp(s, "\b");
        console::clear_eol(s);
      }
      --dots;
      if (dots <= 0) {
        forward = true;
        backward = false;
      }
    }
    finish(s, pace);
  }

  // At the scan's end the caller's row shows the count, however the line goes.
  void settle(session::Session& s) {
    if (!behind) return;
    behind = false;
    finish(s, Pace::catch_up);
  }

  // A match's dot, which the row keeps.
  void add_dot(session::Session& s) {
    const Pace pace = pace_now(s);
    if (pace == Pace::send) console::disp(s, ".");
    ++dots;
    finish(s, pace);
  }

 private:
  enum class Pace { send, count_only, catch_up };

  Pace pace_now(session::Session& s) {
    if (comm::output_backed_up(s)) {
      behind = true;
      return Pace::count_only;
    }
    if (!behind) return Pace::send;
    behind = false;
    return Pace::catch_up;
  }

  void finish(session::Session& s, Pace pace) {
    if (pace == Pace::count_only) return;
    if (pace == Pace::catch_up) {
      if (dots > shown) {
        console::disp(s, std::string(static_cast<std::size_t>(dots - shown), '.'));
      } else if (dots < shown) {
        console::disp(s, std::string(static_cast<std::size_t>(shown - dots), '\b'));
        console::clear_eol(s);
      }
    }
    shown = dots;
  }
};

// The progress dots go out in gathered pieces rather than through the serial driver one by
// one; any other output (a fatal error's messages) stays as it is and sends them first.
class GatheredProgress {
 public:
  explicit GatheredProgress(console::ScanOutput& output) : output_(output) {
    output_.begin_gathering();
  }
  ~GatheredProgress() { output_.pause_gathering(); }
  GatheredProgress(const GatheredProgress&) = delete;
  GatheredProgress& operator=(const GatheredProgress&) = delete;

 private:
  console::ScanOutput& output_;
};

bool run_matcher(Door& d, const ScanCache& cache, std::string_view line) {
  switch (d.state.scan_mode) {
    case ScanMode::file:
      return match_file_line(d, cache, line);
    case ScanMode::user:
      return match_user_line(d, line);
    case ScanMode::text:
      return match_text_line(d, line);
  }
  return false;
}

// Passes over the head of the log, skip_lines + 1 lines or up to its end, showing the count on
// the local screen only. However the head is made (megabytes without a line end, or a count of
// lines the log never ends), a key or a lost carrier is seen while it is passed over: false when
// one stopped it.
bool pass_over_head(Door& d, session::TextFile& log) {
  session::Session& s = d.session;
  const std::int64_t last = d.config.skip_lines;
  int until_look = kHeadStepsPerLook;
  for (std::int64_t counter = 0; counter <= last; ++counter) {
    if (session::text_eof(s, log)) break;
    bool ended = false;
    while (!ended) {
      ended = session::pass_line_part(s, log, kHeadPiece);
      if (--until_look > 0) continue;
      until_look = kHeadStepsPerLook;
      if (console::key_ready(s) || s.state.session_over) return false;
    }
    support::local_write_at(s, 1, 1, support::long_text(counter), 15, 0);
  }
  return true;
}

}  // namespace

void open_transfer_log(Door& d, session::TextFile& log) {
  session::Session& s = d.session;
  if (session::names_device(s, log.name.view())) {
    end_without_transfer_log(d, pc::dos_error::kAccessDenied, session::kNotAFile);
  }
  const int opened = session::open_text_read(s, log);
  if (opened != 0) end_without_transfer_log(d, opened);
}

void end_without_transfer_log(Door& d, int error, std::string_view reason) {
  session::Session& s = d.session;
  const std::string_view path = support::heap_view(s.config.transfer_log_path);
  console::disp(s, "@BEEP@$RED$Unable to open ");
  console::disp_literal(s, path);
  support::Str255 logged("Unable to open ");
  logged += support::PStr<128>(path);
  session::show_and_log(s, logged.view(), false);
  std::string told(logged.view());
  told += support::file_account(s, "opening the transfer log", path,
                                static_cast<std::uint16_t>(error), reason);
  support::tell_sysop(s, told);
  session::door_exit(s);
}

void scan_transfer_log(Door& d) {
  session::Session& s = d.session;
  session::TextFile log;
  session::assign_text_file(s, log, support::heap_view(s.config.transfer_log_path));
  session::set_text_buffer(log, kLogBuffer);
  open_transfer_log(d, log);

  console::ScanOutput output(s);
  d.hit.reset();
  d.state.uploader.clear();
  d.state.upload_date.clear();
  d.state.last_download_date.clear();
  Progress progress;

  console::clear_eol(s);
  open_hit_list(d);
  const bool head_passed = pass_over_head(d, log);

  support::PStr<kLineRoom - 1> line;
  const ScanCache cache(d);
  for (;;) {
    if (!head_passed || output.key_ready() || session::text_eof(s, log) || s.state.session_over) {
      {
        const GatheredProgress gathered(output);
        progress.settle(s);
      }
      output.end_gathering();
      session::text_close(s, log);
      save_last_hit(d);
      return;
    }
    line.clear();
    {
      const GatheredProgress gathered(output);
      progress.step(s);
    }
    if (output.key_ready()) {
      if (console::get_key(s) == kEscape) {
        progress.settle(s);
        output.end_gathering();
        session::text_close(s, log);
        return;
      }
    }
    session::fast_read_line(s, log, kLineRoom, line);
    if (run_matcher(d, cache, line)) {
      {
        const GatheredProgress gathered(output);
        progress.add_dot(s);
      }
      capture_hit(d, line);
      write_hit_line(d);
    }
  }
}

}  // namespace door
