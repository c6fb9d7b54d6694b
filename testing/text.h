// Small text helpers for tests that look at what a session showed or wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rig {

// Occurrences of needle in text, not overlapping.
int count_of(std::string_view text, std::string_view needle);

// The lines of a CR LF text without their line ends; a last line without one counts as well.
std::vector<std::string> crlf_lines(std::string_view text);

}  // namespace rig
