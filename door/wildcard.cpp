/*
 * Compares pattern and name in one forward pass, with a position in each, and never goes back to
 * try a shorter star.
 */
#include "door/wildcard.h"

#include <cstddef>

#include "support/case.h"

namespace door {

bool wildcard_match(std::string_view pattern, std::string_view name) {
  pattern = pattern.substr(0, 128);
  name = name.substr(0, 128);
  if (pattern == "*.*") return true;
  const std::size_t n = name.size();
  std::size_t i = 0;  // position in pattern, from 0
  std::size_t j = 0;  // position in name, from 0
  for (;;) {
    // The length is tested first, so name[j] is read only inside the name.
    if (i >= pattern.size()) return j + 1 >= n || name[j] == ' ';
    if (j >= n) return false;
    if (support::upper_char(name[j]) == pattern[i] || pattern[i] == '?') {
      ++i;
      ++j;
    } else if (pattern[i] == '*') {
      while (j + 1 < n && name[j] != '.' && name[j] != ' ') ++j;
      // In F*O.ZIP against FOO.ZIP the star takes both O's, so the pattern's next O meets '.' and
      // the match fails.
      ++i;
    } else {
      return false;
    }
  }
}

}  // namespace door
