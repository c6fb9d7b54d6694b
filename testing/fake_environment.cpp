/*
 * Answers from the map alone: an unset name gives nullopt, an empty value "".
 */
#include "testing/fake_environment.h"

namespace rig {

std::optional<std::string> FakeEnvironment::get(std::string_view name) {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace rig
