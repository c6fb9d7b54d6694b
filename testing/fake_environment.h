// An environment a test fills in: a map of variables, and nothing else is visible.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/environment.h"

namespace rig {

class FakeEnvironment final : public host::Environment {
 public:
  std::optional<std::string> get(std::string_view name) override;
  void set(std::string_view name, std::string_view value) { vars_[std::string(name)] = value; }
  void unset(std::string_view name) { vars_.erase(std::string(name)); }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace rig
