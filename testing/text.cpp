/*
 * Counts and splits text held in memory by repeated searches, each going on from where the last
 * match ended.
 */
#include "testing/text.h"

namespace rig {

int count_of(std::string_view text, std::string_view needle) {
  int n = 0;
  // needle must not be empty, as the search moves on by its length. "aaa" holds "aa" once.
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

std::vector<std::string> crlf_lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(at, end - at));
    // May step past the end, which ends the loop: "a\r\n" gives one line, with no empty one after
    // it.
    at = end + 2;
  }
  return out;
}

}  // namespace rig
