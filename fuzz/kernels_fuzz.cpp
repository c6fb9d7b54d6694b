// Each kernel the build uses (the SSE2 version where the machine has it) against its plain
// version on the same input: any difference traps. Every text is held in a buffer of exactly
// its own length, so that AddressSanitizer sees a read past its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "support/kernels.h"
#include "testing/exact_text.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A field the kernel finds must be the same view inside the same text.
void fuzz_char_field(int n, std::string_view text, char delimiter) {
  const rig::ExactText exact(text);
  const std::string_view got = support::char_field(n, exact.view(), delimiter);
  const std::string_view want = support::char_field_plain(n, exact.view(), delimiter);
  check(got.data() == want.data() || (got.empty() && want.empty()));
  check(got.size() == want.size());
}

// The pair is fields n and n + gap, each as char_field finds it.
void fuzz_char_field_pair(int n, int gap, std::string_view text, char delimiter) {
  const rig::ExactText exact(text);
  const support::FieldPair got = support::char_field_pair(n, n + gap, exact.view(), delimiter);
  const std::string_view first = support::char_field_plain(n, exact.view(), delimiter);
  const std::string_view second = support::char_field_plain(n + gap, exact.view(), delimiter);
  check(got.first.data() == first.data() || (got.first.empty() && first.empty()));
  check(got.first.size() == first.size());
  check(got.second.data() == second.data() || (got.second.empty() && second.empty()));
  check(got.second.size() == second.size());
}

void fuzz_text_find(std::string_view needle, std::string_view text) {
  const rig::ExactText exact_needle(needle);
  const rig::ExactText exact(text);
  check(support::text_find(exact_needle.view(), exact.view()) ==
        support::text_find_plain(exact_needle.view(), exact.view()));
}

void fuzz_line_ends(std::string_view block) {
  const rig::ExactText from(block.substr(0, 64));
  const std::unique_ptr<char[]> to(new char[64]);
  const std::unique_ptr<char[]> plain_to(new char[64]);
  check(support::copy_64_line_ends(from.view().data(), to.get()) ==
        support::copy_64_line_ends_plain(from.view().data(), plain_to.get()));
  check(std::memcmp(to.get(), from.view().data(), 64) == 0);
  check(std::memcmp(plain_to.get(), from.view().data(), 64) == 0);
  const rig::ExactText from_16(block.substr(0, 16));
  check(support::copy_16_line_ends(from_16.view().data(), to.get()) ==
        support::copy_16_line_ends_plain(from_16.view().data(), plain_to.get()));
  check(std::memcmp(to.get(), from_16.view().data(), 16) == 0);
  check(std::memcmp(plain_to.get(), from_16.view().data(), 16) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // First byte: the field number (a few below 1 and past what a line holds); second: the
  // delimiter; third: where the needle ends and the text begins (its low five bits) and how far
  // the pair's second field lies past the first (the other three). The rest is the text.
  const int n = data[0] % 40 - 2;
  const auto delimiter = static_cast<char>(data[1]);
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t cut = std::min<std::size_t>(data[2] % 32, rest.size());
  const std::string_view needle = rest.substr(0, cut);
  const std::string_view text = rest.substr(cut);

  // The text, and each of its starts up to 80 characters: the block versions change their way
  // at 16, 48 and 64 (and the whole text goes sixteen places at a time past them).
  fuzz_char_field(n, text, delimiter);
  fuzz_text_find(needle, text);
  for (std::size_t length = 0; length <= std::min<std::size_t>(text.size(), 80); ++length) {
    fuzz_char_field(n, text.substr(0, length), delimiter);
    fuzz_char_field_pair(n, 1 + data[2] / 32, text.substr(0, length), delimiter);
    fuzz_text_find(needle, text.substr(0, length));
  }
  for (std::size_t at = 0; at + 64 <= text.size() && at < 64; ++at) {
    fuzz_line_ends(text.substr(at));
  }
  return 0;
}
