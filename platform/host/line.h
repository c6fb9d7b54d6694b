// What a serial port is wired to on the host: a tty, a socket, standard input and output, or a
// fake in tests. The UART model reads and writes through it; nothing here ever blocks except
// open_line (connecting, or waiting for the one caller of a listen: line) and flush.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace host {

// Where the port sits on the PC when the line's options say so ("base=760", "irq=3");
// 0 means the COM number's usual address or IRQ.
struct LineWiring {
  std::uint16_t base = 0;
  std::uint8_t irq = 0;
};

class LineDevice {
 public:
  virtual ~LineDevice() = default;

  // The host side: takes in what has arrived and sends what waits, without blocking.
  virtual void pump() = 0;

  // Received bytes already taken in by pump(): at most out.size() of them, without a host call.
  virtual std::size_t read(std::span<std::uint8_t> out) = 0;
  [[nodiscard]] virtual std::size_t available() const = 0;

  // Queues bytes for the caller and gives how many were taken: fewer (or 0) while the host is not
  // taking bytes. After the carrier is lost every byte is taken and dropped.
  virtual std::size_t write(std::span<const std::uint8_t> bytes) = 0;

  // Sends what is queued, waiting at most timeout_ms for the host to take it.
  virtual void flush(int timeout_ms) = 0;

  // Bytes written are still queued here, not yet taken by the host.
  [[nodiscard]] virtual bool output_waiting() const { return false; }

  // The host is not taking bytes as fast as they are written: when it was last offered what is
  // queued it left some, or a write found no room (a modem's buffer full).
  [[nodiscard]] virtual bool output_backed_up() const { return output_waiting(); }

  // How many bytes the UART may keep and hand over in one write: a line that queues its output
  // anyway takes it as well in pieces as byte by byte. 1 hands over each byte as it is sent.
  [[nodiscard]] virtual std::size_t output_batch() const { return 1; }

  // Data carrier detect and clear to send. A lost connection, end of input, a broken pipe and a
  // hang-up signal from the host are a lost carrier.
  virtual bool carrier() = 0;
  virtual bool cts() = 0;
  // Data set ready: something that can answer is on the line (a powered modem, a connection not
  // yet ended), carrier or not.
  virtual bool dsr() = 0;

  // Modem control. Lowering DTR hangs up a modem on a tty; on a socket it ends the connection.
  virtual void set_dtr(bool on) = 0;
  virtual void set_rts(bool on) = 0;

  // A descriptor that becomes readable when the line has something to take in; -1 for none.
  [[nodiscard]] virtual int wait_fd() const = 0;

  // Ends the connection or hangs up the modem; the carrier is gone afterwards.
  virtual void hang_up() = 0;

  // Carrier, CTS, DSR and available() change only inside pump(), read(), write(), flush(),
  // set_dtr(), set_rts() and hang_up() (a hang-up signal shows at the next pump): between those
  // the UART need not ask again. A line that can change at any moment (a test's) says false.
  [[nodiscard]] virtual bool changes_only_when_used() const { return false; }

  // Where the line meets the sysop's console: on standard input or output (which the stream
  // console uses), or on the door's controlling terminal (which the terminal console draws on).
  [[nodiscard]] virtual bool uses_standard_io() const { return false; }
  [[nodiscard]] virtual bool on_controlling_terminal() const { return false; }

  LineWiring wiring;
};

// Opens what a TALLYSCOPE_COMn value names: "stdio", "fd:N" or "fd:IN:OUT", "tcp:HOST:PORT",
// "listen:HOST:PORT" (waits for one caller), "unix:PATH", "inherited" or "inherited:PORT" (the
// connected TCP socket among the descriptors the door was started with) or a tty device path
// ("/dev/tty": the controlling terminal), then options after commas: "telnet", "utf8" or
// "auto" (the terminal's character set, line_charset.h), "base=N", "irq=N". On failure gives
// null and a one-line reason in error. "auto" asks the terminal first, waiting for its answers
// (at most about 600 ms).
//
// A line the door was handed (stdio, fd:, inherited, a tty) is left at a normal end as the board
// needs it to go on with the caller: its modes and status flags as found, not shut down; only
// the door's own descriptor is closed. Lowering DTR or hang_up() is what ends the connection.
std::unique_ptr<LineDevice> open_line(std::string_view value, std::string& error);

// Signals for main to install once: SIGHUP and SIGTERM mean the host dropped the caller, so
// every line reports no carrier from then on; SIGPIPE is ignored (a write to a closed line is a
// lost carrier).
void install_line_signals();

// A hang-up or termination signal has arrived.
[[nodiscard]] bool hangup_signalled();

// When the first of them arrived, in ms of CLOCK_MONOTONIC (RealClock::monotonic_ms's count); -1
// while none has.
[[nodiscard]] std::int64_t hangup_signal_ms();

}  // namespace host
