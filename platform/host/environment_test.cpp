/*
 * Checks against the real process environment that a variable set to nothing and one not set get
 * different answers.
 */
#include "platform/host/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace host {
namespace {

TEST(EnvironmentTest, ProcessEnvironmentTellsUnsetFromEmpty) {
  ::setenv("TALLYSCOPE_TEST_SET", "value", 1);
  ::setenv("TALLYSCOPE_TEST_EMPTY", "", 1);
  ::unsetenv("TALLYSCOPE_TEST_UNSET");
  // env keeps no copy of the variables; get asks the process when called.
  ProcessEnvironment env;
  EXPECT_EQ(env.get("TALLYSCOPE_TEST_SET"), "value");
  EXPECT_EQ(env.get("TALLYSCOPE_TEST_EMPTY"), "");
  EXPECT_EQ(env.get("TALLYSCOPE_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(env.get("tallyscope_test_set"), std::nullopt);  // names are case-sensitive
  ::unsetenv("TALLYSCOPE_TEST_SET");
  ::unsetenv("TALLYSCOPE_TEST_EMPTY");
}

}  // namespace
}  // namespace host
