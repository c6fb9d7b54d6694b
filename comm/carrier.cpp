// Carrier supervision, the keyboard time-out rule, hang-up and off-hook.
#include "comm/carrier.h"

#include <string_view>

#include "comm/events.h"
#include "comm/local_console.h"
#include "comm/serial.h"
#include "platform/pc/uart.h"
#include "session/session.h"
#include "support/clock.h"
#include "support/heap_text.h"
#include "support/system.h"

namespace comm {

namespace {

constexpr std::int64_t kModemLineMs = 5000;
// A modem that keeps talking cannot hold the door: at most this many lines are read where the
// door waits for the modem to fall silent, or skips the echo of its command.
constexpr int kMaxModemLines = 5;
constexpr int kMaxOffhookAttempts = 5;
constexpr std::uint8_t kLf = 10;

bool session_mode_reports(const session::Session& s) {
  return s.state.session_mode == '-' || s.state.session_mode == 'N';
}

bool is_refresh_second(std::int32_t elapsed) {
  const std::int32_t m = elapsed % 60;
  return m == 2 || m == 30 || m == 55 || m == 58;
}

// Something that can answer is on the line (data set ready). A connection that has ended has
// none, so the door does not wait for replies that cannot come.
bool modem_ready(session::Session& s) {
  if (s.config.comm_port == 0) return false;
  std::uint8_t msr = 0;
  if (s.state.use_bios_serial) {
    msr = s.machine.serial.int14(0x03, 0, static_cast<std::uint16_t>(s.config.comm_port - 1)).al;
  } else if (s.comm.port_base != kPortUnset) {
    msr = s.machine.cpu.in(static_cast<std::uint16_t>(s.comm.port_base + pc::kModemStatus));
  }
  return (msr & pc::uart_bits::kMsrDsr) != 0;
}

}  // namespace

void check_carrier(session::Session& s) {
  CommState& c = s.comm;
  if (c.check_carrier_busy) return;
  c.check_carrier_busy = true;
  if (!s.state.local_mode && !line_unwatched(s) && !carrier_present(s)) {
    if (!s.state.session_over && !s.state.logoff_processed) {
      // A carrier back within a second was a glitch on the line. The host's hang-up signal is
      // none, and such a host ends the door well before a second is out.
      if (!support::hangup_signalled(s)) support::delay_ms(s, 1000);
      if (!carrier_present(s) && session_mode_reports(s)) {
        s.comm.events->session_ending("Carrier Lost ...");
      }
    }
    s.state.session_over = true;
  }
  c.check_carrier_busy = false;
}

void idle_timeout_expired(session::Session& s) {
  s.comm.events->session_ending("Keyboard Time Expired!");
  s.state.session_over = true;
}

std::int32_t idle_limit_seconds(session::Session& s) {
  const auto seconds =
      static_cast<std::uint16_t>(60 * static_cast<int>(s.config.idle_timeout_minutes));
  return static_cast<std::int16_t>(seconds);
}

IdleTimeout start_idle_timeout(session::Session& s) {
  IdleTimeout t;
  t.limit = idle_limit_seconds(s);
  t.start_ms = support::elapsed_ms(s);
  t.last_elapsed = 0;
  return t;
}

bool idle_timeout_turn(session::Session& s, IdleTimeout& t) {
  const std::int64_t now = support::elapsed_ms(s);
  auto elapsed = static_cast<std::int32_t>((now - t.start_ms) / 1000);
  if (elapsed > 9999) {
    elapsed = 0;
    t.start_ms = now;
  }
  if (elapsed == t.last_elapsed) {
    support::give_up_time_slice(s);
    return false;
  }
  if (t.limit > 0 && elapsed >= t.limit) {
    idle_timeout_expired(s);
    return true;
  }
  if (is_refresh_second(elapsed)) {
    show_status_line(s);
    if (elapsed >= 55 && s.comm.sysop_chat_active) t.start_ms = now;
    if (t.limit > 0 && t.limit - elapsed < 90) s.comm.events->idle_warning();
  }
  t.last_elapsed = elapsed;
  return false;
}

void drop_carrier(session::Session& s) {
  local_write(s, "Drop Carrier .");
  resume_output(s);
  comm_drain(s);
  local_write(s, ".");
  // The longer hold lets a modem that runs at another speed than the port send what it holds;
  // with the carrier already gone nobody is left to receive it, and the host that hung up gives
  // the door only seconds to finish. A host that signalled its hang-up has hung up the line
  // itself and ends the door within moments: nothing is held for it.
  const bool host_hung_up = support::hangup_signalled(s);
  std::int32_t hold = 500;
  if (!s.state.local_mode && s.sys.connect_speed() != s.sys.port_speed() && carrier_present(s)) {
    hold = 5000;
  }
  if (!host_hung_up) support::delay_ms(s, hold);
  local_write(s, ".");
  lower_dtr(s);
  if (!host_hung_up) support::delay_ms(s, 500);
  local_write(s, ".  ");
}

support::Str255 read_modem_line(session::Session& s) {
  comm_drain(s);
  const std::int64_t start = support::elapsed_ms(s);
  support::Str255 line;
  support::Str255 response;
  while (response.empty()) {
    if (support::elapsed_ms(s) - start > kModemLineMs || !modem_ready(s)) {
      response = "?";
    } else if (input_pending(s)) {
      const std::uint8_t b = comm_receive(s);
      if (b >= 32 && b <= 126) {
        line += static_cast<char>(b);
      } else if (b == kLf && line.size() >= 2) {
        response = line;
        line.clear();
      }
    } else {
      support::give_up_time_slice(s);
    }
  }
  support::PStr<256> shown(response.view());
  shown += ' ';
  local_write(s, shown.view());
  return response;
}

void take_offhook(session::Session& s) {
  if (s.config.comm_port == 0 || s.state.local_mode) return;
  local_write(s, "Going Off-Hook ... ");
  int attempts = 0;
  raise_dtr(s);
  support::Str255 command(support::heap_view(s.config.offhook_command));
  command.truncate(254);
  command += '\r';
  for (;;) {
    ++attempts;
    if (input_pending(s)) read_modem_line(s);
    if (carrier_present(s)) {
      lower_dtr(s);
      support::delay_ms(s, 1000);
      raise_dtr(s);
      support::delay_ms(s, 200);
    }
    comm_send(s, "\r");
    // Let the modem fall silent before the command.
    for (int n = 0; n < kMaxModemLines; ++n) {
      if (read_modem_line(s).view().starts_with('?')) break;
    }
    comm_send(s, command.view());
    support::Str255 reply = read_modem_line(s);
    for (int n = 0; n < kMaxModemLines && reply.view().starts_with('A'); ++n) {
      reply = read_modem_line(s);
    }
    if (reply == "OK" || reply.view().starts_with('?') || attempts > kMaxOffhookAttempts) break;
  }
  local_write(s, "\r\n");
}

}  // namespace comm
