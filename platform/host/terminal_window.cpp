/*
 * Compares the window with the PC screen and, when either dimension is too small, lays out a
 * centred notice in its place. The text is first broken into lines that fit the width, then cut to
 * the height, and only then given positions, since centring needs the final line count. Nothing is
 * drawn or remembered here; the result depends only on the four sizes.
 */
#include "platform/host/terminal_window.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace host {

namespace {

// Greedy word wrap; a word longer than the width is cut.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? text.size() : space;
    // The tail of a cut word is dropped, not carried over: at width 5 "Tallyscope" becomes
    // "Tally", and the scan resumes after the next space.
    const std::string_view word = text.substr(at, std::min(end - at, width));
    at = end == text.size() ? end : end + 1;
    if (word.empty()) continue;
    // The 1 is the joining space. At width 30, "Tallyscope needs a window of" has 28 characters,
    // and adding "at" would make 31, so a new line starts.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string size_text(int columns, int lines) {
  return std::to_string(columns) + "x" + std::to_string(lines);
}

}  // namespace

WindowView window_view(int lines, int columns, int rows, int screen_columns) {
  WindowView view;
  if (lines >= rows && columns >= screen_columns) return view;
  view.shows_screen = false;
  // An empty window gets no notice; returning here also keeps a negative width from becoming a
  // huge size_t.
  if (lines <= 0 || columns <= 0) return view;
  const std::string phrases[] = {
      "Tallyscope needs a window of at least " + size_text(screen_columns, rows) + ";",
      "this one is " + size_text(columns, lines) + ".",
      "Make it larger.",
  };
  const auto width = static_cast<std::size_t>(columns);
  std::string whole = phrases[0] + " " + phrases[1] + " " + phrases[2];
  // A window too narrow for all of it on one line gets a line for each phrase.
  std::vector<std::string> wrapped;
  if (whole.size() <= width) {
    wrapped.push_back(std::move(whole));
  } else {
    for (const std::string& phrase : phrases) {
      for (std::string& line : wrap(phrase, width)) wrapped.push_back(std::move(line));
    }
  }
  if (wrapped.size() > static_cast<std::size_t>(lines)) {
    // Keeps the first lines and drops the rest, which also stops top from going negative below.
    wrapped.resize(static_cast<std::size_t>(lines));
  }
  // Halves round down, so an odd spare row goes below the text: one line in 24 rows lands on row
  // 11.
  const int top = (lines - static_cast<int>(wrapped.size())) / 2;
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    const int length = static_cast<int>(wrapped[i].size());
    view.notice.push_back({top + static_cast<int>(i), (columns - length) / 2, wrapped[i]});
  }
  return view;
}

}  // namespace host
