/*
 * Chooses the sysop's console and creates it. A name goes through parse_console_kind(), or
 * default_console_kind() decides from the descriptors, and open_console() turns the kind into a
 * device that the caller owns.
 */
#include "platform/host/console_device.h"

#include <unistd.h>

#include "platform/host/console_device_stream.h"
#include "platform/host/terminal.h"

namespace host {

namespace {

// The screen is kept in memory only; no keyboard.
class NoConsole : public ConsoleDevice {
 public:
  int wait_fd() const override { return -1; }
  bool read_key(std::uint16_t&) override { return false; }
  bool input_ended() const override { return false; }
  void write_output(std::string_view) override {}
  void show(const ScreenFrame&) override {}
};

}  // namespace

std::optional<ConsoleKind> parse_console_kind(std::string_view text) {
  if (text == "terminal") return ConsoleKind::terminal;
  if (text == "stream") return ConsoleKind::stream;
  if (text == "none") return ConsoleKind::none;
  return std::nullopt;
}

ConsoleKind default_console_kind(bool line_shares_console) {
  // Both ends must be terminals; with either one redirected, the console is none.
  if (!line_shares_console && ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1) {
    return ConsoleKind::terminal;
  }
  return ConsoleKind::none;
}

std::unique_ptr<ConsoleDevice> open_console(ConsoleKind kind, std::string& error) {
  switch (kind) {
    case ConsoleKind::terminal:
      return open_terminal_console(error);
    // Only this kind is given error to fill in; the other two never touch it.
    case ConsoleKind::stream:
      return std::make_unique<StreamConsole>(STDIN_FILENO, STDOUT_FILENO);
    case ConsoleKind::none:
      break;
  }
  return std::make_unique<NoConsole>();
}

}  // namespace host
