// The end of the door and PCBoard's logoff work.

#include "session/session_end.h"

#include "comm/carrier.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "console/colour.h"
#include "console/display_file.h"
#include "console/output.h"
#include "session/failure.h"
#include "session/file_access.h"
#include "session/pcboard_sys.h"
#include "session/session.h"
#include "session/session_end_steps.h"
#include "session/startup.h"
#include "session/time_limits.h"
#include "session/user_record.h"
#include "support/dates.h"
#include "support/heap_text.h"
#include "support/pad.h"
#include "support/paths.h"

namespace session {

namespace {

// The records go back before the hang-up: hanging up may hold the line for seconds and the
// off-hook command may wait for a modem that is not there, while a host that has seen the caller
// go ends the door soon after. PCBoard reads the files only once the door has ended. The caller
// log's lines wait until the records are back: a log another node holds, or one that cannot be
// opened at all, is tried for seconds.
enum ExitStep : int {
  kLogoff,
  kWriteUser,
  kWriteSys,
  kWriteLog,
  kDropCarrier,
  kOffHook,
  kCloseComm,
  kCloseCapture,
  kStepCount,
};

void run_step(Session& s, int step) {
  switch (step) {
    case kLogoff:
      if (s.state.exit_abnormal) logoff_processing(s);
      break;
    case kDropCarrier:
      if (s.state.exit_abnormal) comm::drop_carrier(s);
      break;
    case kOffHook:
      if (s.state.exit_abnormal && (s.state.event_due || s.config.offhook_after_drop)) {
        comm::take_offhook(s);
      }
      break;
    case kWriteUser:
      // The sysop learns from the log why the caller's record did not change.
      if (!write_user_record(s)) {
        show_and_log(s, "USERS record not written: held by another node", false);
      }
      break;
    case kWriteSys:
      if (s.state.local_login) {
        comm::clear_status_area(s);
      } else if (s.state.exit_abnormal) {
        // Only the file says the caller has left: the hang-up that follows still compares the
        // caller's two speed texts in the image.
        const auto kept = s.sys.record;
        write_pcboard_sys_blanked(s);
        s.sys.put_text(kSysBlankedWhenLost, record_bytes::text(kept, kSysBlankedWhenLost));
      } else {
        write_pcboard_sys(s);
      }
      break;
    case kWriteLog:
      release_held_log_lines(s);
      break;
    case kCloseComm:
      comm::comm_close(s);
      break;
    case kCloseCapture:
      close_capture(s);
      break;
    default:
      break;
  }
}

std::int16_t clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// The logoff display file. The session is over by now, and the display's paging check would
// stop the file at its first line for that reason alone; so the session is held open while the
// file is shown. A carrier loss during it stays silent (the loss is what is being logged off) and
// ends the display, and the time limit is not checked again. Nobody is left to answer a pause:
// the file goes out without one.
void show_logoff_file(Session& s) {
  std::string_view name = support::heap_view(s.config.logoff_file);
  if (name.empty()) return;
  struct SessionOpenWhileShown {
    Session& s;
    bool busy = s.state.time_check_busy;
    bool processed = s.state.logoff_processed;
    ~SessionOpenWhileShown() {
      s.state.session_over = true;
      s.state.time_check_busy = busy;
      s.state.logoff_processed = processed;
      s.state.showing_logoff_file = false;
    }
  } open_while_shown{s};
  s.state.session_over = false;
  s.state.time_check_busy = true;
  s.state.logoff_processed = true;
  s.state.showing_logoff_file = true;
  console::show_text_file(s, name, console::kDisplaySemicolon);
}

}  // namespace

void run_exit_steps(Session& s) {
  while (s.state.exit_step < kStepCount) run_step(s, s.state.exit_step++);
}

void finish_exit_write_backs(Session& s) {
  while (s.state.exit_step <= kWriteSys) {
    int step = s.state.exit_step++;
    if (step >= kWriteUser) run_step(s, step);
  }
}

void door_exit(Session& s) {
  // Called from inside the fatal path, the end stays the fatal one.
  if (s.state.fatal_active) throw ProgramEnd{kExitFatal};
  if (!s.state.exit_active) {
    s.state.exit_active = true;
    // Whether the caller is gone is decided once: the logoff work and the blanked PCBOARD.SYS
    // go together.
    s.state.exit_abnormal = !s.state.local_login && s.state.session_over;
    hold_log_lines(s);
  }
  run_exit_steps(s);
  throw ProgramEnd{0};
}

void logoff_processing(Session& s) {
  bool quiet = !s.state.pending_input.empty() && s.state.pending_input[0] == 'Q';

  support::PStr<6> today(support::year_digits(s));
  today += support::month_digits(s);
  today += support::day_digits(s);
  if (s.user.last_date_on() != today.view()) {
    s.user.set_last_date_on(today.view());
    s.user.set_minutes_today(0);
  }
  s.user.set_last_time_on(s.sys.login_time());

  std::int32_t now = minutes_now(s);
  std::int32_t login = s.sys.login_minute();
  std::int32_t call = now - login + 1;
  std::int32_t part = now - login + 1;
  if (now < login) {
    call += 1440;
    part = now + 1;  // the call began the day before: today's part only
  }
  s.user.set_minutes_today(
      clamp16(std::int32_t{s.user.minutes_today()} + part - s.sys.credit_minutes()));

  s.console.line_count = -10000;
  if (!quiet) show_logoff_file(s);
  write_logoff_record(s, clamp16(call));

  if (event_time_check(s, EventQuery::due)) {
    show_and_log(s, "Scheduled Event ran at @SYSTIME@", false);
    log_line(s, support::repeat_char('*', static_cast<int>(kLogLineWidth)).view());
    move_file(s, support::join_path(s.state.system_dir, "EVENT.SYS").view(),
              support::join_path(s.state.system_dir, "EVENT.BAT").view());
    s.state.event_due = true;
  }

  if (s.sys.sysop_next() == 'X') {
    support::PStr<64> endpcb(s.state.system_dir);
    endpcb += "\\ENDPCB";
    create_empty_file(s, endpcb.view());
  }
  if (s.config.end_after_abnormal && s.sys.sysop_next() == ' ') s.sys.set_sysop_next('X');
  s.state.logoff_processed = true;
}

void write_logoff_record(Session& s, std::int16_t minutes) {
  console::newline(s);
  s.console.macro_params.macro_word5 = static_cast<std::uint16_t>(minutes);
  show_and_log(s, "Minutes Used: $5W$", true);
  console::newline(s);
  console::reset_colour(s);

  std::string_view how = s.state.session_mode == 'G' ? "Automatically" : "Abnormally";
  support::Str255 line("@SYSDATE@ (@SYSTIME@) ");
  if (s.config.networked) line += "($NODE$)";
  line += " $NAME$ Off ";
  line += how;
  log_line(s, line.view());
  log_line(s, support::repeat_char('*', static_cast<int>(kLogLineWidth)).view());
}

}  // namespace session
