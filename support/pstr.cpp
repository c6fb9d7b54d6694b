/*
 * Holds the out-of-line byte copy, which tolerates overlapping source and destination.
 */
#include "support/pstr.h"

#include <cstring>

namespace support {

[[gnu::noinline]] void move_text_bytes(char* to, const char* from, std::size_t n) {
  std::memmove(to, from, n);
}

}  // namespace support
