/*
 * Feeds byte streams to TelnetFilter and checks three results: the data left once telnet commands
 * are taken out, the replies owed to the other end, and the option state the filter keeps. A
 * parameterised table covers single exchanges, each on a fresh filter. Longer tests then cut one
 * stream at each position, set two filters talking to each other, and follow the terminal name
 * from question to answer. Calls to receive() add to the vectors they are given, so output from
 * several calls can be compared as one string.
 */
#include "platform/host/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using namespace telnet;

// A std::string argument keeps its embedded NULs, but a bare literal ends at its first NUL.
// Streams that hold a NUL are therefore built as std::string with an explicit length.
std::vector<std::uint8_t> bytes(std::string_view s) {
  return {s.begin(), s.end()};
}
std::string text(const std::vector<std::uint8_t>& v) {
  return {v.begin(), v.end()};
}

// The caller's side of one exchange: what arrives, and what the door gives back.
struct FilterCase {
  // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::string in;
  std::string data;
  std::string replies;
};

// These are strings rather than byte constants so that commands can be joined with + and plain
// literals.
const std::string IAC = "\xFF";
const std::string WILL = "\xFB";
const std::string WONT = "\xFC";
const std::string DO = "\xFD";
const std::string DONT = "\xFE";
const std::string SB = "\xFA";
const std::string SE = "\xF0";
// Built by count because the literal "\0" would convert to an empty string.
const std::string BINARY(1, '\0');

class TelnetFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TelnetFilterCases, DataAndReplies) {
  const FilterCase& c = GetParam();
  TelnetFilter f;
  std::vector<std::uint8_t> data, replies;
  f.receive(bytes(c.in), data, replies);
  EXPECT_EQ(text(data), c.data);
  EXPECT_EQ(text(replies), c.replies);
}

// In bare_cr_and_lf_stay the first CR stands alone, the second takes the LF after it, and the last
// LF is kept, so four bytes become three. The length 7 in subnegotiation_vanishes counts the
// option, a NUL and the five letters of VT100.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetFilterCases,
    ::testing::Values(
        FilterCase{"plain", "hello", "hello", ""},
        FilterCase{"cr_nul_is_one_cr", std::string("a\r\0b", 4), "a\rb", ""},
        FilterCase{"cr_lf_is_one_cr", "a\r\nb", "a\rb", ""},
        FilterCase{"bare_cr_and_lf_stay", "\r\r\n\n", "\r\r\n", ""},
        FilterCase{"escaped_ff_is_data", "x" + IAC + IAC + "y", "x\xFFy", ""},
        FilterCase{"nop_and_ga_vanish", "a" + IAC + "\xF1" + IAC + "\xF9" + "b", "ab", ""},
        FilterCase{
            "subnegotiation_vanishes",
            "a" + IAC + SB + std::string("\x18\x00VT100", 7) + IAC + IAC + "x" + IAC + SE + "b",
            "ab", ""},
        FilterCase{"subnegotiation_cut_short_by_a_command",
                   IAC + SB + "\x1F" + IAC + DONT + "\x05z", "z", ""},
        FilterCase{"acks_to_our_offers_need_no_answer",
                   IAC + DO + "\x01" + IAC + DO + "\x03" + IAC + WILL + BINARY, "", ""},
        FilterCase{"unknown_options_are_refused", IAC + DO + "\x18" + IAC + WILL + "\x1F", "",
                   IAC + WONT + "\x18" + IAC + DONT + "\x1F"},
        FilterCase{"the_caller_may_not_echo", IAC + WILL + "\x01", "", IAC + DONT + "\x01"},
        FilterCase{"a_terminal_name_not_asked_for_is_refused",
                   IAC + WILL + "\x18" + IAC + SB + "\x18" + BINARY + "ANSI" + IAC + SE + "k", "k",
                   IAC + DONT + "\x18"},
        FilterCase{"a_refusal_of_an_option_not_on_is_not_answered",
                   IAC + DONT + "\x05" + IAC + WONT + "\x18", "", ""},
        FilterCase{"turning_echo_off_is_confirmed_once",
                   IAC + DO + "\x01" + IAC + DONT + "\x01" + IAC + DONT + "\x01", "",
                   IAC + WONT + "\x01"},
        FilterCase{"asking_again_after_off_is_answered",
                   IAC + DO + "\x03" + IAC + DONT + "\x03" + IAC + DO + "\x03", "",
                   IAC + WONT + "\x03" + IAC + WILL + "\x03"}),
    [](const ::testing::TestParamInfo<FilterCase>& i) { return std::string(i.param.name); });

TEST(TelnetFilter, CommandsAndSubnegotiationsSplitAcrossReadsAreCompleted) {
  // Holds each construct that can be cut in half: a subnegotiation, CR NUL, a three-byte command
  // and a doubled FF. The filter must carry its position in them from one receive() to the next.
  const std::string stream = "ab" + IAC + SB + std::string("\x18\x00xterm", 7) + IAC + SE + "c\r" +
                             std::string(1, '\0') + "d" + IAC + DO + "\x18" + "e" + IAC + IAC;
  // Every split point gives the same result as one read.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    TelnetFilter f;
    std::vector<std::uint8_t> data, replies;
    f.receive(bytes(stream.substr(0, cut)), data, replies);
    f.receive(bytes(stream.substr(cut)), data, replies);
    EXPECT_EQ(text(data), "abc\rde\xFF") << "cut at " << cut;
    EXPECT_EQ(text(replies), IAC + WONT + "\x18") << "cut at " << cut;
  }
}

// Each round hands b's answers to a and a's answers back to b. The loop ends early once a has
// nothing more to say; reaching 20 rounds means the two would go on.
TEST(TelnetFilter, APeerThatFlipsOptionsCannotKeepTheEndsNegotiating) {
  // Two ends that both answer every change: a contradictory pair would bounce for ever.
  TelnetFilter a, b;
  std::vector<std::uint8_t> unused;
  std::vector<std::uint8_t> to_b = bytes(IAC + WILL + "\x03" + IAC + WONT + "\x03");
  int rounds = 0;
  for (; rounds < 20 && !to_b.empty(); ++rounds) {
    std::vector<std::uint8_t> to_a;
    b.receive(to_b, unused, to_a);
    to_b.clear();
    a.receive(to_a, unused, to_b);
  }
  EXPECT_LT(rounds, 20);
  // Refusals too: a peer asking again and again for what is refused is answered a few times.
  TelnetFilter f;
  std::vector<std::uint8_t> replies;
  for (int i = 0; i < 50; ++i) f.receive(bytes(IAC + WILL + "\x1F"), unused, replies);
  // One refusal is three bytes (IAC, DONT, option), so 50 requests may draw just four answers, 12
  // bytes in total.
  EXPECT_EQ(replies.size(), 3u * 4u);
}

// An option counts as on only after the other end has agreed. Suppress-go-ahead is not mentioned
// in the stream and so stays off.
TEST(TelnetFilter, OptionsTurnOnWhenTheCallerAgrees) {
  TelnetFilter f;
  std::vector<std::uint8_t> data, replies;
  EXPECT_FALSE(f.ours_on(kEcho));
  f.receive(bytes(IAC + DO + "\x01" + IAC + WILL + BINARY), data, replies);
  EXPECT_TRUE(f.ours_on(kEcho));
  EXPECT_TRUE(f.theirs_on(kBinary));
  EXPECT_FALSE(f.theirs_on(kSuppressGoAhead));
}

const std::string TTYPE = "\x18";
// Initialised from the strings above it, which works because globals in one source file are set up
// in order of definition.
const std::string SEND_NAME = IAC + SB + TTYPE + "\x01" + IAC + SE;

TEST(TelnetFilter, AsksTheClientToNameItsTerminal) {
  const std::string answer =
      "a" + IAC + WILL + TTYPE + "b" + IAC + SB + TTYPE + BINARY + "SyncTERM" + IAC + SE + "c";
  // Every split point gives the same result as one read.
  for (std::size_t cut = 0; cut <= answer.size(); ++cut) {
    TelnetFilter f;
    EXPECT_EQ(f.terminal_name_state(), TerminalName::not_asked);
    // The question has to come before the client's WILL: a filter that has not asked refuses the
    // same offer with DONT, as the case table shows.
    EXPECT_EQ(text(f.ask_terminal_name()), IAC + DO + TTYPE);
    EXPECT_EQ(f.terminal_name_state(), TerminalName::waiting);
    std::vector<std::uint8_t> data, replies;
    f.receive(bytes(answer.substr(0, cut)), data, replies);
    f.receive(bytes(answer.substr(cut)), data, replies);
    EXPECT_EQ(text(data), "abc") << "cut at " << cut;
    EXPECT_EQ(text(replies), SEND_NAME) << "cut at " << cut;  // agreed: now say it
    EXPECT_EQ(f.terminal_name_state(), TerminalName::given) << "cut at " << cut;
    EXPECT_EQ(f.terminal_name(), "SyncTERM") << "cut at " << cut;
    EXPECT_TRUE(f.ask_terminal_name().empty());  // asked once
  }
}

// None of these inputs may leave a name behind, not even the partial "VT". A refusal ends the
// wait, while an unusable or absent answer leaves the state at waiting.
TEST(TelnetFilter, TerminalNameRefusedOrNeverGiven) {
  struct NameCase {
    std::string in;
    TerminalName state;
    std::string replies;
  };
  const NameCase cases[] = {
      {IAC + WONT + TTYPE, TerminalName::refused, ""},
      // Agreed but the name cut short by a command: still to come.
      {IAC + WILL + TTYPE + IAC + SB + TTYPE + BINARY + "VT" + IAC + "\xF1", TerminalName::waiting,
       SEND_NAME},
      // A name that answers no SEND of the door's (a SEND, not IS) is none.
      {IAC + WILL + TTYPE + IAC + SB + TTYPE + "\x01" + IAC + SE, TerminalName::waiting, SEND_NAME},
      {"", TerminalName::waiting, ""},
  };
  for (const NameCase& c : cases) {
    TelnetFilter f;
    f.ask_terminal_name();
    std::vector<std::uint8_t> data, replies;
    f.receive(bytes(c.in), data, replies);
    EXPECT_EQ(f.terminal_name_state(), c.state) << text(bytes(c.in));
    EXPECT_EQ(text(replies), c.replies);
    EXPECT_EQ(f.terminal_name(), "");
  }
}

// Five commands of three bytes, in a fixed order. There is no DO for echo, in line with the case
// that refuses a caller's offer to echo.
TEST(TelnetFilter, GreetingOffersEchoSuppressGoAheadAndBinary) {
  EXPECT_EQ(text(TelnetFilter::greeting()), IAC + WILL + "\x01" + IAC + WILL + "\x03" + IAC + WILL +
                                                BINARY + IAC + DO + "\x03" + IAC + DO + BINARY);
}

TEST(TelnetFilter, EscapeDoublesEveryFF) {
  std::vector<std::uint8_t> out;
  // The literal is split because a hex escape takes in as many hex digits as follow, and the b
  // would be read as part of \xFF. The lone CR must come out unchanged.
  TelnetFilter::escape(bytes("a\xFF\xFF"
                             "b\r"),
                       out);
  EXPECT_EQ(text(out),
            "a\xFF\xFF\xFF\xFF"
            "b\r");
}

}  // namespace
}  // namespace host
