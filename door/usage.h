// What `tallyscope --help` and `--version` print: the command line, the host's environment
// variables, the exit codes, and where to read more.
#pragma once

#include <string>
#include <string_view>

namespace door {

std::string_view usage_text();

// "tallyscope 1.7 (build B)".
std::string version_text(std::string_view build);

}  // namespace door
