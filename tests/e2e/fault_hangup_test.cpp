// A caller who is gone, wherever the door was: the connection closes under it, or the host hangs
// up and sends SIGHUP as it does for a native door. Every case must end the door with exit code 0
// well before the host's SIGKILL, with PCBoard's logoff work done: the logoff lines in the caller
// log, the USERS record brought up to date and a PCBOARD.SYS that says the caller has left.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "door_process.h"
#include "fault_checks.h"
#include "fault_places.h"

namespace e2e {
namespace {

enum class HangUp { line_closed, sighup };

struct PlaceCase {
  Place place;
  const char* name;
};

constexpr PlaceCase kPlaces[] = {
    {Place::menu, "Menu"},
    {Place::file_prompt, "FilePrompt"},
    {Place::zippy_prompt, "ZippyPrompt"},
    {Place::file_hits_menu, "FileHitsMenu"},
    {Place::user_hits_menu, "UserHitsMenu"},
    {Place::more_prompt, "MorePrompt"},
    {Place::enter_pause, "EnterPause"},
    {Place::flag_question, "FlagQuestion"},
    {Place::mid_scan, "MidScan"},
    {Place::mid_listing, "MidListing"},
};

constexpr std::size_t kCallerRecord = 1;  // JOHN SMITH, counted from 0
constexpr std::string_view kCallerName = "JOHN SMITH";
constexpr int kMinutesOnBefore = 12;  // the caller logged on this long before the door started

class CallerGone : public testing::TestWithParam<std::tuple<PlaceCase, HangUp>> {};

TEST_P(CallerGone, DoorEndsWithTheLogoffWorkDone) {
  const auto [place_case, how] = GetParam();
  const Place place = place_case.place;
  const int login = (minute_now() + 1440 - kMinutesOnBefore) % 1440;
  Board board({"--login", hh_mm(login)});
  ASSERT_TRUE(board.ok());
  // A log whose whole scan takes far longer than the host waits: the hang-up must stop it.
  if (place == Place::mid_scan) grow_log(board, 96u << 20);
  if (place == Place::mid_listing) grow_log(board, 2u << 20);
  const std::string users_before = board.read("USERS");
  const std::string sys_before = board.read("PCBOARD.SYS");
  ASSERT_EQ(users_before.size(), 6 * kUserSize);

  Door door(board);
  ASSERT_TRUE(go_to(door, place, kCallerName)) << door.plain() << door.errors();
  int code = -1;
  if (how == HangUp::line_closed) {
    door.close_line();
    code = door.wait_exit_within(std::chrono::seconds(10));
  } else {
    door.signal(SIGHUP);
    code = door.wait_exit_as_host();
  }
  EXPECT_EQ(code, 0) << door.errors();

  const std::vector<std::string> log = caller_log_lines(board.read("CALLER"));
  ASSERT_EQ(log.size(), 4u) << board.read("CALLER");
  EXPECT_EQ(trimmed(log[0]), "      Carrier Lost ...");
  const Logoff logoff = logoff_at(log, 1, kCallerName);
  ASSERT_TRUE(logoff.found);
  EXPECT_EQ(log[3], kAsterisks);

  const std::string users = board.read("USERS");
  ASSERT_EQ(users.size(), users_before.size());
  for (std::size_t r = 0; r < 6; ++r) {
    const std::string old_record = users_before.substr(r * kUserSize, kUserSize);
    const std::string record = users.substr(r * kUserSize, kUserSize);
    if (r == kCallerRecord) {
      expect_logged_off_record(old_record, record, logoff, login);
    } else {
      EXPECT_EQ(record, old_record) << "USERS record " << r + 1;
    }
  }
  expect_blanked_sys(sys_before, board.read("PCBOARD.SYS"));
  EXPECT_FALSE(board.exists("PCBOARD.$$$"));
}

std::string case_name(const testing::TestParamInfo<CallerGone::ParamType>& info) {
  const auto& [place, how] = info.param;
  return std::string(place.name) + (how == HangUp::line_closed ? "LineClosed" : "Sighup");
}

INSTANTIATE_TEST_SUITE_P(Everywhere, CallerGone,
                         testing::Combine(testing::ValuesIn(kPlaces),
                                          testing::Values(HangUp::line_closed, HangUp::sighup)),
                         case_name);

}  // namespace
}  // namespace e2e
