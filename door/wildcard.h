// File name patterns as the door's file profile understands them.
#pragma once

#include <string_view>

namespace door {

// Whether name matches pattern (both cut to 128 characters). "*.*" matches everything; '?'
// takes any one character, '.' included; '*' takes name characters up to the next '.' or blank
// but never the last character of name; when the pattern is used up, one character of name may
// remain (or a blank may follow). Name characters are upper-cased (accented letters too) before
// they are compared; pattern characters are compared as they are.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace door
