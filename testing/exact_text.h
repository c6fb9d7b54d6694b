// A copy of a text with exactly its own characters behind it, so that AddressSanitizer catches a
// read past its end (a view into a larger string would not).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace rig {

class ExactText {
 public:
  explicit ExactText(std::string_view text) : bytes_(new char[text.size()]), size_(text.size()) {
    std::copy(text.begin(), text.end(), bytes_.get());
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

}  // namespace rig
