// The process environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of a variable (names are case-sensitive); nullopt when it is not set.
  virtual std::optional<std::string> get(std::string_view name) = 0;
};

// The real environment of the process.
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) override;
};

}  // namespace host
