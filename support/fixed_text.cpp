#include "support/fixed_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace support {

namespace {

// 2^53: below it a double holds every whole number exactly.
constexpr double kExactWhole = 9007199254740992.0;

std::string digits_of(std::uint64_t n) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + n % 10));
    n /= 10;
  } while (n != 0);
  return s;
}

// The unsigned text of |value| with decimals digits after the point.
std::string magnitude_text(double magnitude, int decimals) {
  const double scaled = magnitude * std::pow(10.0, decimals);
  if (scaled < kExactWhole) {
    // Exact digits, with ties rounded away from zero (printf would round them to even).
    std::string s = digits_of(static_cast<std::uint64_t>(std::round(scaled)));
    if (decimals == 0) return s;
    const auto d = static_cast<std::size_t>(decimals);
    if (s.size() <= d) s.insert(0, d + 1 - s.size(), '0');
    s.insert(s.size() - d, 1, '.');
    return s;
  }
  // Too large for a tie to matter: every digit the double holds, as printf gives them.
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, magnitude);
  return std::string(buf,
                     static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

}  // namespace

Str255 fixed_text(double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, 24);
  if (!std::isfinite(value)) value = 0.0;
  std::string s = magnitude_text(std::fabs(value), decimals);
  // No "-0": a negative value that rounds to nothing shows as zero.
  if (value < 0 && s.find_first_not_of("0.") != std::string::npos) s.insert(0, 1, '-');
  const auto w = static_cast<std::size_t>(std::clamp(width, 0, 255));
  if (s.size() < w) s.insert(0, w - s.size(), ' ');
  return Str255(s);
}

}  // namespace support
