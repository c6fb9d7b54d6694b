// Draws a test picture on the local console (CP437 boxes, the sixteen colours, the status area)
// and shows the value each local key gives the door, until q is typed or F10 ends the session.
//
//   TALLYSCOPE_CONSOLE=terminal consoledemo
#include <cstdio>
#include <memory>
#include <string>

#include "comm/local_console.h"
#include "platform/host/clock_real.h"
#include "platform/host/console_device.h"
#include "platform/host/environment.h"
#include "platform/host/files.h"
#include "platform/pc/machine.h"
#include "session/session.h"
#include "session/services.h"
#include "support/number_text.h"

namespace {

// Paints with ANSI sequences and raw CP437 bytes, so the local console must be initialised first.
// Positions are row;column from 1.
void draw_picture(session::Session& s) {
  comm::local_write(s, "\x1b[0m\x1b[2J");
  // Bold yellow on blue stays in force for all three box rows, as no reset is sent until the next
  // picture part. The twelve bars match the twelve characters of " Tallyscope " below.
  comm::local_write(
      s, "\x1b[2;5H\x1b[1;33;44m\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb");
  comm::local_write(s, "\x1b[3;5H\xba Tallyscope \xba");
  comm::local_write(s, "\x1b[4;5H\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc");
  comm::local_write(
      s, "\x1b[0m\x1b[6;5H\xda\xc4\xc4\xbf \xb0\xb1\xb2\xdb \x03\x04\x05\x06 \x81\x82\xe1\xe3");
  comm::local_write(s, "\x1b[7;5H\xc0\xc4\xc4\xd9");
  comm::local_write(s, "\x1b[9;5H");
  for (int fg = 30; fg <= 37; ++fg) {
    // The leading 0 clears the bold left by the previous pair. Each pass prints N in the normal
    // colour and B in its bright form, so eight passes show sixteen colours.
    std::string seq = "\x1b[0;";
    seq += support::int_text(fg).view();
    seq += "mN\x1b[1mB";
    comm::local_write(s, seq);
  }
  comm::local_write(s, "\x1b[0m\x1b[10;5H");
  // Two blanks per step, so only the background colour is visible.
  for (int bg = 40; bg <= 47; ++bg) {
    std::string seq = "\x1b[0;30;";
    seq += support::int_text(bg).view();
    seq += "m  ";
    comm::local_write(s, seq);
  }
  comm::local_write(s, "\x1b[0m\x1b[12;5HPress keys (q quits, F10 disconnects).\r\n");
}

}  // namespace

int main() {
  host::RealClock clock;
  host::ProcessEnvironment environment;
  host::PosixFileSystem files(host::drives_from_environment(environment));

  // An unset variable means "terminal"; a value that does not parse ends the program with 2 before
  // any console is opened.
  const std::string kind_text = environment.get("TALLYSCOPE_CONSOLE").value_or("terminal");
  const std::optional<host::ConsoleKind> kind = host::parse_console_kind(kind_text);
  if (!kind.has_value()) {
    std::fprintf(stderr, "consoledemo: unknown console kind %s\n", kind_text.c_str());
    return 2;
  }
  std::string error;
  std::unique_ptr<host::ConsoleDevice> device = host::open_console(*kind, error);
  if (device == nullptr) {
    std::fprintf(stderr, "consoledemo: %s\n", error.c_str());
    return 2;
  }

  // The machine is handed plain pointers. The clock, files, environment and device are declared
  // before it, so they are destroyed after it.
  pc::HostParts parts;
  parts.clock = &clock;
  parts.files = &files;
  parts.environment = &environment;
  parts.console = device.get();
  pc::Machine machine(parts);
  session::Session s(machine);
  session::Services services{s};
  comm::init_local_console(s);
  // No board files are read here, so the session's user fields are set by hand before the status
  // area is opened.
  s.state.user_name = "SYSOP";
  s.state.security_level = 110;
  s.state.program_name = "consoledemo";

  draw_picture(s);
  comm::open_status_area(s);

  int keys = 0;
  while (!s.state.session_over) {
    // The loop polls, and gives up its time slice when no key waits so that idling does not take
    // the whole processor.
    if (!comm::local_key_pressed(s)) {
      machine.give_up_time_slice();
      continue;
    }
    int k = comm::read_local_key(s);
    if (k == 0) {
      // As the door's key reader does: the sysop keys take extended keys, the caller gets 255.
      comm::sysop_function_key(s);
      k = 255;
    }
    // Extended keys are counted and shown too, as 255. The loop condition is tested only after the
    // line is written, so a key that ends the session still gets its line, as q does.
    ++keys;
    std::string line = "key ";
    line += support::int_text(keys).view();
    line += ": ";
    line += support::int_text(k).view();
    line += "\r\n";
    comm::local_write(s, line);
    if (k == 'q') break;
  }
  return 0;
}
