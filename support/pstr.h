// A CP437 byte string of at most N bytes, held inline.
//
// Every text of the system has a stated maximum length; assigning or appending more cuts the value
// to its first N bytes, so the "cut to N" rules hold by construction and nothing is allocated.
// Only the first size() bytes are ever set or read: texts are made for every log line a scan
// reads, so making one costs its length, not its capacity.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace support {

// memmove, kept out of line: a compiler that sees a text's bound inlines its copies as string
// instructions whose start-up costs more than copying the few characters most texts hold.
void move_text_bytes(char* to, const char* from, std::size_t n);

template <std::size_t N>
class PStr {
  static_assert(N >= 1 && N <= 65535, "a text holds at most 65535 bytes");

 public:
  static constexpr std::size_t kMax = N;

  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the bytes past size() are never read.
  PStr() {}
  PStr(const PStr& other) { assign(other.view()); }
  PStr& operator=(const PStr& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  PStr(std::string_view s) { assign(s); }  // NOLINT(google-explicit-constructor): texts convert.
  PStr(const char* s) { assign(std::string_view(s)); }  // NOLINT(google-explicit-constructor)
  template <std::size_t M>
  PStr(const PStr<M>& other) {  // NOLINT(google-explicit-constructor)
    assign(other.view());
  }

  PStr& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  PStr& operator=(const char* s) {
    assign(std::string_view(s));
    return *this;
  }
  template <std::size_t M>
  PStr& operator=(const PStr<M>& other) {
    assign(other.view());
    return *this;
  }

  void assign(std::string_view s) {
    // Moved: the source may be a view into this very text.
    len_ = static_cast<std::uint16_t>(std::min(s.size(), N));
    if (len_ != 0) move_text_bytes(data_.data(), s.data(), len_);
  }

  PStr& append(std::string_view s) {
    std::size_t room = N - len_;
    std::size_t n = std::min(room, s.size());
    if (n != 0) move_text_bytes(data_.data() + len_, s.data(), n);
    len_ = static_cast<std::uint16_t>(len_ + n);
    return *this;
  }
  PStr& append(char c) {
    if (len_ < N) data_[len_++] = c;
    return *this;
  }
  PStr& operator+=(std::string_view s) { return append(s); }
  PStr& operator+=(char c) { return append(c); }
  template <std::size_t M>
  PStr& operator+=(const PStr<M>& s) {
    return append(s.view());
  }

  // Cuts the text to at most n bytes.
  void truncate(std::size_t n) {
    if (n < len_) len_ = static_cast<std::uint16_t>(n);
  }
  void clear() { len_ = 0; }

  // Sets the length directly after writing into data(); cut to N.
  void set_size(std::size_t n) { len_ = static_cast<std::uint16_t>(std::min(n, N)); }

  [[nodiscard]] std::size_t size() const { return len_; }
  [[nodiscard]] std::size_t length() const { return len_; }
  [[nodiscard]] bool empty() const { return len_ == 0; }
  [[nodiscard]] static constexpr std::size_t capacity() { return N; }

  [[nodiscard]] char* data() { return data_.data(); }
  [[nodiscard]] const char* data() const { return data_.data(); }
  [[nodiscard]] std::string_view view() const { return {data_.data(), len_}; }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] std::string str() const { return std::string(view()); }

  // Zero-based access, as in C++; the system counts text positions from 1 (see support/fields.h).
  char& operator[](std::size_t i) { return data_[i]; }
  char operator[](std::size_t i) const { return data_[i]; }

  [[nodiscard]] unsigned char byte(std::size_t i) const {
    return static_cast<unsigned char>(data_[i]);
  }

  friend bool operator==(const PStr& a, std::string_view b) { return a.view() == b; }
  template <std::size_t M>
  friend bool operator==(const PStr& a, const PStr<M>& b) {
    return a.view() == b.view();
  }

 private:
  std::array<char, N> data_;
  std::uint16_t len_ = 0;
};

using Str255 = PStr<255>;

}  // namespace support
