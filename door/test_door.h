// A session and the door on it for the door's tests: a fake host with drive C:, a scripted local
// keyboard and a record of the local screen, a transfer log and a caller. Local session: what the
// caller sees is what the local screen shows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "comm/local_console.h"
#include "comm/serial.h"
#include "door/door.h"
#include "platform/pc/machine.h"
#include "session/services.h"
#include "session/session.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"
#include "testing/fake_line.h"
#include "testing/faulty_files.h"

namespace door::testing {

inline constexpr std::string_view kLogName = "XFER.LOG";

// The scripted keyboard as a person types: a key comes only once the door is waiting for one
// (the clock has moved since the last key: output never waits, the key reader does), so keys
// are not typed ahead into a scan. The keyboard runs out only once the door has taken every key,
// those the output path already moved into the local type-ahead included.
class Keys : public rig::FakeConsole {
 public:
  bool read_key(std::uint16_t& key_word) override {
    if (clock != nullptr && clock->monotonic_ms() == last_key_ms_) return false;
    if (!FakeConsole::read_key(key_word)) return false;
    if (clock != nullptr) last_key_ms_ = clock->monotonic_ms();
    return true;
  }
  bool input_ended() const override {
    return FakeConsole::input_ended() && (typeahead == nullptr || typeahead->empty());
  }
  void attach(host::Clock& c, const support::PStr<255>& door_typeahead) {
    clock = &c;
    last_key_ms_ = c.monotonic_ms();
    typeahead = &door_typeahead;
  }

  host::Clock* clock = nullptr;
  const support::PStr<255>* typeahead = nullptr;

 private:
  std::int64_t last_key_ms_ = -1;
};

class TestDoor {
 public:
  TestDoor() : TestDoor(nullptr) {}
  // keyboard: a console of the test's own in place of the plain scripted one. remote: a caller
  // on COM1 through the interrupt-driven driver (the test feeds line). faults: the files go
  // through a fault-injecting wrapper (faulty).
  explicit TestDoor(Keys* keyboard, bool remote = false, bool faults = false)
      : screen(keyboard != nullptr ? *keyboard : own) {
    host.parts().console = &screen;
    if (remote) host.parts().com[0] = &line;
    if (faults) {
      faulty = std::make_unique<rig::FaultyFiles>(host.files());
      host.use_files(faulty.get());
    }
    machine = std::make_unique<pc::Machine>(host.parts());
    services.reset();  // it is installed in the session it replaces
    s = std::make_unique<session::Session>(*machine);
    services = std::make_unique<session::Services>(*s);
    door = std::make_unique<Door>(*s);
    comm::init_local_console(*s);
    screen.attach(host.clock, s->console.local_typeahead);
    s->sys.record.fill(' ');
    s->sys.set_display_on(true);
    s->sys.set_caller_alarm(true);
    s->sys.set_user_number(5);
    s->sys.set_time_allowed(60);
    const host::WallTime now = host.clock.now();
    s->sys.set_login_minute(static_cast<std::uint16_t>(now.hour * 60 + now.minute));
    s->sys.set_added_minutes(0);
    s->sys.set_credit_minutes(0);
    s->sys.set_minutes_adjust(0);
    s->state.session_mode = 'K';
    s->state.local_mode = true;
    s->state.security_level = 20;
    s->user.set_name("JOHN SMITH");
    s->state.user_name = "JOHN SMITH";
    s->user.set_page_length(23);
    s->config.transfer_log_path = std::make_unique<std::string>(kLogName);
    // A wait for a key that no script answers ends after a minute of the fake clock.
    s->config.idle_timeout_minutes = 1;
    if (remote) {
      s->state.local_mode = false;
      s->state.use_bios_serial = false;
      s->state.session_mode = '-';
      s->config.comm_port = 1;
      comm::comm_open(*s);
    }
  }

  session::Session& operator*() { return *s; }
  session::Session* operator->() { return s.get(); }

  void log(std::string_view bytes) { host.write_file(kLogName, bytes); }

  // Everything written to the local screen since the last call.
  std::string take_local() {
    std::string out = screen.output();
    screen.clear_output();
    return out;
  }

  rig::FakeHost host;
  std::unique_ptr<rig::FaultyFiles> faulty;
  Keys own;
  Keys& screen;
  rig::FakeLine line;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<session::Session> s;
  std::unique_ptr<session::Services> services;
  std::unique_ptr<Door> door;  // the door on s
};

// Occurrences of needle in text.
inline int count_of(std::string_view text, std::string_view needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

}  // namespace door::testing
