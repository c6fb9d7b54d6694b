/*
 * Checks that the process's own variables stay hidden, that a second set replaces the first, and
 * that unset removes the name.
 */
#include "testing/fake_environment.h"

#include <gtest/gtest.h>

namespace rig {
namespace {

TEST(FakeEnvironmentTest, HoldsOnlyWhatIsSet) {
  FakeEnvironment env;
  EXPECT_EQ(env.get("PATH"), std::nullopt);
  env.set("PCBDOOR", "FILE.ZIP");
  env.set("PCBDOOR", "OTHER.ZIP");
  EXPECT_EQ(env.get("PCBDOOR"), "OTHER.ZIP");
  env.unset("PCBDOOR");
  EXPECT_EQ(env.get("PCBDOOR"), std::nullopt);
}

}  // namespace
}  // namespace rig
