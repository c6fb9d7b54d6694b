// The sysop's screen and keyboard as the host provides them: a terminal drawn with curses, the
// local output stream on standard output, or nothing at all. The PC model's text screen and BIOS
// keyboard stand on one of these.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// One picture of the PC text screen, as the device is asked to show it.
struct ScreenFrame {
  int rows = 25;
  int columns = 80;
  // Row by row; low byte the CP437 character, high byte the PC attribute.
  std::span<const std::uint16_t> cells;
  // Hardware cursor, counted from 0; a position outside the screen hides it.
  int cursor_column = 0;
  int cursor_row = 0;
  // Running count of bells written to the screen; a device rings once for each new one.
  std::uint32_t bells = 0;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // The descriptor to poll for local keys, or -1 when there is none to wait on.
  virtual int wait_fd() const = 0;

  // Takes the next local key as a BIOS key word (scan code << 8 | character; an extended key has
  // character 0). Never waits: false when no key is there now.
  virtual bool read_key(std::uint16_t& key_word) = 0;

  // Drops keys the sysop has typed but the program has not taken yet (a flush of type-ahead);
  // true when the keys are typed ones. A scripted keyboard keeps them and answers false: they
  // were not typed ahead of anything.
  virtual bool discard_typed_keys() { return false; }

  // The keyboard has reached its end for good (standard input of a stream console at end of
  // file, or a fake told so). A console without a keyboard never ends.
  virtual bool input_ended() const = 0;

  // The bytes of the local output stream, exactly as the program wrote them (ANSI sequences
  // included), before they are interpreted. Only the stream console does anything with them.
  virtual void write_output(std::string_view bytes) = 0;

  // Brings the visible screen up to this frame. Devices redraw only what changed and may hold
  // back a frame that follows the previous one too closely; a later call shows it.
  virtual void show(const ScreenFrame& frame) = 0;
};

enum class ConsoleKind { terminal, stream, none };

// "terminal", "stream" or "none" (as TALLYSCOPE_CONSOLE names them); nothing for anything else.
std::optional<ConsoleKind> parse_console_kind(std::string_view text);

// terminal when standard input and output are both terminals and the caller's line is on
// neither them nor the controlling terminal; otherwise none.
ConsoleKind default_console_kind(bool line_shares_console);

// Opens the console of that kind. On failure (no terminal, no terminal description) gives null
// and says why in error.
std::unique_ptr<ConsoleDevice> open_console(ConsoleKind kind, std::string& error);

}  // namespace host
