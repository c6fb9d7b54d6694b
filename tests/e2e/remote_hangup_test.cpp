// A caller who hangs up anywhere in the door: the door notices the lost line, does the board's
// log-off work itself and ends with exit code 0, with either serial back end.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "door_process.h"
#include "remote_session.h"

namespace e2e {
namespace {

// Where the caller is when the line drops, and how it drops.
struct HangUpPlace {
  const char* name;
  std::vector<std::string> board_options;
  bool (*reach)(Door&);
  bool close_altogether;  // the socket closed, else only the caller's sending side
};

// A long listing running non-stop, a good way into it.
bool in_listing(Door& door) {
  if (!at_more_prompt(door)) return false;
  door.send("ns\r");
  for (int line = 0; line < 100; ++line) {
    if (!door.expect(kCallerName)) return false;
  }
  return true;
}

const HangUpPlace kPlaces[] = {
    {"Menu", {}, at_prompt, true},
    {"FilePrompt", {}, at_file_prompt, false},
    {"Scan", {"--no-index", "--size", "6M"}, in_scan, false},
    {"MorePrompt", {}, at_more_prompt, true},
    {"FlagQuestion", {}, at_flag_question, false},
    {"Listing", {"--lines", "4000"}, in_listing, true},
};

void PrintTo(const HangUpPlace& p, std::ostream* os) {
  *os << p.name;
}

class RemoteHangUp : public testing::TestWithParam<std::tuple<HangUpPlace, SerialBackEnd>> {};

TEST_P(RemoteHangUp, EndsWithTheLogOffWorkDone) {
  const auto& [place, driver] = GetParam();
  RemoteBoard rb(driver, place.board_options);
  ASSERT_TRUE(rb.board.ok());
  Door door(rb.board);
  ASSERT_TRUE(place.reach(door)) << door.plain() << door.errors();
  if (place.close_altogether) {
    door.close_line();
  } else {
    door.hang_up();
  }
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  expect_logged_off(rb, "Carrier Lost ...");
  EXPECT_EQ(rb.board.read("PCBSTUFF.KBD"), "");
}

std::string place_name(const testing::TestParamInfo<std::tuple<HangUpPlace, SerialBackEnd>>& i) {
  return std::string(std::get<1>(i.param).name) + "_" + std::get<0>(i.param).name;
}

INSTANTIATE_TEST_SUITE_P(Places, RemoteHangUp,
                         testing::Combine(testing::ValuesIn(kPlaces), testing::ValuesIn(kBackEnds)),
                         place_name);

}  // namespace
}  // namespace e2e
