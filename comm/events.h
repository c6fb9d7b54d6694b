// What the serial driver and the carrier supervision tell the layers above them. The session
// installs its answers at start-up (session::Services); comm calls nothing above it directly.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

namespace comm {

class Events {
 public:
  virtual ~Events() = default;

  // The caller sent Ctrl-K. Called at interrupt time.
  virtual void abort_output() = 0;
  // The session ends for a reason the caller and the caller log are told, on a line of its own
  // ("Carrier Lost ...", "Keyboard Time Expired!").
  virtual void session_ending(std::string_view message) = 0;
  // The keyboard time-out is near: a bell through the console's output path.
  virtual void idle_warning() = 0;
  // The caller's minutes left, for the status row.
  virtual std::int32_t minutes_left() = 0;
  // A failure the session cannot survive; must not return (the fatal path ends the program).
  virtual void fatal_error(std::string_view message) = 0;
};

// The fatal path as comm calls it. An answer that came back anyway must not let the driver go on
// with a port it could not set up.
[[noreturn]] inline void fatal_error(Events& events, std::string_view message) {
  events.fatal_error(message);
  std::terminate();
}

}  // namespace comm
