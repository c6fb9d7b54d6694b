#include "support/mbf.h"

#include <cmath>
#include <limits>

#include "support/fixed_text.h"

namespace support {

namespace {

// Truncation toward zero into the signed 32-bit range; a value beyond it (a huge or corrupt
// byte total) gives the nearest end instead of an undefined conversion.
std::int32_t saturated_long(double v) {
  constexpr double kMax = 2147483647.0;
  constexpr double kMin = -2147483648.0;
  if (v >= kMax) return std::numeric_limits<std::int32_t>::max();
  if (v <= kMin) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

PStr<40> whole_text(double v) {
  return PStr<40>(fixed_text(v, 0, 0).view());
}

}  // namespace

double mbf_single_real(MbfSingle b) {
  const int e = b[3];
  if (e == 0) return 0.0;
  const std::uint32_t m = b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2] & 0x7Fu} << 16);
  const double v = std::ldexp(1.0 + m / 8388608.0, e - 129);
  return (b[2] & 0x80) != 0 ? -v : v;
}

std::int32_t mbf_single_long(MbfSingle b) {
  // A value that a long cannot hold reads as no value at all.
  const double v = mbf_single_real(b);
  if (v < -2147483646.0 || v > 2147483647.0) return 0;
  return static_cast<std::int32_t>(v);
}

PStr<40> mbf_single_text(MbfSingle b) {
  return whole_text(mbf_single_real(b));
}

double mbf_double_real(MbfDouble b) {
  const int e = b[7];
  if (e == 0) return 0.0;
  const std::uint64_t m = b[2] | (std::uint64_t{b[3]} << 8) | (std::uint64_t{b[4]} << 16) |
                          (std::uint64_t{b[5]} << 24) | (std::uint64_t{b[6] & 0x7Fu} << 32);
  const double v = std::ldexp(1.0 + static_cast<double>(m) / 549755813888.0, e - 129);
  return (b[6] & 0x80) != 0 ? -v : v;
}

PStr<40> mbf_double_text(MbfDouble b) {
  return whole_text(mbf_double_real(b));
}

std::int32_t mbf_double_long(MbfDouble b) {
  return saturated_long(mbf_double_real(b));
}

void mbf_double_from(double value, std::span<std::uint8_t, 8> out) {
  for (auto& byte : out) byte = 0;
  if (std::isnan(value) || value == 0.0) return;
  const bool negative = value < 0;
  if (std::isinf(value))
    value = negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  int exp = 0;
  const double f = std::frexp(std::fabs(value), &exp);  // |value| = f × 2^exp, f in [0.5, 1)
  constexpr double kScale = 549755813888.0;             // 2^39
  int e = exp + 128;
  std::uint64_t m = static_cast<std::uint64_t>(std::round((2.0 * f - 1.0) * kScale));
  if (m == (std::uint64_t{1} << 39)) {
    m = 0;
    ++e;
  }
  if (e < 1) return;  // below the smallest magnitude: zero
  if (e > 255) {
    e = 255;
    m = (std::uint64_t{1} << 39) - 1;
  }
  for (int i = 0; i < 5; ++i)
    out[2 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m >> (8 * i));
  out[6] = static_cast<std::uint8_t>((out[6] & 0x7F) | (negative ? 0x80 : 0));
  out[7] = static_cast<std::uint8_t>(e);
}

}  // namespace support
