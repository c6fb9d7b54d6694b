// The door's own records: its configuration lines, its state across commands, the last hit.
#pragma once

namespace door {

struct DoorConfig {};
struct DoorState {};
struct HitRecord {};

}  // namespace door
