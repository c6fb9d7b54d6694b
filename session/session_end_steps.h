// The steps of door_exit, shared with the fatal path: each step is started at most once, so a
// failure inside one (or a second call while the door is ending) never runs it again.
#pragma once

namespace session {

struct Session;

// Runs the steps of door_exit that have not been started, in their order.
void run_exit_steps(Session& s);

// Runs the write-backs of door_exit (the USERS record, PCBOARD.SYS) that have not been started;
// the fatal path calls it when it interrupts an ending door.
void finish_exit_write_backs(Session& s);

}  // namespace session
