#include "support/edit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "support/fields.h"

namespace support {
namespace detail {

std::size_t insert_into(char* buf, std::size_t len, std::size_t cap, std::string_view insert,
                        int position, int limit) {
  if (insert.empty()) return len;
  // A private copy: the text to insert may be a view into the buffer being moved.
  const Str255 piece(insert);
  const std::size_t max_len =
      std::min<std::size_t>(cap, static_cast<std::size_t>(std::max(limit, 0)));
  const std::size_t at =
      position < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(position) - 1, len);
  const std::size_t room = max_len > len ? max_len - len : 0;
  const std::size_t n = std::min(piece.size(), room);
  if (n != 0) {
    std::memmove(buf + at + n, buf + at, len - at);
    std::memcpy(buf + at, piece.data(), n);
  }
  return std::min(len + n, max_len);
}

std::size_t delete_from(char* buf, std::size_t len, int position, int count) {
  if (count <= 0) return len;
  // 64-bit: position + count must not overflow for any pair of ints.
  const std::int64_t first = std::max<std::int64_t>(position, 1);
  const std::int64_t last =
      std::min<std::int64_t>(std::int64_t{position} + count - 1, static_cast<std::int64_t>(len));
  if (first > last) return len;
  const auto from = static_cast<std::size_t>(first - 1);
  const auto to = static_cast<std::size_t>(last);  // one past the last removed character
  std::memmove(buf + from, buf + to, len - to);
  return len - (to - from);
}

std::size_t replace_in(char* buf, std::size_t len, std::size_t cap, std::string_view search,
                       std::string_view replacement) {
  const PStr<128> what(search);
  const PStr<128> with(replacement);
  // An empty search text would be "found" at the start every time and only pile up copies.
  if (what.empty()) return len;
  for (int turn = 0; turn < 10; ++turn) {
    const int at = find_text(what, std::string_view(buf, len));
    if (at == 0) break;
    len = delete_from(buf, len, at, static_cast<int>(what.size()));
    len = insert_into(buf, len, cap, with, at, static_cast<int>(cap));
  }
  return len;
}

}  // namespace detail
}  // namespace support
