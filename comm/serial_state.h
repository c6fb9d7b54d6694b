// The serial driver's and carrier supervision's state: port, rings, flags.
#pragma once

namespace comm {

struct CommState {};

}  // namespace comm
