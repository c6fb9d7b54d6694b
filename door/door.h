// The door on top of the caller's session: its configuration, its state across commands and the
// last hit. Built once beside the Session; the door's operations take it in place of the Session,
// which knows nothing of the door.
#pragma once

#include "door/state.h"

namespace session {
struct Session;
}

namespace door {

struct Door {
  explicit Door(session::Session& s) : session(s) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  session::Session& session;
  DoorConfig config;
  DoorState state;
  HitRecord hit;
};

}  // namespace door
