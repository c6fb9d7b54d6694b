// Splitting a text into fields and searching in it. Positions count from 1; 0 means not found.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "support/kernels.h"
#include "support/pstr.h"

namespace support {

// The n-th run of characters that are not in delimiters (n counts from 1). Runs of delimiters
// count as one, nothing is trimmed; n = 0 or a missing field gives an empty text.
Str255 get_field(int n, std::string_view text, std::string_view delimiters);

// get_field without the copy or the cut to 255: a view of field n inside text.
std::string_view field_view(int n, std::string_view text, std::string_view delimiters);

// field_view of fields n and m (n < m) of the same text, found together.
FieldPair field_view_pair(int n, int m, std::string_view text, std::string_view delimiters);

// Fields 1 to out.size() of text with the one delimiter, in one pass: out[i] is field_view(i + 1,
// text, delimiter) for every i. Gives how many of them the text has.
std::size_t split_fields(std::string_view text, char delimiter, std::span<std::string_view> out);

// Position of the first exact occurrence of needle in text; 0 when absent or text is empty; an
// empty needle is found at 1.
int find_text(std::string_view needle, std::string_view text);

// First position of c in text; 0 when absent.
int char_pos(char c, std::string_view text);

// Whether the first 128 characters of text hold '?' or '*'.
bool has_wildcards(std::string_view text);

}  // namespace support
