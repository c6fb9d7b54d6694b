// State records of communications: the serial driver and carrier supervision, and the local
// console with its ANSI interpreter.
#pragma once

namespace comm {

struct CommState {};
struct LocalConsoleState {};

}  // namespace comm
