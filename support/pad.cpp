/*
 * Builds fixed-width texts in inline PStr values. Each requested width first passes through
 * clamp_width, so the loops and fills work with a length the result can hold.
 */
#include "support/pad.h"

#include <algorithm>
#include <cstring>

namespace support {

namespace {

constexpr std::size_t clamp_width(int width, std::size_t most) {
  // The sign is tested before the cast: a negative int would turn into a huge size_t and give most
  // instead of 0.
  return width <= 0 ? 0 : std::min(static_cast<std::size_t>(width), most);
}

}  // namespace

PStr<80> pad_right(std::string_view text, int width) {
  const std::size_t w = clamp_width(width, 80);
  PStr<80> out(text.substr(0, std::min<std::size_t>(text.size(), w)));
  while (out.size() < w) out.append(' ');
  return out;
}

PStr<80> pad_left(std::string_view text, int width) {
  const std::size_t w = clamp_width(width, 80);
  text = text.substr(0, std::min<std::size_t>(text.size(), 80));
  PStr<80> out;
  for (std::size_t n = text.size(); n < w; ++n) out.append(' ');
  out.append(text);
  return out;
}

Str255 center_fill(std::string_view text, char fill, int width) {
  const std::size_t w = clamp_width(width, 255);
  if (text.size() >= w) return Str255(text);
  Str255 out = repeat_char(fill, static_cast<int>(w));
  // The division rounds down: 65 characters in width 78 start at offset 6, leaving 7 fill
  // characters after them.
  std::memcpy(out.data() + (w - text.size()) / 2, text.data(), text.size());
  return out;
}

Str255 center_text(std::string_view text, int width) {
  return center_fill(text, ' ', width);
}

Str255 repeat_char(char c, int n) {
  Str255 out;
  // The size comes first because memset takes its count from it.
  out.set_size(clamp_width(n, 255));
  std::memset(out.data(), c, out.size());
  return out;
}

}  // namespace support
