#include "support/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/fixed_text.h"

namespace support {

namespace {

template <std::size_t N, typename T>
PStr<N> decimal(T value) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return PStr<N>(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

PStr<6> int16_text(std::int16_t value) {
  return decimal<6>(value);
}

PStr<8> int32_text(std::int32_t value) {
  return decimal<8>(value);
}

PStr<5> uint16_text(std::uint16_t value) {
  return decimal<5>(value);
}

PStr<4> hex16_text(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  PStr<4> out;
  for (int shift = 12; shift >= 0; shift -= 4) out.append(kDigits[(value >> shift) & 0xF]);
  return out;
}

PStr<20> real_text(double value, int width, int decimals) {
  // The width is held to the 20 characters there are, so padding never pushes the digits out.
  return PStr<20>(fixed_text(value, std::min(width, 20), decimals));
}

Str255 group_digits(double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, 24);
  std::string s(fixed_text(value, width, decimals).view());
  // 1-based position just before the last three digits of the whole part.
  std::ptrdiff_t p = static_cast<std::ptrdiff_t>(s.size()) - (decimals == 0 ? 2 : decimals + 3);
  std::size_t commas = 0;
  // A sign ends the digits as a blank does, so a negative value never gets "-,".
  while (p > 1 && s[static_cast<std::size_t>(p - 2)] != ' ' &&
         s[static_cast<std::size_t>(p - 2)] != '-') {
    s.insert(static_cast<std::size_t>(p - 1), 1, ',');
    ++commas;
    p -= 3;
  }
  std::size_t blanks = 0;
  while (blanks < commas && blanks < s.size() && s[blanks] == ' ') ++blanks;
  return Str255(std::string_view(s).substr(blanks));
}

PStr<128> group_thousands(std::string_view digits) {
  digits = digits.substr(0, std::min<std::size_t>(digits.size(), 128));
  const bool kilo = !digits.empty() && digits.back() == 'k';
  if (kilo) digits.remove_suffix(1);
  // Built from the right: a comma goes between two digits that have a multiple of three digits
  // to their right.
  std::string reversed;
  int placed = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const char c = digits[i];
    if (is_digit(c)) {
      if (placed != 0 && placed % 3 == 0) reversed.push_back(',');
      ++placed;
    }
    reversed.push_back(c);
  }
  std::string out(reversed.rbegin(), reversed.rend());
  if (kilo) out.push_back('k');
  return PStr<128>(out);
}

}  // namespace support
