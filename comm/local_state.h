// The local console's state: the local output stream, its ANSI interpreter, the window.
#pragma once

namespace comm {

struct LocalConsoleState {};

}  // namespace comm
