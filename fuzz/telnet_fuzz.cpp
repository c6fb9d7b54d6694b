// Feeds arbitrary bytes to the telnet filter and checks what must hold for any input: a split
// anywhere gives the same result, data never grows, answers are whole negotiation commands, two
// ends never negotiate for ever, and escaped data comes through unchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/telnet.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

using Bytes = std::vector<std::uint8_t>;

void check_replies(const Bytes& replies) {
  check(replies.size() % 3 == 0);
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    check(replies[i] == host::telnet::kIac);
    check(replies[i + 1] >= host::telnet::kWill && replies[i + 1] <= host::telnet::kDont);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = data[0] % size;
  const std::span<const std::uint8_t> in(data + 1, size - 1);

  host::TelnetFilter whole;
  Bytes whole_data, whole_replies;
  whole.receive(in, whole_data, whole_replies);
  check(whole_data.size() <= in.size());
  check_replies(whole_replies);

  host::TelnetFilter split;
  Bytes split_data, split_replies;
  const std::size_t at = cut < in.size() ? cut : in.size();
  split.receive(in.subspan(0, at), split_data, split_replies);
  split.receive(in.subspan(at), split_data, split_replies);
  check(split_data == whole_data);
  check(split_replies == whole_replies);

  // Two doors answering each other settle within a few rounds.
  host::TelnetFilter a, b;
  Bytes to_b = whole_replies;
  Bytes unused;
  for (int round = 0; round < 8 && !to_b.empty(); ++round) {
    Bytes to_a;
    b.receive(to_b, unused, to_a);
    to_b.clear();
    a.receive(to_a, unused, to_b);
  }
  check(to_b.empty());

  // Data without carriage returns survives escaping unchanged.
  Bytes plain;
  for (const std::uint8_t c : in) {
    if (c != '\r') plain.push_back(c);
  }
  Bytes wire;
  host::TelnetFilter::escape(plain, wire);
  host::TelnetFilter receiver;
  Bytes got, replies;
  receiver.receive(wire, got, replies);
  check(got == plain);
  check(replies.empty());
  return 0;
}
