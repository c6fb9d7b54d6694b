// tallyscope CONFIG_FILE SYSTEM_DIR [MODE|LOCAL]
//
// Builds the object graph once: what the PC stood on (clock, files with their drive mapping,
// environment, the caller's lines, the printers, the sysop's console) from the host's
// environment, the PC model on top of it, the one Session and the Door on it. Then the door
// runs; every end of the program comes back here as an exit code.
#include <array>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/board_check.h"
#include "door/door.h"
#include "door/program.h"
#include "door/usage.h"
#include "platform/host/clock_real.h"
#include "platform/host/console_device.h"
#include "platform/host/environment.h"
#include "platform/host/error_stream.h"
#include "platform/host/files.h"
#include "platform/host/files_printer.h"
#include "platform/host/line.h"
#include "platform/host/line_probe.h"
#include "platform/pc/machine.h"
#include "session/failure.h"
#include "session/services.h"
#include "session/session.h"
#include "session/startup.h"

namespace {

constexpr int kStartFailure = 99;

// The host parts and who owns them; they outlive the machine built on them.
struct HostGraph {
  host::RealClock clock;
  host::ProcessEnvironment environment;
  std::unique_ptr<host::PosixFileSystem> files;
  std::array<std::unique_ptr<host::LineDevice>, 8> com;
  std::array<std::unique_ptr<host::LineDevice>, 3> lpt;
  std::unique_ptr<host::ConsoleDevice> console;
  host::ProcessErrorStream standard_error;
  pc::HostParts parts;
};

void say(const std::string& text) {
  std::fprintf(stderr, "tallyscope: %s\n", text.c_str());
}

// False after a clear start-up error on standard error. A local session (last argument LOCAL)
// uses no serial port, so no line is opened for it: a line on standard input would otherwise
// take the keys of a stream console.
bool build_host(HostGraph& g, bool local_session) {
  g.files = std::make_unique<host::PosixFileSystem>(host::drives_from_environment(g.environment));
  g.parts.clock = &g.clock;
  g.parts.environment = &g.environment;
  g.parts.files = g.files.get();
  g.parts.standard_error = &g.standard_error;

  bool line_is_stdio = false;
  bool line_on_terminal = false;
  for (std::size_t i = 0; i < g.com.size() && !local_session; ++i) {
    const std::string name = "TALLYSCOPE_COM" + std::to_string(i + 1);
    const std::optional<std::string> wiring = g.environment.get(name);
    if (!wiring || wiring->empty()) continue;
    std::string error;
    g.com[i] = host::open_line(*wiring, error);
    if (!g.com[i]) {
      say(name + "=" + *wiring + ": " + error);
      return false;
    }
    line_is_stdio = line_is_stdio || g.com[i]->uses_standard_io();
    line_on_terminal = line_on_terminal || g.com[i]->on_controlling_terminal();
    g.parts.com[i] = g.com[i].get();
  }

  for (std::size_t i = 0; i < g.lpt.size(); ++i) {
    const std::string name = "TALLYSCOPE_LPT" + std::to_string(i + 1);
    const std::optional<std::string> path = g.environment.get(name);
    if (!path || path->empty()) continue;
    std::string error;
    g.lpt[i] = host::open_printer(*path, error);
    if (!g.lpt[i]) {
      say(name + "=" + *path + ": " + error);
      return false;
    }
    g.parts.lpt[i] = g.lpt[i].get();
  }

  const std::optional<std::string> asked = g.environment.get("TALLYSCOPE_CONSOLE");
  std::optional<host::ConsoleKind> kind;
  if (asked && !asked->empty()) {
    kind = host::parse_console_kind(*asked);
    if (!kind) {
      say("TALLYSCOPE_CONSOLE=" + *asked + ": use terminal, stream or none");
      return false;
    }
  }
  const host::ConsoleKind chosen =
      kind.value_or(host::default_console_kind(line_is_stdio || line_on_terminal));
  if (chosen == host::ConsoleKind::stream && line_is_stdio) {
    say("TALLYSCOPE_CONSOLE=stream and a line on stdio would both read standard input");
    return false;
  }
  if (chosen == host::ConsoleKind::terminal && line_on_terminal) {
    say("TALLYSCOPE_CONSOLE=terminal would draw on the caller's line, the controlling terminal");
    return false;
  }
  std::string error;
  host::ConsoleKind opened = chosen;
  g.console = host::open_console(chosen, error);
  if (!g.console && !kind) {
    // The default terminal is not there after all: the sysop's screen stays in memory.
    opened = host::ConsoleKind::none;
    g.console = host::open_console(opened, error);
  }
  if (!g.console) {
    say("TALLYSCOPE_CONSOLE=" + asked.value_or("terminal") + ": " + error);
    return false;
  }
  // A screen kept in memory only shows nothing and has no keys: the machine goes without a
  // console device then, rather than draw a frame and ask for a key at every line of a scan.
  g.parts.console = opened == host::ConsoleKind::none ? nullptr : g.console.get();
  // The full-screen console draws on the terminal; lines for standard error wait until it is
  // gone, where they stay to be read.
  if (opened == host::ConsoleKind::terminal) g.standard_error.hold_if_terminal();
  return true;
}

// The usage is a view, not a C string: written by its length.
void say_usage(std::FILE* to) {
  const std::string_view text = door::usage_text();
  std::fwrite(text.data(), 1, text.size(), to);
}

// The board check: only files and the environment, no console, and the serial port's line only
// looked at, never taken; a report on standard output. 0 when a caller could be served, else 1.
int check(const std::string& config_path, const std::string& system_dir) {
  HostGraph g;
  g.files = std::make_unique<host::PosixFileSystem>(host::drives_from_environment(g.environment));
  g.parts.clock = &g.clock;
  g.parts.environment = &g.environment;
  g.parts.files = g.files.get();
  g.parts.standard_error = &g.standard_error;
  pc::Machine machine(g.parts);
  session::Session s(machine);
  const door::BoardCheck result = door::check_board(s, config_path, system_dir, host::probe_line);
  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const door::CheckLine& line : result.lines) {
    std::puts(door::check_line_text(line).c_str());
    if (line.status == door::CheckStatus::error) ++errors;
    if (line.status == door::CheckStatus::warning) ++warnings;
  }
  std::printf("%zu error(s), %zu warning(s): %s\n", errors, warnings,
              result.servable() ? "a caller can be served" : "a caller cannot be served");
  return result.servable() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    say_usage(stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::puts(door::version_text(TALLYSCOPE_BUILD).c_str());
    return 0;
  }
  if (!args.empty() && args[0] == "--check") {
    if (args.size() != 3) {
      say_usage(stderr);
      return 1;
    }
    return check(args[1], args[2]);
  }
  // The door still ends through its fatal path (as PCBoard expects); a person at a shell sees
  // how to call it as well.
  if (args.size() < 2) say_usage(stderr);

  host::install_line_signals();
  host::ignore_file_size_signal();
  // Ctrl-C at a local keyboard that is a cooked terminal (the stream console) never ends the
  // door; the curses console reads it as a key anyway.
  std::signal(SIGINT, SIG_IGN);
  HostGraph graph;
  if (!build_host(graph, !args.empty() && args.back() == "LOCAL")) return kStartFailure;
  int code = kStartFailure;
  {
    pc::Machine machine(graph.parts);
    session::Session s(machine);
    session::Services services{s};
    door::Door door(s);
    code = session::run_program(s, [&] {
      session::start_up(s, args);
      door::door_main(door);
    });
  }
  graph.console.reset();
  graph.standard_error.release();
  return code;
}
