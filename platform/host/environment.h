// The process environment, and a fake one a test fills in.
#pragma once

#include <map>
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

// A map a test fills in; nothing else is visible.
class FakeEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) override;
  void set(std::string_view name, std::string_view value) { vars_[std::string(name)] = value; }
  void unset(std::string_view name) { vars_.erase(std::string(name)); }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace host
