#include "platform/host/line_charset.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "platform/host/line_test_ends.h"
#include "platform/host/telnet.h"
#include "testing/fake_line.h"

namespace host {
namespace {

using line_test::as_bytes;
using line_test::drain;
using line_test::take_all;

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// A charset line over a fake one the test plays the terminal on.
struct Rig {
  explicit Rig(LineCharset charset = LineCharset::utf8, std::string_view typed = "",
               int reports_owed = 0) {
    auto fake = std::make_unique<rig::FakeLine>();
    far = fake.get();
    line = std::make_unique<CharsetLine>(std::move(fake), charset, as_bytes(typed), reports_owed);
  }
  std::size_t put(std::string_view cp437) { return line->write(as_bytes(cp437)); }
  std::string read_all() {
    line->pump();
    std::string got;
    std::uint8_t buf[64];
    while (const std::size_t n = line->read(buf)) got.append(reinterpret_cast<char*>(buf), n);
    return got;
  }

  rig::FakeLine* far;
  std::unique_ptr<CharsetLine> line;
};

TEST(CharsetLine, OutputGoesAsUtf8WithControlsKept) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\x1b[1;37m\xCD\xCD\xCD\x1b[0m\r\n", "\x1b[1;37m═══\x1b[0m\r\n"},
      {"Caf\x82 \xAE\xAF \xFE", "Café «» ■"},
      {std::string_view("\0\a\x7F\xFF", 4), std::string_view("\0\a\x7F\xC2\xA0", 5)},
  };
  for (const auto& [cp437, utf8] : cases) {
    Rig r;
    EXPECT_EQ(r.put(cp437), cp437.size());
    EXPECT_EQ(r.far->sent(), utf8);
  }
}

TEST(CharsetLine, BulkOutputPassesInOneWrite) {
  std::string cp437;
  std::string utf8;
  for (int i = 0; i < 5000; ++i) {
    cp437 += "ab\xCD\x82";
    utf8 += "ab═é";
  }
  Rig r;
  EXPECT_EQ(r.put(cp437), cp437.size());
  EXPECT_EQ(r.far->sent(), utf8);
}

// However little the host takes at a time, the caller gets every character once, whole, in
// order; write counts a character taken once its first byte is.
TEST(CharsetLine, AHostTakingPartOfTheOutputLosesAndRepeatsNothing) {
  const std::string cp437 =
      "A\xCD\x82"
      "B" +
      std::string(1100, '\xC4') + "\xDB";
  std::string utf8 = "A═éB";
  for (int i = 0; i < 1100; ++i) utf8 += "─";
  utf8 += "█";
  for (const std::size_t room : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 1000u, 1024u, 3000u, 3301u}) {
    Rig r;
    r.far->write_room = room;
    const std::size_t first = r.put(cp437);
    EXPECT_EQ(r.far->sent(), utf8.substr(0, room)) << room;
    // The characters begun are taken; the rest of one begun waits in the line.
    std::size_t begun = 0;
    for (std::size_t at = 0; at < room && at < utf8.size(); ++at) {
      begun += (static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80;
    }
    EXPECT_EQ(first, begun) << room;
    const bool cut_inside =
        room < utf8.size() && (static_cast<unsigned char>(utf8[room]) & 0xC0) == 0x80;
    EXPECT_EQ(r.line->output_waiting(), cut_inside) << room;
    // While the held rest cannot go, nothing more is taken.
    if (cut_inside) {
      EXPECT_EQ(r.put(cp437.substr(first)), 0u) << room;
    }
    std::size_t taken = first;
    for (int step = 0; step < 8000 && taken < cp437.size(); ++step) {
      r.far->write_room = 1 + static_cast<std::size_t>(step % 4);
      taken += r.put(std::string_view(cp437).substr(taken));
    }
    r.far->write_room = kAll;
    taken += r.put(std::string_view(cp437).substr(taken));
    r.line->flush(0);
    EXPECT_EQ(taken, cp437.size()) << room;
    EXPECT_EQ(r.far->sent(), utf8) << room;
    EXPECT_FALSE(r.line->output_waiting()) << room;
  }
}

TEST(CharsetLine, HeldBytesGoBeforeAHangUp) {
  Rig r;
  r.far->write_room = 2;
  EXPECT_EQ(r.put("\xCD!"), 1u);
  r.far->write_room = kAll;
  r.line->hang_up();
  EXPECT_EQ(r.far->sent(), "═");
  EXPECT_EQ(r.far->hang_ups, 1);
}

TEST(CharsetLine, Utf8KeysArriveAsCp437InEverySplit) {
  const std::string typed = "caf\xC3\xA9 \xC5\x82\xC3\xB3\xE2\x82\xAC\xF0\x9F\x98\x80!\x80\r";
  const std::string want = "caf\x82 l\xA2!\r";
  for (std::size_t cut = 0; cut <= typed.size(); ++cut) {
    Rig r;
    r.far->feed(typed.substr(0, cut));
    std::string got = r.read_all();
    r.far->feed(typed.substr(cut));
    got += r.read_all();
    EXPECT_EQ(got, want) << "cut at " << cut;
  }
}

TEST(CharsetLine, Cp437PassesBothWaysAsItIs) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  Rig r(LineCharset::cp437);
  EXPECT_EQ(r.put(all), all.size());
  EXPECT_EQ(r.far->sent(), all);
  r.far->feed(all);
  EXPECT_EQ(r.read_all(), all);
}

TEST(CharsetLine, WhatWasTypedWhileTheTerminalWasAskedComesFirst) {
  Rig utf8(LineCharset::utf8, "y\xC3\xA9");
  EXPECT_EQ(utf8.line->available(), 2u);
  utf8.far->feed("s");
  EXPECT_EQ(utf8.read_all(), "y\x82s");
  Rig cp437(LineCharset::cp437, "y\x82");
  cp437.far->feed("s");
  EXPECT_EQ(cp437.read_all(), "y\x82s");
}

TEST(CharsetLine, ALateAnswerToTheProbeIsNoKeys) {
  Rig r(LineCharset::cp437, "", 1);
  r.far->feed("a\x1b[24;1Rb");
  EXPECT_EQ(r.read_all(), "ab");
  // Only what was owed: the same bytes later are keys (an F3 with Shift sends them).
  r.far->feed("\x1b[24;1R\x1b[A");
  EXPECT_EQ(r.read_all(), "\x1b[24;1R\x1b[A");
}

TEST(CharsetLine, FullInputWaitsInTheLineBelow) {
  Rig r;
  r.far->feed(std::string(CharsetLine::kInputCapacity + 10, 'k'));
  r.line->pump();
  EXPECT_EQ(r.line->available(), CharsetLine::kInputCapacity);
  EXPECT_EQ(r.line->wait_fd(), -1);  // nothing to wait for until the door reads
  EXPECT_EQ(r.far->available(), 10u);
  EXPECT_EQ(r.read_all().size(), CharsetLine::kInputCapacity);
  EXPECT_EQ(r.read_all().size(), 10u);
}

// What a layer does not change is its inner line's: a caller on standard I/O stays on it with the
// character set (and telnet) above, so the sysop's terminal console still keeps off it.
TEST(CharsetLine, StandardIoStaysStandardIoUnderTheLayers) {
  for (const char* value : {"stdio,utf8", "stdio,telnet,utf8"}) {
    std::string error;
    auto line = open_line(value, error);
    ASSERT_NE(line, nullptr) << value << ": " << error;
    EXPECT_NE(dynamic_cast<CharsetLine*>(line.get()), nullptr) << value;
    EXPECT_TRUE(line->uses_standard_io()) << value;
  }
}

TEST(CharsetLine, OpenedByTheUtf8OptionAboveTelnet) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::string error;
  auto line = open_line("fd:" + std::to_string(sv[0]) + ",telnet,utf8,irq=3", error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_EQ(line->wiring.irq, 3);
  EXPECT_NE(dynamic_cast<CharsetLine*>(line.get()), nullptr);
  line->write(as_bytes("\xCD\xFF"));
  line->flush(1000);
  const std::vector<std::uint8_t> hello = TelnetFilter::greeting();
  const std::string greeting(hello.begin(), hello.end());
  EXPECT_EQ(drain(sv[1], greeting.size() + 5), greeting + "═\xC2\xA0");
  // The telnet layer takes its commands out first; the UTF-8 around them is decoded.
  const std::string caller = "\xC3\xFF\xF1\xA9\r\n";  // é with a NOP inside, then a line end
  ASSERT_EQ(::write(sv[1], caller.data(), caller.size()), static_cast<ssize_t>(caller.size()));
  EXPECT_EQ(take_all(*line, 2), "\x82\r");
  ::close(sv[1]);
}

TEST(CharsetLine, WithoutTheOptionTheLineCarriesCp437) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::string error;
  auto line = open_line("fd:" + std::to_string(sv[0]), error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_EQ(dynamic_cast<CharsetLine*>(line.get()), nullptr);
  line->write(as_bytes("\xCD\x82"));
  line->flush(1000);
  EXPECT_EQ(drain(sv[1], 2), "\xCD\x82");
  ::close(sv[1]);
}

}  // namespace
}  // namespace host
