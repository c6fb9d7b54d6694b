#include "platform/host/environment.h"

#include <cstdlib>

namespace host {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) {
  const std::string key(name);
  const char* v = std::getenv(key.c_str());  // NOLINT(concurrency-mt-unsafe): single-threaded.
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> FakeEnvironment::get(std::string_view name) {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace host
