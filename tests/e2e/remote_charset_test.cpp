// Callers on terminals that draw UTF-8: the line's utf8 option sends them the door's CP437 as
// UTF-8 and takes their UTF-8 keys as CP437; auto finds out at connect which of the two the
// terminal draws. Without either the line carries the door's CP437 as it is.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

constexpr std::string_view kAskPosition = "\x1b[6n";
constexpr std::string_view kZeroWidthThenAsk = "\xE2\x80\x8B\x1b[6n";
const std::string kRuleCp437(78, '\xCD');
const std::string kRuleUtf8 = [] {
  std::string r;
  for (int i = 0; i < 78; ++i) r += "\xE2\x95\x90";  // ═
  return r;
}();

// Whether text is well-formed UTF-8 throughout: no CP437 byte above 127 went out as it is.
bool well_formed_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80                 ? 1
                          : b >= 0xC2 && b <= 0xDF ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                                                   : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Waits until the caller has been sent bytes (escape sequences included).
bool sent_to_caller(Door& door, std::string_view bytes) {
  for (int rounds = 0; rounds < 2000; ++rounds) {
    if (door.raw().find(bytes) != std::string::npos) return true;
    door.quiet_for(2, 10);
  }
  return false;
}

// From the command prompt through the caller's own activity list, whose heading has the rule
// of double lines, back to the command prompt; then the door is ended.
bool activity_list_then_exit(Door& door) {
  door.send("Y");
  if (!door.expect("[D]isplay User Profile.") || !at_prompt(door)) return false;
  door.send("S");
  if (!door.expect("Transfer profile activity for JOHN SMITH") || !page_through(door) ||
      !at_prompt(door)) {
    return false;
  }
  door.send("Q");
  if (!at_prompt(door)) return false;
  door.send("E");
  return door.wait_exit() == 0;
}

DoorOptions on_line(std::string line) {
  DoorOptions o;
  o.line = std::move(line);
  return o;
}

// PCBOARD.DAT line 71: every character the caller types reaches the prompts.
void allow_all_input(const Board& board) {
  const std::string dat = board.read("PCBOARD.DAT");
  std::string out;
  std::size_t at = 0;
  for (int line = 1; at < dat.size(); ++line) {
    const std::size_t end = dat.find("\r\n", at);
    out += line == 71 ? "-1" : dat.substr(at, end - at);
    out += "\r\n";
    at = end + 2;
  }
  board.write("PCBOARD.DAT", out);
}

class RemoteCharset : public testing::TestWithParam<SerialBackEnd> {};

TEST_P(RemoteCharset, Utf8CallerGetsTheRuleAsUnicode) {
  RemoteBoard rb(GetParam());
  ASSERT_TRUE(rb.board.ok());
  Door door(rb.board, on_line("fd:3,utf8"));
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  ASSERT_TRUE(activity_list_then_exit(door)) << door.plain() << door.errors();
  EXPECT_NE(door.raw().find(kRuleUtf8), std::string::npos);
  EXPECT_EQ(door.raw().find(kRuleCp437.substr(0, 1)), std::string::npos);
  EXPECT_TRUE(well_formed_utf8(door.raw()));
  EXPECT_EQ(door.raw().find(kAskPosition), std::string::npos);  // nothing asked of it
}

TEST_P(RemoteCharset, TheDefaultLineSendsCp437) {
  RemoteBoard rb(GetParam());
  ASSERT_TRUE(rb.board.ok());
  Door door(rb.board);
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  ASSERT_TRUE(activity_list_then_exit(door)) << door.plain() << door.errors();
  EXPECT_NE(door.raw().find(kRuleCp437), std::string::npos);
  EXPECT_EQ(door.raw().find("\xE2\x95\x90"), std::string::npos);
  EXPECT_EQ(door.raw().find(kAskPosition), std::string::npos);
}

TEST_P(RemoteCharset, Utf8CallerSearchesForAnAccentedLetter) {
  RemoteBoard rb(GetParam());
  ASSERT_TRUE(rb.board.ok());
  allow_all_input(rb.board);
  rb.board.append("DOWNLOAD.TXT", "ZD ,JOHN SMITH,01-05-1991,10:00,CAF\x82.ZIP,Z,0,2400\r\n");
  Door door(rb.board, on_line("fd:3,utf8"));
  ASSERT_TRUE(at_zippy_prompt(door)) << door.plain() << door.errors();
  door.settle();
  door.send("caf\xC3\xA9\r");  // é
  // The echo, the text searched for and the hit come back in UTF-8; the search was for 0x82.
  ASSERT_TRUE(door.expect("caf\xC3\xA9")) << door.plain();
  ASSERT_TRUE(door.expect("Searching for CAF\xC3\xA9")) << door.plain();
  ASSERT_TRUE(door.expect("Number of Hits: 1\r")) << door.plain();
  ASSERT_TRUE(door.expect("JOHN SMITH")) << door.plain();
  ASSERT_TRUE(door.expect("CAF\xC3\xA9.ZIP")) << door.plain();
  ASSERT_TRUE(at_prompt(door)) << door.plain();
  EXPECT_NE(door.raw().find("\x1b[0;30;47mCAF\xC3\xA9\x1b["), std::string::npos);
  EXPECT_NE(door.raw().find(kRuleUtf8), std::string::npos);
  door.send("E");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  EXPECT_TRUE(well_formed_utf8(door.raw()));
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RemoteCharset, testing::ValuesIn(kBackEnds), back_end_name);

// The terminal's answers: where the cursor is before and after the zero-width character.
struct AutoCase {
  const char* name;
  const char* before;  // nullptr: the terminal never answers
  const char* after;
  bool utf8;
};

class RemoteCharsetAuto : public testing::TestWithParam<AutoCase> {};

TEST_P(RemoteCharsetAuto, TheTerminalIsFoundOutAtConnect) {
  const AutoCase& c = GetParam();
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board, on_line("fd:3,auto"));
  ASSERT_TRUE(sent_to_caller(door, kAskPosition)) << door.errors();
  EXPECT_EQ(door.raw().find(kAskPosition), 0u);  // before anything of the door's
  if (c.before != nullptr) {
    door.send(c.before);
    ASSERT_TRUE(sent_to_caller(door, kZeroWidthThenAsk)) << door.errors();
    door.send(c.after);
  }
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  ASSERT_TRUE(activity_list_then_exit(door)) << door.plain() << door.errors();
  const std::string& raw = door.raw();
  EXPECT_EQ(count_of(raw, kAskPosition), c.before != nullptr ? 2 : 1);
  // Nothing is drawn for a terminal that never answered; what a CP437 one drew is erased.
  EXPECT_EQ(raw.find(kZeroWidthThenAsk) != std::string::npos, c.before != nullptr);
  const bool drew = c.before != nullptr && !c.utf8;
  EXPECT_EQ(raw.find(std::string(kZeroWidthThenAsk) + "\x1b[5;1H\x1b[K") != std::string::npos,
            drew);
  if (c.utf8) {
    EXPECT_NE(raw.find(kRuleUtf8), std::string::npos);
    EXPECT_TRUE(well_formed_utf8(raw));
  } else {
    EXPECT_NE(raw.find(kRuleCp437), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RemoteCharsetAuto,
                         testing::Values(AutoCase{"Utf8", "\x1b[5;1R", "\x1b[5;1R", true},
                                         AutoCase{"Cp437", "\x1b[5;1R", "\x1b[5;4R", false},
                                         AutoCase{"NeverAnswers", nullptr, nullptr, false}),
                         [](const testing::TestParamInfo<AutoCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(RemoteCharsetAuto, ATelnetClientNamingAPcTerminalGetsCp437WithoutAProbe) {
  Board board;
  ASSERT_TRUE(board.ok());
  Door door(board, on_line("fd:3,telnet,auto"));
  ASSERT_TRUE(sent_to_caller(door, "\xFF\xFD\x18")) << door.errors();  // DO TERMINAL-TYPE
  door.send("\xFF\xFB\x18");                                           // WILL
  ASSERT_TRUE(sent_to_caller(door, "\xFF\xFA\x18\x01\xFF\xF0")) << door.errors();  // SEND
  door.send(std::string("\xFF\xFA\x18\0ANSI-BBS\xFF\xF0", 14));                    // IS ANSI-BBS
  ASSERT_TRUE(at_prompt(door)) << door.errors();
  ASSERT_TRUE(activity_list_then_exit(door)) << door.plain() << door.errors();
  EXPECT_EQ(door.raw().find(kAskPosition), std::string::npos);
  EXPECT_NE(door.raw().find(kRuleCp437), std::string::npos);
}

}  // namespace
}  // namespace e2e
