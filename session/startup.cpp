// Session start-up: the command line, the start values, PCBoard's files or the local login, the
// port, the status line, the session names and the capture file.

#include "session/startup.h"

#include "comm/carrier.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "session/bbs_config.h"
#include "session/capture.h"
#include "session/failure.h"
#include "session/file_access.h"
#include "session/pcboard_sys.h"
#include "session/session.h"
#include "session/time_limits.h"
#include "session/user_record.h"
#include "support/case.h"
#include "support/dates.h"
#include "support/heap_text.h"
#include "support/number_text.h"
#include "support/paths.h"
#include "session/text_file.h"

namespace session {

namespace {

// An unset variable comes back as empty text, so callers cannot tell it from one set to nothing.
// derive_session_names relies on this for its fallback.
std::string env_value(Session& s, std::string_view name) {
  std::optional<std::string> v = s.machine.dos.get_environment(name);
  return v ? *v : std::string();
}

// The current drive and directory as "C:\PCB\MAIN".
void note_current_directory(Session& s) {
  std::string dir;
  std::uint8_t drive = s.machine.dos.get_current_drive();
  support::PStr<50> text;
  // Drives count from 0, so 2 gives 'C'.
  text += static_cast<char>('A' + drive);
  text += ":\\";
  // Drive 0 asks for the current drive. DOS returns the path without a leading backslash, which is
  // why one is added first; if the call fails, the root such as "C:\" is what remains.
  if (s.machine.dos.get_current_directory(0, dir).ok()) text += dir;
  s.state.start_dir = text;
}

// Ctrl-C typed at the local keyboard lands here and is forgotten.
void ignore_break(void*) {}

}  // namespace

void set_start_values(Session& s) {
  set_pcboard_sys_start_values(s.sys);
  s.user = UserRecord{};
  s.config = BbsConfig{};
  s.state.first_name.clear();
  s.state.user_name.clear();
  s.state.connect_speed_text.clear();
  s.state.language_ext.clear();
  s.state.pending_input.clear();
  s.console.macro_params = console::MacroParams{};
  s.console.line_count = 0;
}

// Accepts a list of any length: absent arguments become empty text, and door_init does the count
// check later from the copy kept in args.
void read_arguments(Session& s, std::span<const std::string> args) {
  s.state.args.assign(args.begin(), args.end());
  s.state.config_path = args.size() > 0 ? std::string_view(args[0]) : std::string_view();
  s.state.system_dir = args.size() > 1 ? std::string_view(args[1]) : std::string_view();
  // A drive root such as C:\ becomes C:; joining a name puts the backslash back.
  if (s.state.system_dir.size() == 3) s.state.system_dir.truncate(2);
  std::string_view mode = args.size() > 2 ? std::string_view(args[2]) : std::string_view();
  // An absent or empty third argument gives '-', which also keeps mode[0] from being read on empty
  // text. "LOCAL" gives 'L'.
  s.state.session_mode = mode.empty() ? '-' : mode[0];
  // The length must be exactly two: "NG" sets this, while "G" alone is just mode 'G'.
  s.state.suppress_pauses = mode.size() == 2 && mode[1] == 'G';
  // Both paths are joined after the truncation above, so "C:" becomes "C:\PCBOARD.SYS".
  s.state.door_bat_path = support::join_path(s.state.system_dir, "$DOOR.BAT");
  s.state.pcboard_sys_path = support::join_path(s.state.system_dir, "PCBOARD.SYS");
}

void start_up(Session& s, std::span<const std::string> args) {
  comm::init_local_console(s);
  s.state.diagnostic_sink = DiagnosticSink::local_screen;
  // Set before set_start_values, which leaves this flag alone; clearing it there would lose the
  // request before door_init acts on it.
  s.state.debug_requested = env_value(s, "PRODEBUG") == "ON";
  init_file_access(s);
  support::read_today(s);
  set_start_values(s);
  read_arguments(s, args);
  comm::reset_rings(s);
  s.state.capture_active = false;
}

void door_init(Session& s) {
  const std::vector<std::string>& args = s.state.args;
  // '/' separates directories in the configuration file's path as well as '\'.
  support::PathText config(args.empty() ? std::string_view() : std::string_view(args[0]));
  for (std::size_t i = 0; i < config.size(); ++i) {
    if (config[i] == '/') config[i] = '\\';
  }
  // The program is named after its configuration file, not its executable: "C:\DOORS\TALLY.CNF"
  // gives "TALLY". The usage text and the local log line both use it.
  s.state.program_name = support::base_name(config.view());
  install_exit_guards(s);

  // The port is not open yet, so the usage goes to the local screen. fatal_error must not return,
  // because args.back() below needs a non-empty list.
  if (args.size() < 2) {
    support::Str255 usage("\r\nUsage:   ");
    usage += s.state.program_name;
    usage += " CONFIG_FILE SYSTEM_DIR [LOCAL]\r\n";
    usage += "Example: tallyscope tallyscope.cnf c:\\pcb2 LOCAL\r\n";
    comm::local_write(s, usage.view());
    fatal_error(s, " Invalid command parameters");
  }

  // The last argument decides, wherever it stands, and case matters. With two arguments "LOCAL" is
  // both the system directory and the switch.
  s.state.local_login = args.back() == "LOCAL";
  if (s.state.local_login) {
    // local_login reads PCBOARD.DAT and the user record itself, fills the PCBOARD.SYS image in
    // memory and leaves the driver choice out.
    local_login(s);
  } else {
    read_pcboard_sys(s);
    read_bbs_config(s);
    select_comm_driver(s);
    read_user_record(s);
  }

  comm::local_normal_colour(s);
  comm::comm_open(s);
  comm::check_carrier(s);
  comm::open_status_area(s);

  // Needs the configuration and user record read above, and must precede open_capture, which opens
  // the path derived here.
  derive_session_names(s);
  if (s.state.debug_requested) open_capture(s);
  s.state.pending_input.clear();

  // True only if the open succeeded. Writes a heading such as "03-15-94 12:00 (14400) JOHN SMITH".
  if (s.state.capture_active) {
    support::Str255 line(support::date_text(s));
    line += ' ';
    line += support::time_text(s);
    line += " (";
    line += s.state.connect_speed_text;
    line += ") ";
    line += s.state.user_name;
    line += "\r\n";
    capture_write(s, line.view());
  }

  event_time_check(s, EventQuery::limit);
}

void local_login(Session& s) {
  s.state.session_mode = 'K';
  // The remote path gets this from select_comm_driver, which a local login does not call.
  note_current_directory(s);
  s.state.connect_speed_text = "Local";
  s.state.user_name = "SYSOP";
  s.state.first_name = "SYSOP";

  PcboardSys& sys = s.sys;
  sys.set_login_time(support::time_text(s).view());
  sys.set_caller_alarm(true);
  sys.set_user_number(1);
  sys.set_credit_minutes(0);
  sys.set_added_minutes(0);
  sys.set_minutes_adjust(0);
  // Minutes since midnight, so 12:00 is stored as 720; a day's 1440 minutes fit easily in 16 bits.
  sys.set_login_minute(static_cast<std::uint16_t>(minutes_now(s)));
  sys.set_time_allowed(120);
  sys.set_conference(0);
  sys.set_graphics('N');
  sys.set_full_name(s.state.user_name.view());
  s.state.graphics_mode = false;

  read_bbs_config(s);
  read_user_record(s);
  // Known only once PCBOARD.DAT is read, hence the start with graphics off. The flag and the image
  // field change together to stay in step.
  if (s.config.local_graphics) {
    s.state.graphics_mode = true;
    sys.set_graphics('Y');
  }

  support::Str255 line("@SYSDATE@ (@SYSTIME@) ");
  if (s.config.networked) line += "($NODE$)";
  line += " SYSOP (Local) ";
  line += s.state.program_name;
  log_line(s, line.view());
}

void select_comm_driver(Session& s) {
  note_current_directory(s);
  // Set first so that "NONE", local mode and other first letters all fall through to the BIOS
  // services.
  s.state.use_bios_serial = true;
  if (s.state.config_path == "NONE") return;

  session::TextFile f;
  session::assign_text_file(s, f, s.state.config_path.view());
  // A device or pipe is refused before it is opened: reading one may wait for ever.
  if (names_device(s, s.state.config_path.view())) fatal_cant_open(s, 10000, kNotAFile);
  if (session::open_text_read(s, f) != 0) fatal_cant_open(s, 10000);
  support::Str255 line;
  session::read_line(s, f, line);
  session::text_close(s, f);
  support::upper_ascii(line);

  // Only the first letter counts, after upper-casing, so "hardware" matches 'H'. The empty test
  // guards line[0].
  if (!s.state.local_mode && !line.empty() && (line[0] == 'I' || line[0] == 'H')) {
    s.state.use_bios_serial = false;
  }
}

void install_exit_guards(Session& s) {
  pc::Dos& dos = s.machine.dos;
  dos.set_break_check(false);
  // With break checking off DOS still looks for Ctrl-C during console calls, so interrupt 0x23
  // needs a handler that simply returns.
  dos.set_vector(0x23, pc::InterruptVector{&ignore_break, nullptr});
  // Back to the handler that was in force when the program started.
  dos.set_vector(0x24, pc::InterruptVector{});
}

void derive_session_names(Session& s) {
  // Scratch number 2 with extension ".ZIP" gives "2.ZIP", shared by scratch_name and mail_name.
  support::PStr<50> name(support::word_text(s.user.scratch_number()));
  name += s.config.archive_ext;
  support::upper_ascii(name);
  s.state.scratch_name = name;
  s.state.mail_name = name;
  s.state.door_res_path = "\\$DOOR.RES";

  s.state.capture_path = env_value(s, "CAPFILE");
  if (s.state.capture_path.empty()) {
    support::PStr<50> capture("DEBUG");
    // The node number keeps networked nodes from sharing one file: node 3 gets "DEBUG3.OUT", a
    // single board "DEBUG.OUT". CAPFILE, when set, is used as it stands.
    if (s.config.networked) capture += support::heap_view(s.config.node_number);
    capture += ".OUT";
    s.state.capture_path = capture;
  }
}

}  // namespace session
