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

// The name a handle 2 to 10 was opened with; the last file name for any other.
std::string_view handle_name(const Session& s, int handle);

// Whether another attempt follows the failure being reported.
enum class Retry : std::uint8_t { kAnother, kLast };

// Writes the DOS-error line for error during operation to the diagnostic sink and makes the
// call's 16-bit result -1; after the last attempt it also tells the sysop on standard error what
// the file (handle's, or the last named) is on the host. Pauses three seconds before another
// attempt, and after the last one when somebody may be reading the local screen; after the
// host's hang-up signal no longer than the time left for waiting.
void report(Session& s, std::uint16_t error, std::string_view operation, Retry retry,
            int handle = -1);

// Whether a failure that may pass (another node holding the file or a region of it) is tried
// again after attempt: up to the retry count, and after the host's hang-up signal only while
// the time for waiting lasts (support::hangup_wait_left_ms).
bool try_again(Session& s, int attempt);

// The text an error code shows in the DOS-error line: the three a sysop meets by name, any other
// as its decimal number.
support::PStr<20> error_text(std::uint16_t error);

}  // namespace file_access_detail
}  // namespace session
