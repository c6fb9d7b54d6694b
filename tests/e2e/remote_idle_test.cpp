// A caller who stops typing: with a keyboard time-out of one minute the door rings four warning
// bells, says "Keyboard Time Expired!", does the log-off work and ends. This takes a minute of
// real time, so both serial back ends run side by side in one test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

constexpr std::string_view kExpired = "Keyboard Time Expired!";

struct IdleCaller {
  explicit IdleCaller(const SerialBackEnd& d)
      // Equal speeds: the hang-up hold is half a second, which keeps the test short.
      : driver(d), rb(d, {"--idle", "1", "--connect", "14400", "--port-speed", "14400"}) {
    DoorOptions o;
    o.bound = std::chrono::seconds(75);
    door = std::make_unique<Door>(rb.board, o);
  }
  SerialBackEnd driver;
  RemoteBoard rb;
  std::unique_ptr<Door> door;
  std::size_t waiting_from = 0;  // in raw(): where the door began to wait for the command key
};

TEST(RemoteIdle, KeyboardTimeOutRingsFourBellsThenEndsTheSession) {
  IdleCaller callers[] = {IdleCaller(kInterruptDriver), IdleCaller(kBiosDriver)};
  for (IdleCaller& c : callers) {
    ASSERT_TRUE(c.rb.board.ok());
    ASSERT_TRUE(c.door->expect("Your Command")) << c.driver.name << c.door->errors();
    ASSERT_TRUE(c.door->expect("? ")) << c.driver.name;
  }
  for (IdleCaller& c : callers) {
    c.waiting_from = c.door->raw().rfind("? ");
    ASSERT_NE(c.waiting_from, std::string::npos);
  }
  for (IdleCaller& c : callers) {
    SCOPED_TRACE(c.driver.name);
    ASSERT_TRUE(c.door->expect(kExpired)) << c.door->plain();
    ASSERT_TRUE(c.door->expect("Thank you for calling Tallyscope Sample Board, JOHN!"));
    ASSERT_TRUE(c.door->expect("Minutes Used: "));
    EXPECT_EQ(c.door->wait_exit(), 0) << c.door->errors();

    const std::string& raw = c.door->raw();
    const std::size_t expired = raw.find(kExpired, c.waiting_from);
    ASSERT_NE(expired, std::string::npos);
    // The bells of the last 90 seconds: at the 2nd, 30th, 55th and 58th second of the wait.
    const std::string waited = raw.substr(c.waiting_from, expired - c.waiting_from);
    EXPECT_EQ(count_of(waited, "\a"), 4) << testing::PrintToString(waited);
    EXPECT_NE(without_sequences(raw).find("\a\r\nKeyboard Time Expired!\r\n"), std::string::npos);
    expect_logged_off(c.rb, kExpired);
    EXPECT_EQ(c.rb.board.read("PCBSTUFF.KBD"), "");
  }
}

}  // namespace
}  // namespace e2e
