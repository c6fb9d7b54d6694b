// The printer echo of the caller log: each character through the BIOS printer service.

#include "session/failure.h"
#include "session/session.h"

namespace session {

void print_line(Session& s, std::string_view text) {
  if (s.config.printer_port <= 0) return;
  support::PStr<128> t(text);
  int port = s.config.printer_port - 1;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if ((s.machine.printer.print_char(port, t.byte(i)) & pc::Printer::kTimeOut) != 0) {
      // A printer that does not answer stays off for the rest of the session.
      s.sys.set_printer_on(false);
      s.console.printer_echo = false;
      return;
    }
  }
}

}  // namespace session
