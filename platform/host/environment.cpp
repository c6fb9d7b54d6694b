/*
 * Looks variables up with getenv, copying the name first because a string_view need not end in a
 * null.
 */
#include "platform/host/environment.h"

#include <cstdlib>

namespace host {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) {
  const std::string key(name);
  const char* v = std::getenv(key.c_str());  // NOLINT(concurrency-mt-unsafe): single-threaded.
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace host
