// State records of the console: output and line state, colour, macro parameters, paging, display.
#pragma once

namespace console {

struct ConsoleState {};

}  // namespace console
