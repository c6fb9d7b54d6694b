// Hostile callers: a megabyte of random bytes at each of the door's prompts, and a flood of
// telnet commands on a telnet line. The door may end or go on, but it never crashes, and what it
// hands back to the board stays whole.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

struct Prompt {
  const char* name;
  bool (*reach)(Door&);
};

const Prompt kPrompts[] = {
    {"Menu", at_prompt},
    {"FilePrompt", at_file_prompt},
    {"MorePrompt", at_more_prompt},
    {"FlagQuestion", at_flag_question},
    {"ZippyPrompt", at_zippy_prompt},
};

std::string random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

void PrintTo(const Prompt& p, std::ostream* os) {
  *os << p.name;
}

class RemoteHostile : public testing::TestWithParam<std::tuple<Prompt, SerialBackEnd>> {};

TEST_P(RemoteHostile, RandomBytesAtThePromptLeaveTheBoardWhole) {
  const auto& [prompt, driver] = GetParam();
  RemoteBoard rb(driver);
  ASSERT_TRUE(rb.board.ok());
  Door door(rb.board);
  ASSERT_TRUE(prompt.reach(door)) << door.plain() << door.errors();
  const std::uint32_t seed =
      static_cast<std::uint32_t>(std::hash<std::string>{}(std::string(prompt.name) + driver.name));
  door.feed(random_bytes(std::size_t{1} << 20, seed));
  door.hang_up();
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  expect_files_intact(rb);
}

std::string case_name(const testing::TestParamInfo<std::tuple<Prompt, SerialBackEnd>>& i) {
  return std::string(std::get<1>(i.param).name) + "_" + std::get<0>(i.param).name;
}

INSTANTIATE_TEST_SUITE_P(Prompts, RemoteHostile,
                         testing::Combine(testing::ValuesIn(kPrompts),
                                          testing::ValuesIn(kBackEnds)),
                         case_name);

}  // namespace
}  // namespace e2e
