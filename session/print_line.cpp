// The printer echo of the caller log: each character through the BIOS printer service.

#include "session/failure.h"
#include "session/session.h"

namespace session {

namespace {

constexpr std::uint8_t kTimeOutBit = 0x01;

// INT 17h function 0 on port (0 = LPT1): the status after printing c.
std::uint8_t print_char(Session& s, int port, std::uint8_t c) {
  (void)s;
  (void)port;
  (void)c;
  return kTimeOutBit;  // no printer model yet: every port times out, as an unwired one does
}

}  // namespace

void print_line(Session& s, std::string_view text) {
  if (s.config.printer_port <= 0) return;
  support::PStr<128> t(text);
  int port = s.config.printer_port - 1;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if ((print_char(s, port, t.byte(i)) & kTimeOutBit) != 0) {
      // A printer that does not answer stays off for the rest of the session.
      s.sys.set_printer_on(false);
      s.console.printer_echo = false;
      return;
    }
  }
}

}  // namespace session
