// The process's standard error: the lines a sysop reads at a shell or in the host's log.
#pragma once

#include <string>
#include <string_view>

namespace host {

class ErrorStream {
 public:
  virtual ~ErrorStream() = default;
  virtual void write(std::string_view bytes) = 0;
};

// File descriptor 2. While held (a full-screen console draws on the terminal that standard error
// also goes to, and would hide or tear the lines) what is written waits, and goes out on release.
class ProcessErrorStream final : public ErrorStream {
 public:
  ProcessErrorStream() = default;
  ~ProcessErrorStream() override;
  ProcessErrorStream(const ProcessErrorStream&) = delete;
  ProcessErrorStream& operator=(const ProcessErrorStream&) = delete;

  void write(std::string_view bytes) override;
  // Holds when standard error is a terminal (the one a full-screen console takes over).
  void hold_if_terminal();
  void release();

 private:
  bool held_ = false;
  std::string waiting_;
};

}  // namespace host
