/*
 * Runs the telnet protocol between a line and the door that uses it. Pumping reads raw bytes from
 * the inner line and passes them through the filter's state machine, which puts plain data in one
 * buffer for read and protocol answers in the output queue. Written data is escaped into that same
 * queue, so greeting, data and answers leave in the order they were queued. The filter keeps its
 * state between calls and does no I/O itself.
 */
#include "platform/host/telnet.h"

#include <algorithm>

namespace host {

using namespace telnet;

namespace {

constexpr std::uint8_t kCr = 13, kLf = 10, kNul = 0;

bool we_offer(std::uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}

// Echo is left out here: a client's WILL ECHO is answered with DONT, while the door's own echo is
// offered.
bool we_accept(std::uint8_t option) {
  return option == kSuppressGoAhead || option == kBinary;
}

void put(std::vector<std::uint8_t>& out, std::uint8_t command, std::uint8_t option) {
  out.push_back(kIac);
  out.push_back(command);
  out.push_back(option);
}

}  // namespace

// The options marked as asked here and in initial_theirs must match the requests in greeting();
// otherwise an answer to the greeting would itself be answered, or a real request left without a
// reply.
std::array<TelnetFilter::Option, 256> TelnetFilter::initial_ours() {
  std::array<Option, 256> a{};
  a[kEcho].asked = a[kSuppressGoAhead].asked = a[kBinary].asked = true;
  return a;
}

std::array<TelnetFilter::Option, 256> TelnetFilter::initial_theirs() {
  std::array<Option, 256> a{};
  a[kSuppressGoAhead].asked = a[kBinary].asked = true;
  return a;
}

std::vector<std::uint8_t> TelnetFilter::greeting() {
  std::vector<std::uint8_t> g;
  put(g, kWill, kEcho);
  put(g, kWill, kSuppressGoAhead);
  put(g, kWill, kBinary);
  put(g, kDo, kSuppressGoAhead);
  put(g, kDo, kBinary);
  return g;
}

// Answers only what changes an option's state, and each option only so often, so that two ends
// can never negotiate in a loop.
void TelnetFilter::negotiate(std::uint8_t command, std::uint8_t option,
                             std::vector<std::uint8_t>& replies) {
  // DO and DONT speak of the door's options, WILL and WONT of the caller's, so the command picks
  // the table.
  const bool about_ours = command == kDo || command == kDont;
  const bool turn_on = command == kDo || command == kWill;
  Option& o = about_ours ? ours_[option] : theirs_[option];
  // The client may name its terminal once the door has asked it to.
  const bool naming =
      !about_ours && option == kTerminalType && name_state_ != TerminalName::not_asked;
  const bool allowed = about_ours ? we_offer(option) : we_accept(option) || naming;
  const bool was_asked = o.asked;
  // Only the first answer counts as the reply to our request; whatever follows is a new request.
  o.asked = false;
  // This has to come before the check for an unchanged state, because a WONT for an option that is
  // still off returns there.
  if (naming && !turn_on && name_state_ == TerminalName::waiting) {
    name_state_ = TerminalName::refused;
  }
  if (turn_on && !allowed) {
    // Refused; the option stays off. A peer that keeps asking is refused only so often.
    if (o.changes < kMaxChanges) {
      ++o.changes;
      put(replies, about_ours ? kWont : kDont, option);
    }
    return;
  }
  if (o.on == turn_on) return;  // already so: nothing to answer
  // After on, off, on, off the count is 4, and a further request to turn the option on is ignored
  // without an answer.
  if (o.changes >= kMaxChanges) return;
  ++o.changes;
  o.on = turn_on;
  // The answer to our own request needs no answer back.
  if (!(turn_on && was_asked)) {
    if (turn_on) {
      put(replies, about_ours ? kWill : kDo, option);
    } else {
      put(replies, about_ours ? kWont : kDont, option);
    }
  }
  if (naming && turn_on && name_state_ == TerminalName::waiting) {
    replies.insert(replies.end(), {kIac, kSb, kTerminalType, kSend, kIac, kSe});
  }
}

std::vector<std::uint8_t> TelnetFilter::ask_terminal_name() {
  std::vector<std::uint8_t> ask;
  // The state never returns to not_asked, so the name is asked for once and later calls give no
  // bytes.
  if (name_state_ != TerminalName::not_asked) return ask;
  name_state_ = TerminalName::waiting;
  theirs_[kTerminalType].asked = true;
  put(ask, kDo, kTerminalType);
  return ask;
}

// Takes a name only while one is awaited, so an unasked or second one is ignored. The buffer holds
// the option, kIs, then the name: 24, 0, "ANSI" gives "ANSI". With 48 bytes of room, a name is cut
// at 46.
void TelnetFilter::end_sub() {
  if (name_state_ != TerminalName::waiting || sub_size_ < 2 || sub_[0] != kTerminalType ||
      sub_[1] != kIs) {
    return;
  }
  name_.assign(sub_.begin() + 2, sub_.begin() + static_cast<std::ptrdiff_t>(sub_size_));
  name_state_ = TerminalName::given;
}

void TelnetFilter::receive(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
                           std::vector<std::uint8_t>& replies) {
  for (const std::uint8_t b : in) {
    switch (state_) {
      case State::cr:
        // The CR was passed on when it arrived, so only a NUL or LF after it is dropped; any other
        // byte is handled as ordinary input.
        state_ = State::data;
        if (b == kNul || b == kLf) break;  // the two halves of a telnet line end are one CR
        [[fallthrough]];
      case State::data:
        if (b == kIac) {
          state_ = State::iac;
        } else {
          data.push_back(b);
          if (b == kCr) state_ = State::cr;
        }
        break;
      case State::sub_iac:
        if (b == kSe) {
          end_sub();
          state_ = State::data;
          break;
        }
        if (b == kIac) {  // an escaped 0xFF inside the sub-negotiation
          if (sub_size_ < sub_.size()) sub_[sub_size_++] = b;
          state_ = State::sub;
          break;
        }
        // A command without the closing SE: the sub-negotiation was cut short.
        [[fallthrough]];
      case State::iac:
        if (b == kIac) {
          data.push_back(b);
          state_ = State::data;
        } else if (b >= kWill) {
          // WILL, WONT, DO and DONT are 251 to 254, and 255 was handled above. The command is
          // stored because its option byte may come in the next call.
          command_ = b;
          state_ = State::option;
        } else if (b == kSb) {
          sub_size_ = 0;
          state_ = State::sub;
        } else {
          state_ = State::data;  // NOP, GA, AYT, break, ... carry nothing for the door
        }
        break;
      case State::option:
        negotiate(command_, b, replies);
        state_ = State::data;
        break;
      case State::sub:
        // IAC is looked for even when the buffer is full, so an overlong sub-negotiation loses its
        // excess bytes but still ends at its SE.
        if (b == kIac) {
          state_ = State::sub_iac;
        } else if (sub_size_ < sub_.size()) {
          sub_[sub_size_++] = b;
        }
        break;
    }
  }
}

void TelnetFilter::escape(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  for (const std::uint8_t b : in) {
    out.push_back(b);
    if (b == kIac) out.push_back(kIac);
  }
}

TelnetLine::TelnetLine(std::unique_ptr<LineDevice> inner) : LineLayer(std::move(inner)) {
  pending_ = TelnetFilter::greeting();
  send_pending();
}

// Removes only what the inner line took; the rest stays at the front for the next try.
bool TelnetLine::send_pending() {
  if (pending_.empty()) return true;
  const std::size_t n = inner_->write(pending_);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  return pending_.empty();
}

void TelnetLine::pump() {
  send_pending();
  inner_->pump();
  // Bytes already read are removed first, or they would count against the capacity below.
  if (data_pos_ > 0) {
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(data_pos_));
    data_pos_ = 0;
  }
  std::vector<std::uint8_t> replies;
  std::array<std::uint8_t, 1024> buf{};
  while (data_.size() < kInputCapacity && inner_->available() > 0) {
    // The filter yields at most one data byte for each byte received, so limiting the read to the
    // free room keeps data_ within kInputCapacity.
    const std::size_t want = std::min(buf.size(), kInputCapacity - data_.size());
    const std::size_t n = inner_->read(std::span<std::uint8_t>(buf.data(), want));
    if (n == 0) break;
    filter_.receive(std::span<const std::uint8_t>(buf.data(), n), data_, replies);
  }
  pending_.insert(pending_.end(), replies.begin(), replies.end());
  send_pending();
}

std::size_t TelnetLine::read(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), available());
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(data_pos_), n, out.begin());
  data_pos_ += n;
  if (data_pos_ == data_.size()) {
    data_.clear();
    data_pos_ = 0;
  }
  return n;
}

// Takes nothing while older output waits, which bounds the queue. Otherwise it accepts all the
// bytes, even if the inner line takes only some, and returns their count before escaping.
std::size_t TelnetLine::write(std::span<const std::uint8_t> bytes) {
  if (!send_pending()) return 0;
  TelnetFilter::escape(bytes, pending_);
  send_pending();
  return bytes.size();
}

void TelnetLine::flush(int timeout_ms) {
  send_pending();
  inner_->flush(timeout_ms);
  // Flushing may have made room for what the inner line refused before; this second round gets the
  // full timeout again.
  if (!send_pending()) inner_->flush(timeout_ms);
}

void TelnetLine::ask_terminal_name() {
  const std::vector<std::uint8_t> ask = filter_.ask_terminal_name();
  pending_.insert(pending_.end(), ask.begin(), ask.end());
  send_pending();
}

void TelnetLine::set_dtr(bool on) {
  // Dropping DTR can end the call, so queued output is offered first.
  if (!on) send_pending();
  inner_->set_dtr(on);
}

int TelnetLine::wait_fd() const {
  // With the buffer full, pump reads nothing; waiting on the inner descriptor would then wake at
  // once again and again. poll ignores a descriptor of -1.
  return available() >= kInputCapacity ? -1 : inner_->wait_fd();
}

void TelnetLine::hang_up() {
  // One last try for queued output; what the inner line does not take here is not waited for.
  send_pending();
  inner_->hang_up();
}

}  // namespace host
