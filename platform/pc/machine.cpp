#include "platform/pc/machine.h"

#include "platform/host/clock.h"

namespace pc {

Machine::Machine(const HostParts& parts)
    : cpu(*this),
      pic(*this),
      dos(*this),
      screen(*this),
      keyboard(*this),
      serial(*this),
      printer(*this),
      host_(parts) {}

void Machine::service_interrupts() {}

void Machine::give_up_time_slice() {
  if (host_.clock != nullptr) host_.clock->idle({}, 5);
  service_interrupts();
}

}  // namespace pc
