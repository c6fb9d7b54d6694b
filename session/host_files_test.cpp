// Damaged host files: every one PCBoard hands the door may be missing, empty, cut short, far too
// large or garbage. Each gives its own error or a clear one, never a crash or a hang, and a USERS
// record is never written back with bytes it did not have.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "session/session_end.h"
#include "session/startup.h"
#include "session/test_board.h"

namespace session {
namespace {

using rig::BoardSession;

enum class Damage { missing, empty, truncated, oversized, random };

const char* damage_name(Damage d) {
  switch (d) {
    case Damage::missing:
      return "missing";
    case Damage::empty:
      return "empty";
    case Damage::truncated:
      return "truncated";
    case Damage::oversized:
      return "oversized";
    case Damage::random:
      return "random";
  }
  return "";
}

std::string damaged(const std::string& good, Damage d, std::mt19937& rng, std::size_t big) {
  switch (d) {
    case Damage::empty:
      return "";
    case Damage::truncated:
      return good.substr(0, good.size() / 2 + 1);
    case Damage::oversized: {
      std::string out = good;
      while (out.size() < big) out += good;
      return out;
    }
    case Damage::random: {
      std::string out(good.size() + rng() % 600, '\0');
      for (char& c : out) c = static_cast<char>(rng() % 5 == 0 ? '\n' : rng() & 0xFF);
      return out;
    }
    case Damage::missing:
      break;
  }
  return good;
}

struct Case {
  const char* file;  // below drive C:
  Damage damage;
  const char* expected;  // nullptr: the session may go on
};

TEST(DamagedHostFiles, ClearErrorsAndNoWrongWriteBack) {
  const Case cases[] = {
      {"PCB/PCBOARD.SYS", Damage::missing, "Error: [9,990] Can't open: C:\\PCB\\PCBOARD.SYS"},
      {"PCB/PCBOARD.SYS", Damage::empty,
       "Not Logged In or Invalid User Number in PCBOARD.SYS! U=0"},
      {"PCB/PCBOARD.SYS", Damage::truncated, "Not Logged In"},  // cut before the name
      {"PCB/PCBOARD.SYS", Damage::oversized, "is too large to be PCBOARD.SYS"},
      {"PCB/PCBOARD.SYS", Damage::random, "Error: "},
      {"PCB/PCBOARD.DAT", Damage::missing, "Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT"},
      {"PCB/PCBOARD.DAT", Damage::empty, "Warning: PCBOARD.DAT ends after line 0!"},
      {"PCB/PCBOARD.DAT", Damage::truncated, "Error: "},
      {"PCB/PCBOARD.DAT", Damage::oversized, nullptr},
      {"PCB/PCBOARD.DAT", Damage::random, "Error: "},
      {"PCB/USERS", Damage::missing, "Error: [9,999] Can't open: C:\\PCB\\USERS"},
      {"PCB/USERS", Damage::empty, "ATTEMPTED READ BEYOND EOF, FN=C:\\PCB\\USERS N=1 EOF=0"},
      {"PCB/USERS", Damage::truncated, nullptr},  // the caller's record is still whole
      {"PCB/USERS", Damage::oversized, nullptr},
      {"PCB/USERS", Damage::random, nullptr},
      {"PCB/TALLY.CNF", Damage::missing, "Error: [10,000] Can't open: C:\\PCB\\TALLY.CNF"},
      {"PCB/TALLY.CNF", Damage::empty, nullptr},
      {"PCB/TALLY.CNF", Damage::truncated, nullptr},
      {"PCB/TALLY.CNF", Damage::oversized, nullptr},
      {"PCB/TALLY.CNF", Damage::random, nullptr},
  };
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + damage_name(c.damage));
    BoardSession t;
    t.board();
    std::string good = t.file(c.file);
    std::size_t big = std::string_view(c.file) == "PCB/PCBOARD.SYS" ? 17u << 20 : 3u << 20;
    if (c.damage == Damage::missing) {
      std::remove(t.host.path(c.file).c_str());
    } else {
      t.host.write_file(c.file, damaged(good, c.damage, rng, big));
    }
    std::string users_before = t.file("PCB/USERS");
    t.start_remote();
    auto init = t.run([&] { door_init(*t); });
    // The error file always has the message; the local screen shows it only while PCBOARD.SYS
    // has the display on.
    std::string shown = t.take_local() + t.file("$DOOR.ERR");
    if (init.ended) {
      EXPECT_EQ(init.exit_code, 99);
      ASSERT_NE(c.expected, nullptr) << shown;
      EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
      EXPECT_EQ(t.file("PCB/USERS"), users_before);  // a fatal start writes nothing back
      continue;
    }
    if (c.expected != nullptr && std::string_view(c.expected) != "Error: ") {
      ADD_FAILURE() << "expected " << c.expected;
    }
    // A board that names no port for a remote caller loses the carrier at once; the logoff
    // work then brings the caller's dates and minutes up to date, and nothing else changes.
    bool logoff = t->state.session_over;
    auto end = t.run([&] { door_exit(*t); });
    EXPECT_EQ(end.exit_code, 0);
    std::string users_after = t.file("PCB/USERS");
    ASSERT_EQ(users_after.size(), users_before.size());
    constexpr std::size_t kCaller = UserRecord::kSize;  // the caller's record, the second
    for (std::size_t i = 0; i < users_after.size(); ++i) {
      const auto in = [i](RecordField f) {
        return i >= kCaller + f.offset && i < kCaller + f.end();
      };
      bool logoff_field = in(kUserLastDateOn) || in(kUserLastTimeOn) || in(kUserMinutesToday);
      if (!(logoff && logoff_field)) {
        EXPECT_EQ(users_after[i], users_before[i]) << "byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace session
