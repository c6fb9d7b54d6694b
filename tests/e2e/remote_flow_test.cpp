// The caller's flow keys in the middle of a long listing: Ctrl-S holds the output until the next
// byte, which is swallowed; Ctrl-K throws the queued output away and ends the listing. The
// interrupt driver acts on both as they arrive; the BIOS driver takes them as ordinary keys, which
// the next prompt then sees. A Ctrl-S that nothing follows is ended by the keyboard time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

constexpr std::string_view kEnterPause = "Press (Enter) to continue:";
constexpr char kCtrlS = '\x13';
constexpr char kCtrlK = '\x0b';

// A line that takes no byte for this long has lost its carrier (pc::Uart::kStallLimitMs).
constexpr std::chrono::seconds kLineStall{60};
// The carrier loss confirmed (a second), the logoff work and the hang-up.
constexpr std::chrono::seconds kEndingMargin{15};

// The caller's activity list running non-stop, with the caller about to stop reading: a log big
// enough that the list is far longer than what the line can hold while the caller reads nothing.
// More board options may follow (a later one wins), and the session may be given longer.
struct FlowingList {
  explicit FlowingList(const SerialBackEnd& driver, std::vector<std::string> more = {},
                       std::chrono::seconds bound = kSessionBound)
      : rb(driver, board_options(std::move(more))), door(rb.board, flow_options(bound)) {}

  static std::vector<std::string> board_options(std::vector<std::string> more) {
    more.insert(more.begin(), {"--lines", "8000"});
    return more;
  }

  static DoorOptions flow_options(std::chrono::seconds bound) {
    DoorOptions o;
    o.bound = bound;
    o.line_send_buffer = 4096;
    return o;
  }

  // Starts the list and reads its first lines; false when the door did not get there.
  bool start() {
    if (!rb.board.ok() || !at_prompt(door)) return false;
    door.send("Y");
    if (!door.expect("Number of hits: ") || !door.expect("\r\n")) return false;
    const std::string seen = door.plain();
    hits = std::stoi(seen.substr(seen.rfind("Number of hits: ") + 16));
    if (!at_prompt(door)) return false;
    door.send("S");
    if (!door.expect("FUN User Name")) return false;
    list_from = door.plain().rfind("FUN User Name");
    if (!door.expect("More:") || !door.expect("non-stop? ")) return false;
    door.settle();
    door.send("ns\r");
    return door.expect(kCallerName);
  }

  // Lines of the list the caller has received so far.
  int lines_seen() const {
    const std::string seen = door.plain();
    return count_of(std::string_view(seen).substr(list_from), kCallerName);
  }

  RemoteBoard rb;
  Door door;
  int hits = 0;
  std::size_t list_from = 0;
};

class RemoteFlow : public testing::TestWithParam<SerialBackEnd> {};

TEST_P(RemoteFlow, CtrlSHoldsTheOutputUntilTheNextByteWhichIsSwallowed) {
  const SerialBackEnd driver = GetParam();
  struct Case {
    std::string_view next;  // what the caller sends after the Ctrl-S
  };
  for (const Case& c : {Case{"x"}, Case{"\x13"}}) {
    SCOPED_TRACE(testing::Message() << "byte after Ctrl-S: " << int(c.next[0]));
    FlowingList list(driver);
    ASSERT_TRUE(list.start()) << list.door.plain();
    ASSERT_GT(list.hits, 1000);
    list.door.send(std::string(1, kCtrlS));
    if (driver.interrupt) {
      // What was already on its way still arrives; then nothing until the caller sends again.
      ASSERT_TRUE(list.door.quiet_for(750, 20000));
      EXPECT_EQ(list.door.plain().find(kEnterPause, list.list_from), std::string::npos);
      EXPECT_LT(list.lines_seen(), list.hits);
      list.door.send(c.next);
    }
    ASSERT_TRUE(list.door.expect(kEnterPause));
    EXPECT_EQ(list.lines_seen(), list.hits);  // the held output was kept, not lost
    if (!driver.interrupt) list.door.send(c.next);
    list.door.settle();
    const std::string seen = list.door.plain();
    const std::string after_pause = seen.substr(seen.rfind(kEnterPause) + kEnterPause.size());
    if (driver.interrupt) {
      // Neither the stop byte nor the byte that released the output reached the prompt.
      EXPECT_EQ(after_pause.find_first_of("x\x18"), std::string::npos) << after_pause;
    } else {
      // The BIOS driver keeps them: the prompt refuses the control key and echoes the letter.
      const std::string refused = "\x18\x18\x18\b\b\b   \b\b\b";
      std::string want = refused;
      want += c.next == "x" ? "x" : refused;
      EXPECT_NE(after_pause.find(want), std::string::npos) << after_pause;
    }
    list.door.send("\r");
    ASSERT_TRUE(list.door.expect("Number of hits: "));  // back in the hit menu
    ASSERT_TRUE(at_prompt(list.door));
    list.door.send("Q");
    ASSERT_TRUE(at_prompt(list.door));
    list.door.send("E");
    EXPECT_EQ(list.door.wait_exit(), 0) << list.door.errors();
  }
}

TEST_P(RemoteFlow, CtrlKEndsTheListingAndTheNextPromptIsDrawnAfterIt) {
  const SerialBackEnd driver = GetParam();
  FlowingList list(driver);
  ASSERT_TRUE(list.start()) << list.door.plain();
  list.door.send(std::string(1, kCtrlK));
  if (driver.interrupt) {
    // The queued lines were dropped at once and no further line of the list was sent.
    ASSERT_TRUE(list.door.expect("^K"));
    const std::size_t mark = list.door.plain().size();
    ASSERT_TRUE(list.door.expect(kEnterPause));
    EXPECT_LT(list.lines_seen(), list.hits);
    EXPECT_EQ(list.door.plain().find(kCallerName, mark), std::string::npos);
  } else {
    // An ordinary byte to the BIOS driver: the list runs to its end, and the pause that reads
    // the Ctrl-K shows "^K" and draws itself again.
    ASSERT_TRUE(list.door.expect(kEnterPause));
    EXPECT_EQ(list.lines_seen(), list.hits);
    ASSERT_TRUE(list.door.expect("^K"));
    ASSERT_TRUE(list.door.expect(kEnterPause));
  }
  EXPECT_EQ(count_of(std::string_view(list.door.plain()).substr(list.list_from), "^K"), 1);
  list.door.settle();
  list.door.send("\r");
  ASSERT_TRUE(list.door.expect("Number of hits: "));
  ASSERT_TRUE(list.door.expect("[Q]uit."));
  ASSERT_TRUE(at_prompt(list.door));
  list.door.send("Q");
  ASSERT_TRUE(at_prompt(list.door));
  list.door.send("E");
  EXPECT_EQ(list.door.wait_exit(), 0) << list.door.errors();
}

TEST_P(RemoteFlow, ACallerWhoStopsReadingIsTakenAsGoneWithinTheLinesBound) {
  // No keyboard time-out, and a list several times longer than the line and the door's buffers
  // hold: only the line's own bound ends the session, the same for both drivers, and the logoff
  // work after it does not wait on the line again.
  FlowingList list(
      GetParam(),
      {"--lines", "40000", "--idle", "0", "--connect", "14400", "--port-speed", "14400"},
      std::chrono::seconds(240));
  ASSERT_TRUE(list.start()) << list.door.plain();
  list.door.stop_reading();
  EXPECT_EQ(list.door.wait_exit_within(kLineStall + kEndingMargin), 0) << list.door.errors();
  expect_logged_off(list.rb, "Carrier Lost ...");
}

TEST(RemoteFlowHeld, CtrlSAndThenSilenceEndsAfterOneKeyboardTimeOut) {
  // The caller holds the output and says nothing more: one keyboard time-out (a minute) ends the
  // session, and the logoff texts do not wait it out again. Equal speeds: a short hang-up.
  FlowingList list(kInterruptDriver,
                   {"--idle", "1", "--connect", "14400", "--port-speed", "14400"});
  ASSERT_TRUE(list.start()) << list.door.plain();
  list.door.send(std::string(1, kCtrlS));
  EXPECT_EQ(list.door.wait_exit(), 0) << list.door.errors();
  EXPECT_NE(list.door.plain().find("Keyboard Time Expired!"), std::string::npos);
  expect_logged_off(list.rb, "Keyboard Time Expired!");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RemoteFlow, testing::ValuesIn(kBackEnds), back_end_name);

}  // namespace
}  // namespace e2e
