// DOS paths and file names. Each operation works on the first 50 characters of its texts.
#pragma once

#include <string_view>

#include "support/pstr.h"

namespace support {

using PathText = PStr<50>;

// The name and extension of a drive or rooted path: '/' becomes '\' in a copy; when that copy is
// at most 2 characters long, has ':' second or starts with '\', and its first character is 'A'
// or above, the copy without its directory part; otherwise text as given.
PathText file_name_part(std::string_view path);

// The directory part (up to and including the last '\' or ':'), without a trailing '\'.
PathText dir_part(std::string_view path);

// The file name without directory and extension.
PathText base_name(std::string_view path);

// The text before its last '.'; unchanged when it has no '.'.
PathText strip_extension(std::string_view path);

// directory + '\' (unless it already ends with one; also when it is empty) + name, cut to 50
// characters and upper-cased with upper_ascii.
PathText join_path(std::string_view directory, std::string_view name);

// a + b + c, cut to 50 characters and upper-cased with upper_ascii.
PathText join3_upper(std::string_view a, std::string_view b, std::string_view c);

// Whether the text has a '.' with no '\' after its last '.'.
bool has_extension(std::string_view path);

// name + "." + extension when name has no extension; otherwise name unchanged.
PathText default_extension_of(std::string_view name, std::string_view extension);

}  // namespace support
