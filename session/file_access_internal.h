// What the parts of the file access layer share: reporting a failed DOS call and keeping the
// names messages quote.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/pstr.h"

namespace session {

struct Session;

namespace file_access_detail {

// The name as DOS takes it: up to a NUL, without trailing characters of code 32 or less.
std::string_view dos_name(std::string_view name);

// Takes name as the last file name (at most 64 characters).
void set_last_name(Session& s, std::string_view name);

// Keeps the name a handle 2 to 10 was opened or created with.
void remember_handle(Session& s, int handle, std::string_view name);

// Writes the DOS-error line for error during operation to the diagnostic sink, makes the call's
// 16-bit result -1 and pauses three seconds.
void report(Session& s, std::uint16_t error, std::string_view operation);

// The text an error code shows in the DOS-error line: the three a sysop meets by name, any other
// as its decimal number.
support::PStr<20> error_text(std::uint16_t error);

}  // namespace file_access_detail
}  // namespace session
