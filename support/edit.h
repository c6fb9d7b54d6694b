// Editing a text in place: inserting, deleting and replacing. Positions count from 1.
#pragma once

#include <cstddef>
#include <string_view>

#include "support/pstr.h"

namespace support {

namespace detail {
// The cores of the editors below, on a buffer of cap bytes holding len bytes; each returns the
// new length. The argument texts may be views into the buffer itself.
std::size_t insert_into(char* buf, std::size_t len, std::size_t cap, std::string_view insert,
                        int position, int limit);
std::size_t delete_from(char* buf, std::size_t len, int position, int count);
std::size_t replace_in(char* buf, std::size_t len, std::size_t cap, std::string_view search,
                       std::string_view replacement);
}  // namespace detail

// Inserts text before position in dest; a position below 1 counts as 1, one past the end appends.
// The result is cut to limit characters (and to dest's capacity), the inserted text being cut
// first when there is no room for all of it. An empty text changes nothing.
template <std::size_t N>
void insert_text(std::string_view text, PStr<N>& dest, int position, int limit) {
  dest.set_size(detail::insert_into(dest.data(), dest.size(), N, text, position, limit));
}

// Removes count characters from position. A position below 1 removes only the part of the range
// from 1 on; a position past the end or a count reaching no character changes nothing.
template <std::size_t N>
void delete_text(PStr<N>& text, int position, int count) {
  text.set_size(detail::delete_from(text.data(), text.size(), position, count));
}

// Up to 10 times: finds search (its first 128 characters) from the start of text and replaces
// that occurrence with replacement (its first 128 characters); stops when it is not found.
template <std::size_t N>
void replace_all(PStr<N>& text, std::string_view search, std::string_view replacement) {
  text.set_size(detail::replace_in(text.data(), text.size(), N, search, replacement));
}

}  // namespace support
