// Lines for the sysop on the host's standard error, where a shell or the host's log shows them
// even when nobody watches the local screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/context.h"

namespace support {

// Writes "tallyscope: " + text and a line end to DOS's standard error.
void tell_sysop(Context& c, std::string_view text);

// What was being done to a file and why it failed, for the end of such a line:
// " (opening C:\PCB\USERS, which is /srv/bbs/PCB/USERS: is a directory)", or without the host path
// when the drive has none (" (opening C:\PCB\USERS: drive C: is not mapped: ...)").
// reason, when given, stands in for the host's account of why. No path: no account.
std::string file_account(Context& c, std::string_view doing, std::string_view dos_path,
                         std::uint16_t error, std::string_view reason = {});

}  // namespace support
