// The sysop's keys from arbitrary input. A curses key code is a known extended key or one of the
// two ordinary keys it stands for, and no two codes give the same key; a typed character is itself
// below 127, or the CP437 byte that shows as it; only ASCII letters have Alt keys, the same for
// either case. The stream console's bytes, in two writes, are the keys a plain reading gives (LF
// is Enter, the LF of a CR LF is dropped), nothing while more may come, and the end once the
// writer has gone.
//
// Input: a curses key code, two characters (4 bytes each, little-endian), a byte saying where
// the stream's first write ends, then the stream's bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/console_device_stream.h"
#include "platform/host/key_words.h"
#include "platform/host/terminal_cp437.h"
#include "platform/host/terminal_keys.h"

namespace {

std::uint32_t u32_at(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The extended keys a curses code may become (scan code << 8), and the ordinary ones.
bool known_curses_word(std::uint16_t w) {
  namespace scan = host::scan;
  if (w == 0x0E08 || w == 0x1C0D) return true;  // Backspace, Enter
  if ((w & 0xFF) != 0) return false;
  const auto s = static_cast<std::uint8_t>(w >> 8);
  const auto in = [s](std::uint8_t first, int count) { return s >= first && s < first + count; };
  return in(scan::f1, 10) || in(scan::shift_f1, 10) || in(scan::ctrl_f1, 10) ||
         in(scan::alt_f1, 10) || s == scan::f11 || s == scan::f12 || s == scan::up ||
         s == scan::down || s == scan::left || s == scan::right || s == scan::home ||
         s == scan::end || s == scan::page_up || s == scan::page_down || s == scan::insert ||
         s == scan::del || s == 0x0F;
}

void check_typed(char32_t ch) {
  const std::optional<std::uint16_t> w = host::typed_char_word(ch);
  if (ch == 127) {
    if (w != 0x0E08) std::abort();
  } else if (ch == '\n') {
    if (w != 0x1C0D) std::abort();
  } else if (ch == 0) {
    if (w.has_value()) std::abort();  // would read as an extended key
  } else if (ch < 127) {
    if (w != static_cast<std::uint16_t>(ch)) std::abort();
  } else if (w.has_value() && (*w < 127 || *w > 255 ||
                               host::cp437_to_unicode(static_cast<std::uint8_t>(*w)) != ch)) {
    std::abort();
  }
}

void check_alt(char32_t ch) {
  const std::optional<std::uint16_t> w = host::alt_key_word(ch);
  const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  if (w.has_value() != letter) std::abort();
  if (!letter) return;
  if ((*w & 0xFF) != 0 || (*w >> 8) == 0) std::abort();
  const char32_t other = ch ^ 0x20;  // the other case
  if (host::alt_key_word(other) != w) std::abort();
}

// The keys a plain reading of the stream gives.
std::vector<std::uint16_t> keys_of(std::string_view bytes) {
  std::vector<std::uint16_t> out;
  bool after_cr = false;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == '\n') {
      if (!after_cr) out.push_back('\r');
      after_cr = false;
      continue;
    }
    after_cr = b == '\r';
    out.push_back(b);
  }
  return out;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void take_keys(host::StreamConsole& console, std::vector<std::uint16_t>& got) {
  std::uint16_t w = 0;
  while (console.read_key(w)) got.push_back(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  const auto code = static_cast<int>(u32_at(data));
  const auto ch1 = static_cast<char32_t>(u32_at(data + 4));
  const auto ch2 = static_cast<char32_t>(u32_at(data + 8));

  const std::optional<std::uint16_t> word = host::curses_key_word(code);
  if (word.has_value() && !known_curses_word(*word)) std::abort();
  // Two codes, one key: only when they are the same code.
  const auto other_code = static_cast<int>(ch1);
  const std::optional<std::uint16_t> other = host::curses_key_word(other_code);
  if (word.has_value() && other == word && other_code != code) std::abort();
  for (const char32_t ch : {ch1, ch2, static_cast<char32_t>(data[12])}) {
    check_typed(ch);
    check_alt(ch);
  }

  // The stream console on a pipe: the first write is read to its end while the writer stays.
  const std::string_view stream(reinterpret_cast<const char*>(data + 13),
                                std::min<std::size_t>(size - 13, 60000));
  const std::size_t first = stream.size() * data[12] / 255;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
  std::vector<std::uint16_t> got;
  {
    host::StreamConsole console(fds[0], -1);
    write_all(fds[1], stream.substr(0, first));
    take_keys(console, got);
    if (console.input_ended() || console.wait_fd() != fds[0]) std::abort();
    if (got != keys_of(stream.substr(0, first))) std::abort();
    write_all(fds[1], stream.substr(first));
    ::close(fds[1]);
    take_keys(console, got);
    std::uint16_t w = 0;
    if (console.read_key(w) || !console.input_ended() || console.wait_fd() != -1) std::abort();
  }
  ::close(fds[0]);
  if (got != keys_of(stream)) std::abort();
  return 0;
}
