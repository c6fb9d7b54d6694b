// Feeds arbitrary bytes to the field splitter, the number readers, the MBF conversions and the
// date reader, and checks what must hold for any input.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/calendar.h"
#include "support/edit.h"
#include "support/fields.h"
#include "support/mbf.h"
#include "support/number_text.h"
#include "support/numbers.h"

namespace {

void check(bool ok) {
  // The trap ends the process at the failed check whatever the build's assert setting, so the
  // fuzzer reports the input that caused it.
  if (!ok) __builtin_trap();
}

// The caller keeps n within 0 to 15 and delimiters to at most four bytes, which may also be none.
void fuzz_fields(std::string_view text, std::uint8_t n, std::string_view delimiters) {
  const auto field = support::get_field(n, text, delimiters);
  check(field.size() <= 255);
  for (const char c : field.view()) check(delimiters.find(c) == std::string_view::npos);
  if (n == 0) check(field.empty());
  const int at = support::find_text(field, text);
  // The sign is tested before the cast, because a negative result turned into size_t would become
  // a huge number.
  check(at >= 0 && static_cast<std::size_t>(at) <= text.size() + 1);
}

void fuzz_numbers(std::string_view text) {
  const std::int32_t v = support::digits_value(text);
  check(v >= 0);
  // The 16-bit reader must agree with the low half of the 32-bit one: a value of 70000 has to come
  // back as 4464.
  check(support::digits_word(text) == static_cast<std::uint16_t>(v & 0xFFFF));
  (void)support::digits_int(text);
  const auto grouped = support::group_thousands(text);
  check(grouped.size() <= 128);
}

void fuzz_mbf(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, 8> d{};
  // Input shorter than eight bytes leaves the remaining bytes zero, so every size gives a complete
  // number.
  std::memcpy(d.data(), data, size < 8 ? size : 8);
  const double real = support::mbf_double_real(d);
  check(std::isfinite(real));
  const std::int32_t whole = support::mbf_double_long(d);
  // Past either end of the 32-bit range the whole number must stick at the limit and not wrap
  // round.
  if (real >= 2147483647.0) check(whole == INT32_MAX);
  if (real <= -2147483648.0) check(whole == INT32_MIN);
  check(support::mbf_double_text(d).size() <= 40);
  std::array<std::uint8_t, 8> again{};
  support::mbf_double_from(real, again);
  // The round trip is compared as numbers, not as bytes, so different byte patterns that read as
  // the same value pass.
  check(support::mbf_double_real(again) == real);

  const std::array<std::uint8_t, 4> s{d[0], d[1], d[2], d[3]};
  check(std::isfinite(support::mbf_single_real(s)));
  (void)support::mbf_single_long(s);
  check(support::mbf_single_text(s).size() <= 40);

  const int width = static_cast<std::int8_t>(d[0]);
  // The remainder keeps its sign, so decimals runs from -29 to 29. A byte of 200 is -56 as int8_t
  // and gives -26.
  const int decimals = static_cast<std::int8_t>(d[1]) % 30;
  check(support::real_text(real, width, decimals).size() <= 20);
  check(support::group_digits(std::fabs(real), width, decimals).size() <= 255);
}

void fuzz_dates(std::string_view picture, std::string_view text, std::uint8_t selector) {
  // The largest selector gives 1600 + 255 * 9 = 3895, which fits int16_t and stays below the year
  // 3999 used as the upper bound.
  const support::Today today{static_cast<std::int16_t>(1600 + selector * 9), 1};
  const std::int32_t day = support::date_value(picture, text, today);
  check(day == support::kNoDate || (day >= 0 && day <= support::day_number(31, 12, 3999)));
  (void)support::picture_field(picture, text, static_cast<char>(selector), -1, 0);
}

void fuzz_edits(std::string_view a, std::string_view b, std::uint8_t p, std::uint8_t q) {
  support::Str255 t(a);
  // Subtracting 128 gives positions from -128 to 127, so places before the start of the text are
  // tried too.
  support::insert_text(b, t, p - 128, q);
  check(t.size() <= 255);
  support::delete_text(t, q - 128, p);
  // Up to four characters are replaced by up to eight, so the text can grow here and the limit of
  // 255 is checked again.
  support::replace_all(t, b.substr(0, 4), a.substr(0, 8));
  check(t.size() <= 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t n = data[0] % 16;
  const std::uint8_t split = data[1];
  const std::uint8_t selector = data[2];
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  // The modulus is one more than the length, so either half may be empty: five bytes allow cuts
  // from 0 to 5.
  const std::size_t cut = rest.empty() ? 0 : split % (rest.size() + 1);
  const std::string_view first = rest.substr(0, cut);
  const std::string_view second = rest.substr(cut);

  fuzz_fields(second, n, first.substr(0, 4));
  fuzz_numbers(rest);
  fuzz_mbf(data + 3, size - 3);
  fuzz_dates(first, second, selector);
  fuzz_edits(first, second, split, selector);
  return 0;
}
