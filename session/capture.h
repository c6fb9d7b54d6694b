// The debug capture file and the diagnostic sink as the output paths see them.
#pragma once

#include <string_view>

namespace session {

struct Session;

// Copies an output text to the capture file while it is open. A write that fails ends the
// program (fatal_error); inside the fatal path the file is closed instead and the text dropped.
void capture_write(Session& s, std::string_view text);

// Writes a diagnostic text (a DOS-error line, the heap message) to the diagnostic sink: the
// capture file while it is open, otherwise the local screen.
void write_diagnostic(Session& s, std::string_view text);

}  // namespace session
