/*
 * These tests check the rig itself, so that a failure elsewhere can be put down to the code under
 * test. They look at the wiring in the machine's host parts, the session settings each start
 * leaves, the reuse of one host by two rigs in turn, and a start-up on a sample board. Mostly they
 * compare addresses: a part has to be the rig's own object, not just one that is present.
 */
#include "testing/session_rig.h"

#include <gtest/gtest.h>

#include "session/pcboard_sys.h"

namespace rig {
namespace {

TEST(SessionRigTest, OptionsWireWhatTheySay) {
  struct Case {
    const char* what;
    SessionOptions options;
    bool line;
    bool printer;
    bool faulty;
  };
  const Case cases[] = {
      {"plain", {}, false, false, false},
      {"remote", {.remote = true}, true, false, false},
      {"line", {.line_on_com1 = true}, true, false, false},
      {"printer and faults", {.faulty_files = true, .printer = true}, false, true, true},
  };
  for (const Case& c : cases) {
    SessionRig t(c.options);
    const pc::HostParts& parts = t.machine->host();
    EXPECT_EQ(parts.console, &t.screen) << c.what;
    EXPECT_EQ(parts.com[0], c.line ? &t.line : nullptr) << c.what;
    EXPECT_EQ(parts.lpt[0], c.printer ? &t.printer : nullptr) << c.what;
    EXPECT_EQ(t.faulty != nullptr, c.faulty) << c.what;
    // The cast gives both branches of the conditional a common pointer type.
    EXPECT_EQ(parts.files,
              c.faulty ? static_cast<host::FileSystem*>(t.faulty.get()) : &t.host.files())
        << c.what;
    EXPECT_EQ(&t.s->machine, t.machine.get()) << c.what;
  }
}

TEST(SessionRigTest, StartSettingsForLocalAndRemoteSessions) {
  SessionRig local({.start = Start::session});
  EXPECT_TRUE(local->state.local_mode);
  EXPECT_EQ(local->state.session_mode, 'K');
  EXPECT_TRUE(local->sys.display_on());
  EXPECT_EQ(local->config.idle_timeout_minutes, 1);

  // Each rig here has its own fake host, so two can be alive at once without sharing a line or
  // clock.
  for (const Backend b : {Backend::interrupt, Backend::bios}) {
    SessionRig remote({.remote = true, .backend = b, .start = Start::session});
    EXPECT_FALSE(remote->state.local_mode);
    EXPECT_EQ(remote->state.session_mode, '-');
    EXPECT_EQ(remote->state.use_bios_serial, b == Backend::bios);
    EXPECT_EQ(remote->config.comm_port, 1);
    SessionRig line({.remote = true, .backend = b, .start = Start::line});
    EXPECT_EQ(line->sys.connect_speed(), "19200");
    EXPECT_EQ(line->state.use_bios_serial, b == Backend::bios);
  }
}

TEST(SessionRigTest, ASharedHostIsWiredAfreshAndLetGo) {
  FakeHost shared;
  {
    // The inner block ends this rig's life before the checks on the host it leaves behind.
    SessionRig first({.faulty_files = true, .printer = true, .host = &shared});
    EXPECT_EQ(&first.host, &shared);
    // Moves the clock to 12:01:30 and leaves a callback set, so the checks below can tell a real
    // reset from a host that was never touched.
    first.host.clock.advance_ms(90'000);
    first.host.clock.on_idle = [](int) {};
  }
  EXPECT_EQ(shared.parts().console, nullptr);
  EXPECT_EQ(shared.parts().lpt[0], nullptr);
  EXPECT_EQ(shared.parts().files, &shared.files());
  EXPECT_FALSE(shared.clock.on_idle);

  SessionRig second({.remote = true, .host = &shared});
  EXPECT_EQ(shared.parts().com[0], &second.line);
  EXPECT_EQ(shared.clock.now().hour, 12);
  // It would be 1 if the first rig's 90 seconds had been carried over.
  EXPECT_EQ(shared.clock.now().minute, 0);
}

TEST(SessionRigTest, ASampleBoardIsThereBeforeTheStartUp) {
  // Without remote, COM1 has to be wired explicitly for the remote start-up below. The start
  // option stays at none, so that start-up does the setting up.
  SessionRig t({.line_on_com1 = true, .board = sample_board_options()});
  ASSERT_TRUE(t.written_board.ok) << t.written_board.error;
  EXPECT_TRUE(t.host.exists("PCB/PCBOARD.DAT"));
  t.start_remote();
  // run turns a ProgramEnd into ended = true, so an early exit fails the check instead of leaving
  // the test as an exception.
  EXPECT_FALSE(t.run([&] { session::read_pcboard_sys(*t); }).ended);
  EXPECT_EQ(t->sys.login_minute(), kLoginMinute);
}

}  // namespace
}  // namespace rig
