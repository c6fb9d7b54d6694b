/*
 * Wires a fake host as the options ask, builds a machine and a session on it, and brings the
 * session to the chosen starting point. The order is fixed: the host's parts and any sample board
 * come first, then the machine made from those parts, the session made on the machine, and the
 * services made on the session. The private start functions set session state directly, while
 * start() runs the real start-up on a command line. A shared host is reset on the way in and
 * unwired on the way out.
 */
#include "testing/session_rig.h"

#include <span>

#include "comm/local_console.h"
#include "comm/serial.h"
#include "session/services.h"
#include "session/startup.h"
#include "testing/text.h"

namespace rig {

// Members are initialized in the order of their declaration, and host reads both owned_host_ and
// shared_host_, so these must stay declared before it. The drives option counts only for a fresh
// host.
SessionRig::SessionRig(SessionOptions o)
    : owned_host_(o.host == nullptr ? std::make_unique<FakeHost>(o.drives) : nullptr),
      shared_host_(o.host != nullptr),
      host(shared_host_ ? *o.host : *owned_host_),
      screen(o.console != nullptr ? *o.console : own_screen_) {
  // An earlier rig may have moved the clock on or left an idle callback; each run has to begin
  // from the same state.
  if (shared_host_) {
    host.clock.set_now(FakeClock::start_time());
    host.clock.on_idle = nullptr;
  }
  pc::HostParts& parts = host.parts();
  parts.console = o.no_console ? nullptr : &screen;
  // Emptied first, so that a shared host keeps no line from an earlier rig when this one wires
  // none.
  parts.com = {};
  if (o.remote || o.line_on_com1) parts.com[0] = &line;
  parts.lpt = {};
  if (o.printer) parts.lpt[0] = &printer;
  // The wrapper goes around the host's own files, and must be installed before the machine is
  // built from parts.
  if (o.faulty_files) faulty = std::make_unique<FaultyFiles>(host.files());
  host.use_files(faulty != nullptr ? faulty.get() : &host.files());
  if (o.board) written_board = board(*o.board);

  machine = std::make_unique<pc::Machine>(parts);
  s = std::make_unique<session::Session>(*machine);
  services = std::make_unique<session::Services>(*s);

  switch (o.start) {
    case Start::none:
      break;
    case Start::session:
      start_session(o.remote, o.backend);
      break;
    case Start::line:
      start_line(o.backend);
      break;
  }
}

SessionRig::~SessionRig() {
  if (!shared_host_) return;
  // The host outlives this rig: nothing of it may point here any more.
  host.clock.on_idle = nullptr;
  host.parts().console = nullptr;
  host.parts().com = {};
  host.parts().lpt = {};
  host.use_files(&host.files());
}

void SessionRig::start_local_console() {
  comm::init_local_console(*s);
  s->sys.record.fill(' ');
  s->sys.set_display_on(true);
  s->sys.set_caller_alarm(true);
}

void SessionRig::start_session(bool remote, Backend backend) {
  start_local_console();
  s->state.session_mode = 'K';
  s->state.local_mode = true;
  s->config.idle_timeout_minutes = 1;
  if (remote) {
    s->state.local_mode = false;
    s->state.use_bios_serial = backend == Backend::bios;
    s->state.session_mode = '-';
    s->config.comm_port = 1;
    // The port and back end are in place before the driver is opened.
    comm::comm_open(*s);
  }
}

// Like a remote session, but with both speeds set, the driver left closed and the idle timeout
// left as it was.
void SessionRig::start_line(Backend backend) {
  start_local_console();
  s->sys.set_port_speed("19200");
  s->sys.set_connect_speed("19200");
  s->state.local_mode = false;
  s->state.session_mode = '-';
  s->state.use_bios_serial = backend == Backend::bios;
  s->config.comm_port = 1;
}

std::string SessionRig::take_local() {
  std::string out = screen.output();
  screen.clear_output();
  return out;
}

std::string SessionRig::take_sent() {
  // Without the drain, bytes still held by the driver would turn up in a later call.
  comm::comm_drain(*s);
  return line.take_sent();
}

boardgen::SampleBoard SessionRig::board(boardgen::SampleBoardOptions o) {
  // Replaces whatever folder the caller gave, so the board lands on drive C:.
  o.folder = host.root();
  return boardgen::write_sample_board(o);
}

boardgen::SampleBoard SessionRig::board() {
  return board(sample_board_options());
}

void SessionRig::start(std::vector<std::string> args) {
  // The span views args, which is this function's own copy and lives until the start-up returns.
  session::start_up(*s, std::span<const std::string>(args));
  take_local();
}

void SessionRig::start_remote() {
  start({"C:\\PCB\\TALLY.CNF", "C:\\PCB"});
}

void SessionRig::start_local() {
  start({"C:\\PCB\\TALLY.CNF", "C:\\PCB", "LOCAL"});
}

std::vector<std::string> SessionRig::lines(std::string_view relative) const {
  return crlf_lines(host.read_file(relative));
}

boardgen::SampleBoardOptions sample_board_options() {
  boardgen::SampleBoardOptions o;
  o.login_minute = kLoginMinute;
  o.log_lines = 40;
  return o;
}

void set_clock(SessionRig& t, int minute, int day) {
  // 715 gives 11:55. The minute must lie in 0 to 1439, since 1440 would give hour 24.
  t.host.clock.set_now(host::WallTime{
      .year = 1994, .month = 3, .day = day, .hour = minute / 60, .minute = minute % 60});
}

}  // namespace rig
