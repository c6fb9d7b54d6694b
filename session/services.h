// The session's answers to the layers below it: where the diagnostic lines of support and file
// access go, and what becomes of the serial driver's and the carrier supervision's reports.
// Built once next to the Session (main, the test rig), which it is installed into for its
// lifetime.
#pragma once

#include <cstdint>
#include <string_view>

#include "comm/events.h"
#include "support/context.h"

namespace session {

struct Session;

class Services final : public support::Diagnostics, public comm::Events {
 public:
  explicit Services(Session& s);
  ~Services() override;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  void diagnostic(std::string_view text) override;
  void local_message(std::string_view text) override;
  bool local_reader() override;

  void abort_output() override;
  void session_ending(std::string_view message) override;
  void idle_warning() override;
  std::int32_t minutes_left() override;
  void fatal_error(std::string_view message) override;

 private:
  Session& s_;
};

}  // namespace session
