#include "platform/host/terminal_probe.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/cp437_utf8.h"
#include "platform/host/telnet.h"
#include "testing/fake_clock.h"
#include "testing/fake_line.h"

namespace host {
namespace {

TEST(TerminalNames, ThePcTerminalsDrawCp437) {
  for (const char* name : {"ANSI", "ansi", "ANSI-BBS", "PCANSI", "SyncTERM", "syncterm", "CTERM"}) {
    EXPECT_TRUE(names_cp437_terminal(name)) << name;
  }
  for (const char* name : {"XTERM", "xterm-256color", "VT100", "LINUX", "", "ANSIX", "ANS"}) {
    EXPECT_FALSE(names_cp437_terminal(name)) << name;
  }
}

// What a scripted terminal is like.
struct TerminalKind {
  bool utf8 = true;                   // draws UTF-8, else one character per byte
  bool answers = true;                // reports the cursor position when asked
  bool telnet = false;                // its client speaks telnet
  std::optional<std::string> name{};  // what the client names (telnet); none: it refuses
  bool names_at_all = true;           // the client answers the question for the name at all
  int answer_ms = 5;                  // how long its answers take to come back
  int column = 8;                     // where the cursor stands at connect
};

// A terminal as the probe sees it: one screen of 80 columns, a cursor, position reports, and
// (over telnet) a client that names it.
struct ScriptedTerminal {
  explicit ScriptedTerminal(const TerminalKind& k = {}) : kind(k), column(k.column) {}

  TerminalKind kind;
  std::string keys;  // typed just before it answers the first question
  int row = 12;
  int column;
  std::map<std::pair<int, int>, char32_t> screen;  // what is drawn where
  int position_questions = 0;
  bool zero_width_seen = false;

  std::string pending;  // the door's bytes not understood yet (a sequence cut short)
  std::vector<std::pair<std::int64_t, std::string>> replies;  // due time, bytes
  Utf8Decoder decoder;

  void draw(char32_t ch) {
    if (kind.utf8 && ch == 0x200B) return;
    screen[{row, column}] = ch;
    if (++column > 80) {
      column = 1;
      ++row;
    }
  }

  void reply(std::int64_t now, std::string bytes) {
    replies.emplace_back(now + kind.answer_ms, std::move(bytes));
  }

  // Takes what the door sent; false when a sequence is not complete yet.
  bool take_one(std::int64_t now) {
    const auto b = static_cast<unsigned char>(pending[0]);
    std::size_t used = 1;
    if (b == 0xFF && kind.telnet) {
      if (pending.size() < 3) return false;
      const auto command = static_cast<unsigned char>(pending[1]);
      const auto option = static_cast<unsigned char>(pending[2]);
      if (command == 0xFA) {  // SB ... IAC SE
        const std::size_t end = pending.find("\xFF\xF0");
        if (end == std::string::npos) return false;
        used = end + 2;
        if (option == 24 && pending[3] == '\x01' && kind.name) {
          reply(now, "\xFF\xFA\x18" + std::string(1, '\0') + *kind.name + "\xFF\xF0");
        }
      } else {
        used = 3;
        if (command == 0xFD && option == 24 && kind.names_at_all) {
          reply(now, kind.name ? "\xFF\xFB\x18" : "\xFF\xFC\x18");
        }
      }
    } else if (b == 0x1B) {
      if (pending.size() < 2) return false;
      if (pending[1] != '[') return false;  // the door sends no other kind
      std::size_t end = 2;
      while (end < pending.size() && !(pending[end] >= '@' && pending[end] <= '~')) ++end;
      if (end == pending.size()) return false;
      const std::string params = pending.substr(2, end - 2);
      const char final = pending[end];
      used = end + 1;
      if (final == 'n' && params == "6") {
        ++position_questions;
        std::string typed;
        if (position_questions == 1) typed = keys;
        if (kind.answers) {
          reply(now, typed + "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R");
        } else if (!typed.empty()) {
          reply(now, typed);
        }
      } else if (final == 'H') {
        const std::size_t semi = params.find(';');
        row = std::stoi(params.substr(0, semi));
        column = std::stoi(params.substr(semi + 1));
      } else if (final == 'K') {
        for (int c = column; c <= 80; ++c) screen.erase({row, c});
      }
    } else if (b == '\r') {
      column = 1;
    } else if (b == '\n') {
      ++row;
    } else if (kind.utf8) {
      char32_t ch = 0;
      if (decoder.take(b, ch)) draw(ch);
    } else if (b >= 0x20) {
      draw(b);
    }
    pending.erase(0, used);
    return true;
  }

  // What the door sent, as the line hands it on; gives what has come back by now.
  std::string take(std::string_view sent, std::int64_t now) {
    if (sent.find("\xE2\x80\x8B") != std::string_view::npos) zero_width_seen = true;
    pending += sent;
    while (!pending.empty() && take_one(now)) {
    }
    return due(now);
  }

  std::string due(std::int64_t now) {
    std::string out;
    std::erase_if(replies, [&](const auto& r) {
      if (r.first > now) return false;
      out += r.second;
      return true;
    });
    return out;
  }
};

// The probe run on a scripted terminal over a fake line (and telnet when it speaks it).
struct ProbeRun {
  explicit ProbeRun(ScriptedTerminal& t) : term(t) {
    auto fake = std::make_unique<rig::FakeLine>();
    far = fake.get();
    far->respond = [this](std::string_view sent) { return term.take(sent, clock.monotonic_ms()); };
    clock.on_idle = [this](int) { far->feed(term.due(clock.monotonic_ms())); };
    if (t.kind.telnet) {
      auto telnet = std::make_unique<TelnetLine>(std::move(fake));
      telnet_line = telnet.get();
      line = std::move(telnet);
    } else {
      line = std::move(fake);
    }
    // What was on the screen before the door: a host's line the probe must leave alone.
    for (int c = 1; c < t.column; ++c) t.screen[{t.row, c}] = U'>';
    screen_before = t.screen;
    at_before = {t.row, t.column};
  }

  TerminalFound run() {
    const std::int64_t start = clock.monotonic_ms();
    TerminalFound found = find_terminal_charset(*line, telnet_line, clock);
    took_ms = clock.monotonic_ms() - start;
    return found;
  }

  ScriptedTerminal& term;
  rig::FakeClock clock;
  rig::FakeLine* far = nullptr;
  TelnetLine* telnet_line = nullptr;
  std::unique_ptr<LineDevice> line;
  std::map<std::pair<int, int>, char32_t> screen_before;
  CursorPosition at_before;
  std::int64_t took_ms = 0;
};

struct DetectCase {
  const char* name;
  TerminalKind terminal;
  LineCharset charset;
  int position_questions;  // how often the cursor was asked for
  int reports_owed;
  std::string_view typed = "hi";  // what the door is given of the keys typed meanwhile
};

void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << c.name;
}

class DetectCases : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectCases, ChoosesTheCharsetAndLeavesTheScreenAsItWas) {
  const DetectCase& c = GetParam();
  ScriptedTerminal t(c.terminal);
  t.keys = "hi";
  ProbeRun run(t);
  const TerminalFound found = run.run();
  EXPECT_EQ(found.charset, c.charset);
  EXPECT_EQ(t.position_questions, c.position_questions);
  EXPECT_EQ(found.reports_owed, c.reports_owed);
  // Keys typed meanwhile are kept for the door, the answers taken out.
  EXPECT_EQ(std::string(found.typed.begin(), found.typed.end()), c.typed);
  EXPECT_TRUE(t.screen == run.screen_before);
  EXPECT_EQ((CursorPosition{t.row, t.column}), run.at_before);
  // The zero-width character goes only to a terminal that has answered.
  EXPECT_EQ(t.zero_width_seen, c.position_questions == 2);
  EXPECT_LE(run.took_ms, kProbeBudgetMs);
}

constexpr int kLate = kProbeBudgetMs + 100;

INSTANTIATE_TEST_SUITE_P(
    Terminals, DetectCases,
    ::testing::Values(
        DetectCase{"Utf8", {}, LineCharset::utf8, 2, 0},
        DetectCase{"Cp437", {.utf8 = false}, LineCharset::cp437, 2, 0},
        DetectCase{
            "Cp437AtTheRightMargin", {.utf8 = false, .column = 79}, LineCharset::cp437, 2, 0},
        DetectCase{"Silent", {.answers = false}, LineCharset::cp437, 1, 1},
        DetectCase{"AnswersTooLate", {.answer_ms = kLate}, LineCharset::cp437, 1, 1, ""},
        // The first answer just in time, the second too late.
        DetectCase{"SecondAnswerTooLate",
                   {.utf8 = false, .answer_ms = kProbeBudgetMs / 2 + 10},
                   LineCharset::cp437,
                   2,
                   1},
        DetectCase{"TelnetAnsiNeedsNoProbe",
                   {.utf8 = false, .telnet = true, .name = "ANSI"},
                   LineCharset::cp437,
                   0,
                   0,
                   ""},
        DetectCase{"TelnetSyncTerm",
                   {.utf8 = false, .telnet = true, .name = "SyncTERM"},
                   LineCharset::cp437,
                   0,
                   0,
                   ""},
        DetectCase{"TelnetXtermIsProbed",
                   {.telnet = true, .name = "XTERM-256COLOR"},
                   LineCharset::utf8,
                   2,
                   0},
        DetectCase{"TelnetNameRefusedCp437Terminal",
                   {.utf8 = false, .telnet = true},
                   LineCharset::cp437,
                   2,
                   0},
        DetectCase{"TelnetClientSilentAboutTheName",
                   {.telnet = true, .names_at_all = false},
                   LineCharset::utf8,
                   2,
                   0}),
    [](const ::testing::TestParamInfo<DetectCase>& i) { return std::string(i.param.name); });

TEST(TerminalProbe, AGoneCallerIsNotAsked) {
  ScriptedTerminal t;
  ProbeRun run(t);
  run.far->carrier_on = false;
  const TerminalFound found = run.run();
  EXPECT_EQ(found.charset, LineCharset::cp437);
  EXPECT_EQ(run.far->sent(), "");
  EXPECT_EQ(run.took_ms, 0);
}

TEST(TerminalProbe, ALateAnswerThroughTheCharsetLineIsNoKeys) {
  ScriptedTerminal t({.answer_ms = kLate});
  ProbeRun run(t);
  TerminalFound found = run.run();
  ASSERT_EQ(found.reports_owed, 1);
  CharsetLine line(std::move(run.line), found.charset, found.typed, found.reports_owed);
  run.clock.advance_ms(200);
  run.far->feed(t.due(run.clock.monotonic_ms()) + "y");
  line.pump();
  std::uint8_t buf[32];
  const std::size_t n = line.read(buf);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "y");
}

TEST(TerminalProbe, WhatTheProbeErasesIsWhereItDrew) {
  EXPECT_EQ(erase_probe({3, 1}, CursorPosition{3, 4}), "\x1b[3;1H\x1b[K");
  EXPECT_EQ(erase_probe({3, 10}, std::nullopt), "\x1b[3;10H\x1b[K");
  EXPECT_EQ(erase_probe({3, 79}, CursorPosition{4, 2}), "\x1b[4;1H\x1b[K\x1b[3;79H\x1b[K");
  // On the last row the screen scrolled: the probe's start is a row up now.
  EXPECT_EQ(erase_probe({25, 79}, CursorPosition{25, 2}), "\x1b[25;1H\x1b[K\x1b[24;79H\x1b[K");
}

}  // namespace
}  // namespace host
