// The input side of the console: one key reader merging local type-ahead, the local keyboard and
// the caller's bytes, and the line editor on top of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/pstr.h"

namespace session {
struct Session;
}

namespace console {

using Key = std::uint8_t;

inline constexpr Key abort_key = 11;           // Ctrl-K: output was aborted
inline constexpr Key carrier_lost_code = 227;  // the session must end
inline constexpr Key no_key_code = 255;        // a key the sysop facilities took

// A key can be read without waiting, or (remote only) the carrier is gone.
bool key_ready(session::Session& s);

// Waits for one key: local type-ahead first, then the local keyboard and the caller's bytes,
// while watching the time limit, the carrier and the keyboard time-out (see the key values).
Key get_key(session::Session& s);

// A byte from the caller waits in the serial driver; always false in a local session.
bool input_pending(session::Session& s);

// Ctrl-K from the caller, the local keyboard or the line editor: both serial rings are emptied,
// line_count becomes 9000 (the next output shows "^K"), local type-ahead and pending_input are
// emptied. Runs with interrupts disabled: the serial receive handler calls it as it stands; the
// console disables interrupts around its own calls.
void abort_output(session::Session& s);

// The line editor: dest is shown and can be edited; max_len 1..255. On carrier loss or the end
// of the session dest holds the single character 227.
void input_line(session::Session& s, support::Str255& dest, int max_len, bool echo,
                bool accept_when_full);

// dest := empty, then input_line(dest, max_len, echo on, accept_when_full off).
void get_input(session::Session& s, support::Str255& dest, int max_len);

// The same for a destination text of another size; max_len is kept within its capacity.
template <std::size_t N>
void input_line(session::Session& s, support::PStr<N>& dest, int max_len, bool echo,
                bool accept_when_full) {
  support::Str255 line(dest.view());
  input_line(s, line, max_len < static_cast<int>(N) ? max_len : static_cast<int>(N), echo,
             accept_when_full);
  dest = line.view();
}
template <std::size_t N>
void get_input(session::Session& s, support::PStr<N>& dest, int max_len) {
  dest.clear();
  input_line(s, dest, max_len, true, false);
}

}  // namespace console
