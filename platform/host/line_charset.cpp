/*
 * Translates between the door's CP437 and the caller's character set, as a layer over another
 * line. Input is pulled from the inner line by pump, converted by take_in and queued in in_ until
 * read hands it out. Output is encoded chunk by chunk in write, and the tail of a character the
 * inner line cut short waits in held_. That tail must leave before any later output, so the output
 * and hang-up paths call send_held first.
 */
#include "platform/host/line_charset.h"

#include <algorithm>
#include <cstring>

#include "platform/host/position_reports.h"
#include "platform/host/telnet.h"
#include "platform/host/terminal_probe.h"

namespace host {

CharsetLine::CharsetLine(std::unique_ptr<LineDevice> inner, LineCharset charset,
                         std::span<const std::uint8_t> typed, int reports_owed)
    : LineLayer(std::move(inner)), charset_(charset), reports_owed_(reports_owed) {
  in_.reserve(kInputCapacity);
  take_in(typed);
}

void CharsetLine::take_in(std::span<const std::uint8_t> bytes) {
  if (charset_ == LineCharset::cp437) {
    in_.insert(in_.end(), bytes.begin(), bytes.end());
    return;
  }
  // The decoder keeps its state between calls, so a character split over two reads still comes out
  // once. Characters without a CP437 form are dropped.
  for (const std::uint8_t b : bytes) {
    char32_t ch = 0;
    if (!decoder_.take(b, ch)) continue;
    if (const std::optional<std::uint8_t> c = cp437_of_typed(ch)) in_.push_back(*c);
  }
}

void CharsetLine::pump() {
  send_held();
  inner_->pump();
  // Dropping what was read makes in_.size() the unread count, which the capacity test below relies
  // on.
  if (in_pos_ > 0) {
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(in_pos_));
    in_pos_ = 0;
  }
  std::array<std::uint8_t, 1024> buf{};
  while (in_.size() < kInputCapacity && inner_->available() > 0) {
    // Decoding never makes more bytes than it is given, so what is read fits.
    const std::size_t want = std::min(buf.size(), kInputCapacity - in_.size());
    const std::size_t n = inner_->read(std::span(buf.data(), want));
    if (n == 0) break;
    if (reports_owed_ <= 0) {
      take_in(std::span(buf.data(), n));
      continue;
    }
    // A late answer to the terminal's probe comes whole in one piece; a piece that only starts
    // one is what the caller typed.
    PositionReports reports;
    std::vector<std::uint8_t> typed;
    std::vector<CursorPosition> found;
    reports.take(std::span(buf.data(), n), typed, found);
    reports.finish(typed);
    // One piece may hold more reports than are owed, taking the count below zero; the test above
    // treats that as none owed.
    reports_owed_ -= static_cast<int>(found.size());
    take_in(typed);
  }
}

std::size_t CharsetLine::read(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), available());
  std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(in_pos_), n, out.begin());
  in_pos_ += n;
  if (in_pos_ == in_.size()) {
    in_.clear();
    in_pos_ = 0;
  }
  return n;
}

bool CharsetLine::send_held() {
  if (held_size_ == 0) return true;
  const std::size_t n = inner_->write(std::span(held_.data(), held_size_));
  std::memmove(held_.data(), held_.data() + n, held_size_ - n);
  held_size_ -= n;
  return held_size_ == 0;
}

std::size_t CharsetLine::write(std::span<const std::uint8_t> bytes) {
  if (charset_ == LineCharset::cp437) return inner_->write(bytes);
  // Returning 0 keeps new characters from landing inside the unfinished one.
  if (!send_held()) return 0;
  std::array<std::uint8_t, kChunk * kMaxUtf8PerCp437> out;
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const std::span<const std::uint8_t> chunk =
        bytes.subspan(taken, std::min(kChunk, bytes.size() - taken));
    const std::size_t size = encode_utf8(chunk, out.data());
    const std::size_t sent = inner_->write(std::span(out.data(), size));
    if (sent >= size) {
      taken += chunk.size();
      continue;
    }
    // The characters the host took whole are taken; of one it took only part of, the rest is
    // held to go first next time.
    std::size_t at = 0;
    // Walks the characters to find where the host stopped. For "A\xCD", encoded as 1 + 3 bytes,
    // with sent = 2: A fits, then \xCD starts at 1 and would end at 4, so 1 + 3 - 2 = 2 bytes are
    // held and both characters count as taken.
    for (const std::uint8_t b : chunk) {
      const std::size_t n = utf8_form(b).size;
      if (at + n > sent) {
        if (at < sent) {
          held_size_ = at + n - sent;
          std::copy_n(out.data() + sent, held_size_, held_.begin());
          ++taken;
        }
        break;
      }
      at += n;
      ++taken;
    }
    return taken;
  }
  return taken;
}

void CharsetLine::flush(int timeout_ms) {
  send_held();
  inner_->flush(timeout_ms);
  if (!send_held()) inner_->flush(timeout_ms);
}

void CharsetLine::set_dtr(bool on) {
  // Lowering DTR can end the connection, so the held bytes go first.
  if (!on) send_held();
  inner_->set_dtr(on);
}

int CharsetLine::wait_fd() const {
  // With the queue full pump reads nothing, so waiting on a readable descriptor would wake at once
  // without progress.
  return available() >= kInputCapacity ? -1 : inner_->wait_fd();
}

void CharsetLine::hang_up() {
  send_held();
  inner_->hang_up();
}

std::unique_ptr<LineDevice> with_charset(std::unique_ptr<LineDevice> line, CharsetOption option,
                                         Clock& clock) {
  if (option == CharsetOption::utf8) {
    return std::make_unique<CharsetLine>(std::move(line), LineCharset::utf8);
  }
  // The probe needs the line itself, so it runs before ownership moves into the new layer; telnet
  // is null when the top layer is not a TelnetLine.
  TelnetLine* const telnet = dynamic_cast<TelnetLine*>(line.get());
  const TerminalFound found = find_terminal_charset(*line, telnet, clock);
  return std::make_unique<CharsetLine>(std::move(line), found.charset, found.typed,
                                       found.reports_owed);
}

}  // namespace host
