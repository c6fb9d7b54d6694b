#include "platform/host/terminal_probe.h"

#include <algorithm>
#include <cctype>

#include "platform/host/telnet.h"

namespace host {

namespace {

constexpr std::string_view kAskPosition = "\x1b[6n";
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
constexpr int kStepMs = 10;
// Writing a question or the erasing gives up after this long: a host that takes nothing at
// connect has no caller to ask.
constexpr int kSendBoundMs = 200;

constexpr std::string_view kCp437Terminals[] = {"ANSI", "ANSI-BBS", "PCANSI", "SYNCTERM", "CTERM"};

std::string move_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// One finding out: the line, the clock, and what has come in so far.
class Probe {
 public:
  Probe(LineDevice& line, Clock& clock) : line_(line), clock_(clock) {}

  std::int64_t now() { return clock_.monotonic_ms(); }
  bool gone() { return hangup_signalled() || !line_.carrier(); }
  std::size_t reports() const { return positions_.size(); }
  CursorPosition report(std::size_t i) const { return positions_[i]; }

  // Pumps the line and takes in what comes until done() or the deadline.
  template <class Done>
  void wait_until(std::int64_t deadline, Done done) {
    for (;;) {
      line_.pump();
      take_in();
      if (done() || gone()) return;
      const std::int64_t left = deadline - now();
      if (left <= 0) return;
      const int fd = line_.wait_fd();
      const std::span<const int> fds =
          fd >= 0 ? std::span<const int>(&fd, 1) : std::span<const int>();
      clock_.idle(fds, static_cast<int>(std::min<std::int64_t>(left, kStepMs)));
    }
  }

  void send(std::string_view text) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::int64_t bound = now() + kSendBoundMs;
    for (;;) {
      bytes = bytes.subspan(line_.write(bytes));
      line_.pump();
      if (bytes.empty() || gone() || now() >= bound) return;
      clock_.idle({}, kStepMs);
    }
  }

  TerminalFound result(LineCharset charset, int owed) {
    reports_.finish(found_.typed);
    found_.charset = charset;
    found_.reports_owed = owed;
    return std::move(found_);
  }

 private:
  void take_in() {
    std::array<std::uint8_t, 256> buf{};
    while (found_.typed.size() < CharsetLine::kInputCapacity && line_.available() > 0) {
      const std::size_t want =
          std::min(buf.size(), CharsetLine::kInputCapacity - found_.typed.size());
      const std::size_t n = line_.read(std::span(buf.data(), want));
      if (n == 0) return;
      reports_.take(std::span(buf.data(), n), found_.typed, positions_);
    }
  }

  LineDevice& line_;
  Clock& clock_;
  PositionReports reports_;
  std::vector<CursorPosition> positions_;
  TerminalFound found_;
};

}  // namespace

bool names_cp437_terminal(std::string_view name) {
  return std::any_of(
      std::begin(kCp437Terminals), std::end(kCp437Terminals), [name](std::string_view known) {
        return known.size() == name.size() &&
               std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                 return a == std::toupper(static_cast<unsigned char>(b));
               });
      });
}

std::string erase_probe(CursorPosition before, std::optional<CursorPosition> after) {
  if (!after || (after->row == before.row && after->column >= before.column)) {
    return move_to(before.row, before.column) + "\x1b[K";
  }
  // The characters ran on to the next line, which scrolled up when it was the last one.
  const int start_row = after->row > before.row ? before.row : after->row - 1;
  return move_to(after->row, 1) + "\x1b[K" + move_to(start_row, before.column) + "\x1b[K";
}

TerminalFound find_terminal_charset(LineDevice& line, TelnetLine* telnet, Clock& clock) {
  Probe p(line, clock);
  if (p.gone()) return p.result(LineCharset::cp437, 0);
  const std::int64_t start = p.now();
  const std::int64_t end = start + kProbeBudgetMs;
  if (telnet != nullptr) {
    telnet->ask_terminal_name();
    const TelnetFilter& f = telnet->filter();
    p.wait_until(start + kNameWaitMs,
                 [&f] { return f.terminal_name_state() != TerminalName::waiting; });
    if (f.terminal_name_state() == TerminalName::given && names_cp437_terminal(f.terminal_name())) {
      return p.result(LineCharset::cp437, 0);
    }
  }
  // The zero-width character is sent only to a terminal that has answered once, so that one
  // that never answers is shown nothing.
  p.send(kAskPosition);
  p.wait_until(end, [&p] { return p.reports() >= 1; });
  if (p.reports() < 1) return p.result(LineCharset::cp437, 1);
  const CursorPosition before = p.report(0);
  p.send(std::string(kZeroWidthSpace) + std::string(kAskPosition));
  p.wait_until(end, [&p] { return p.reports() >= 2; });
  if (p.reports() < 2) {
    p.send(erase_probe(before, std::nullopt));
    return p.result(LineCharset::cp437, 1);
  }
  const CursorPosition after = p.report(1);
  if (after == before) return p.result(LineCharset::utf8, 0);
  p.send(erase_probe(before, after));
  return p.result(LineCharset::cp437, 0);
}

}  // namespace host
