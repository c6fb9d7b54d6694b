// What a printer port prints into on the host: the file or device TALLYSCOPE_LPTn names.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/host/line.h"

namespace host {

// Opens a host file for appending (created when missing) or a device such as /dev/usb/lp0, as the
// write side of a line. A device that takes nothing at the moment takes 0 bytes, which the
// printer port reports as a time-out. On failure gives null and a one-line reason in error.
std::unique_ptr<LineDevice> open_printer(std::string_view path, std::string& error);

}  // namespace host
