// The terminal console: the PC text screen drawn on the controlling terminal with curses (CP437
// shown as Unicode in a UTF-8 locale, else with the terminal's line drawing and ASCII; attributes
// as colours), sysop keys decoded into BIOS key words.
#pragma once

#include <memory>
#include <string>

#include "platform/host/console_device.h"

namespace host {

// Takes over the controlling terminal (/dev/tty) until the console is destroyed. Null, with the
// reason in error, when there is no terminal or no description of it.
std::unique_ptr<ConsoleDevice> open_terminal_console(std::string& error);

}  // namespace host
