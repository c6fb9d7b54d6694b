// A session for the door's tests: a fake host with drive C:, a scripted local keyboard and a
// record of the local screen, a transfer log and a caller. Local session: what the caller sees is
// what the local screen shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/door.h"
#include "platform/host/clock.h"
#include "testing/fake_console.h"
#include "testing/session_rig.h"
#include "testing/text.h"

namespace rig {

// The scripted keyboard as a person types: a key comes only once the door is waiting for one
// (the clock has moved since the last key: output never waits, the key reader does), so keys
// are not typed ahead into a scan.
class Keys : public FakeConsole {
 public:
  bool read_key(std::uint16_t& key_word) override {
    if (clock != nullptr && clock->monotonic_ms() == last_key_ms_) return false;
    if (!FakeConsole::read_key(key_word)) return false;
    if (clock != nullptr) last_key_ms_ = clock->monotonic_ms();
    return true;
  }
  void attach(host::Clock& c) {
    clock = &c;
    last_key_ms_ = c.monotonic_ms();
  }

  host::Clock* clock = nullptr;

 private:
  std::int64_t last_key_ms_ = -1;
};

// The door's keyboard when the test brings none, made before the rig that wires it in.
struct OwnKeys {
  Keys own;
};

class TestDoor : private OwnKeys, public SessionRig {
 public:
  static constexpr std::string_view kLogName = "XFER.LOG";

  TestDoor() : TestDoor(nullptr) {}
  // keyboard: a console of the test's own in place of the plain scripted one. remote: a caller
  // on COM1 through the interrupt-driven driver (the test feeds line). faults: the files go
  // through a fault-injecting wrapper (faulty).
  explicit TestDoor(Keys* keyboard, bool remote = false, bool faults = false)
      : SessionRig({.remote = remote,
                    .faulty_files = faults,
                    .console = keyboard != nullptr ? keyboard : &own,
                    .start = Start::session}),
        screen(keyboard != nullptr ? *keyboard : own),
        door(std::make_unique<door::Door>(*s)) {
    screen.attach(host.clock);
    s->sys.set_user_number(5);
    s->sys.set_time_allowed(60);
    const host::WallTime now = host.clock.now();
    s->sys.set_login_minute(static_cast<std::uint16_t>(now.hour * 60 + now.minute));
    s->sys.set_added_minutes(0);
    s->sys.set_credit_minutes(0);
    s->sys.set_minutes_adjust(0);
    s->state.security_level = 20;
    s->user.set_name("JOHN SMITH");
    s->state.user_name = "JOHN SMITH";
    s->user.set_page_length(23);
    s->config.transfer_log_path = std::make_unique<std::string>(kLogName);
  }

  void log(std::string_view bytes) { host.write_file(kLogName, bytes); }

  // The rig's screen, as the door's keyboard.
  Keys& screen;
  std::unique_ptr<door::Door> door;  // the door on s
};

}  // namespace rig
