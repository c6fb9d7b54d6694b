#include "platform/host/terminal.h"

namespace host {

std::unique_ptr<ConsoleDevice> open_terminal_console(std::string& error) {
  error = "the terminal console is not available";
  return nullptr;
}

}  // namespace host
