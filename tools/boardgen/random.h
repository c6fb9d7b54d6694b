// The one random generator of the board and log generators: splitmix64, small, fast and the same
// sequence on every platform, unlike the standard distributions, so the same seed and options
// always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace boardgen {

struct Random {
  std::uint64_t state;

  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }
  // One entry of a table, each as likely as the others.
  template <class T, std::size_t N>
  const T& pick(const T (&table)[N]) {
    return table[below(static_cast<std::uint32_t>(N))];
  }
};

}  // namespace boardgen
