// Modem replies of arbitrary bytes. A response is a line of two or more printable characters ended
// by a line feed, exactly as a plain reading of the bytes finds them, or "?" once nothing more
// comes; each is shown on the local screen. Taking the modem off hook with any replies sends only
// returns and the command (whole, unless a reply held or emptied the driver's output), at most
// six times, in bounded time, and leaves DTR raised.
//
// Input: a setup byte (bit 0 the BIOS back end, bit 1 DSR off, bit 2 a carrier still there),
// then the bytes for read_modem_line up to the first 0xFF, then the modem's replies to each line
// the door sends during the off-hook, separated by 0xFF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "comm/carrier.h"
#include "comm/serial.h"
#include "fuzz/fuzz_rig.h"
#include "support/heap_text.h"

namespace {

constexpr std::string_view kCommand = "ATH1";
// Bytes fed at once stay well inside the driver's receive ring.
constexpr std::size_t kMostFed = 2048;
constexpr std::size_t kResponseMax = 255;
constexpr int kMostAttempts = 6;
constexpr int kIdleMinutes = 1;

std::vector<std::string> responses_in(std::string_view bytes) {
  std::vector<std::string> out;
  std::string line;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 32 && b <= 126) {
      if (line.size() < kResponseMax) line += c;
    } else if (b == '\n' && line.size() >= 2) {
      out.push_back(line);
      line.clear();
    }
  }
  return out;
}

std::vector<std::string_view> pieces(std::string_view bytes) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i <= bytes.size();) {
    std::size_t end = bytes.find('\xFF', i);
    if (end == std::string_view::npos) end = bytes.size();
    out.push_back(bytes.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t setup = data[0];
  const std::vector<std::string_view> input =
      pieces(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  fuzz::Rig t({.remote = true,
               .backend = (setup & 1) != 0 ? rig::Backend::bios : rig::Backend::interrupt,
               .start = rig::Start::line});
  comm::comm_open(*t);
  support::savestr(*t, t->config.offhook_command, kCommand);
  t.line.dsr_on = (setup & 2) == 0;
  t.line.take_sent();
  (void)t.take_local();

  // The modem's lines, then "?" when they are used up (at once when nobody is on the line). The
  // interrupt driver acts on a few bytes as they arrive (Ctrl-K empties its rings, the stop
  // character holds output until the next byte, 227 stands for a lost carrier): what they leave
  // depends on how far the reader has got, so this part feeds it none of them.
  std::string fed(input[0].substr(0, kMostFed));
  if ((setup & 1) == 0)
    std::erase_if(fed, [](char c) { return c == 11 || c == 19 || c == '\xE3'; });
  t.line.feed(fed);
  std::vector<std::string> expected;
  if (t.line.dsr_on) expected = responses_in(fed);
  expected.emplace_back("?");
  std::string shown;
  for (const std::string& want : expected) {
    const support::Str255 got = comm::read_modem_line(*t);
    if (got.view() != want) std::abort();
    shown += want + " ";
  }
  if (t.take_local() != shown) std::abort();

  // The off-hook: each line the door sends gets the next reply.
  t.line.dsr_on = true;
  t.line.carrier_on = (setup & 4) != 0;
  t->config.idle_timeout_minutes = kIdleMinutes;
  t.line.take_sent();
  std::size_t next_reply = 1;
  std::string pending;
  t.line.respond = [&](std::string_view sent) {
    pending += sent;
    std::string out;
    for (std::size_t cr = pending.find('\r'); cr != std::string::npos; cr = pending.find('\r')) {
      pending.erase(0, cr + 1);
      if (next_reply < input.size()) out += input[next_reply++].substr(0, kMostFed);
    }
    return out;
  };
  const std::int64_t start_ms = t.host.clock.monotonic_ms();
  if (t.run([&] { comm::take_offhook(*t); }).ended) std::abort();
  t.line.respond = nullptr;

  // The interrupt driver acts on a stop character in a reply by holding its output until the
  // next byte comes (it may give up on a command, or send part of one, before the byte comes),
  // and on Ctrl-K by emptying its rings (the rest of a command may go). Then only the command's
  // own bytes go out; otherwise returns and whole commands, at least one.
  bool held = false;
  for (std::size_t i = 1; i < input.size(); ++i) {
    held = held || input[i].find_first_of("\x0B\x13") != std::string_view::npos;
  }
  held = held && (setup & 1) == 0;
  const std::string command = std::string(kCommand) + "\r";
  const std::string sent = t.line.sent();
  int commands = 0;
  for (std::size_t i = sent.find(command); i != std::string::npos; i = sent.find(command, i + 1)) {
    ++commands;
  }
  if (held) {
    if (sent.find_first_not_of(command) != std::string::npos) std::abort();
  } else {
    for (std::size_t i = 0; i < sent.size();) {
      if (sent[i] == '\r') {
        ++i;
      } else if (std::string_view(sent).substr(i).starts_with(command)) {
        i += command.size();
      } else {
        std::abort();  // the door sent something else
      }
    }
  }
  if ((commands < 1 && !held) || commands > kMostAttempts) std::abort();
  // Per attempt: a second and a fifth for a carrier still there, then twelve replies at most,
  // none waited for longer than six seconds; and once, output held by the stop character while
  // the carrier is there, which ends the session after the keyboard time-out.
  const std::int64_t most_ms = kMostAttempts * (1200 + 12 * 6000) + kIdleMinutes * 60000 + 1000;
  if (t.host.clock.monotonic_ms() - start_ms > most_ms) std::abort();
  if (!t.line.dtr) std::abort();
  const std::string local = t.take_local();
  if (!local.starts_with("Going Off-Hook ... ") || !local.ends_with("\r\n")) std::abort();
  return 0;
}
