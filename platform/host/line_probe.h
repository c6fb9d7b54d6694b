// What the line a TALLYSCOPE_COMn value names would be, found without taking it: for the board
// check, which runs outside the host. Nothing is connected to, accepted or kept open, so that a
// host waiting for its door never loses its one connection to the check.
#pragma once

#include <string>
#include <string_view>

namespace host {

struct LineProbe {
  enum class Verdict {
    usable,    // there and of the right kind
    not_here,  // the host provides it only when it starts the door (an inherited socket ...)
    wrong,     // will not work as written
  };
  Verdict verdict = Verdict::usable;
  std::string text;  // what kind of line it is and what was found ("the connected TCP ...")
};

LineProbe probe_line(std::string_view value);

}  // namespace host
