/*
 * Opens a host path for output only and wraps its descriptor in a line that never has input and
 * whose carrier, CTS and DSR always read as on.
 */
#include "platform/host/files_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

class PrinterLine final : public LineDevice {
 public:
  // Takes ownership of fd; copying is deleted because two owners would close the same descriptor
  // twice.
  explicit PrinterLine(int fd) : fd_(fd) {}
  ~PrinterLine() override { ::close(fd_); }
  PrinterLine(const PrinterLine&) = delete;
  PrinterLine& operator=(const PrinterLine&) = delete;

  void pump() override {}
  std::size_t read(std::span<std::uint8_t>) override { return 0; }
  [[nodiscard]] std::size_t available() const override { return 0; }
  std::size_t write(std::span<const std::uint8_t> bytes) override {
    // Loops only when a signal interrupts the write before any byte is taken; a short count goes
    // straight back, as nothing is queued here.
    for (;;) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return 0;  // busy or broken: nothing taken
    }
  }
  void flush(int) override {}
  bool carrier() override { return true; }
  bool cts() override { return true; }
  bool dsr() override { return true; }
  void set_dtr(bool) override {}
  void set_rts(bool) override {}
  [[nodiscard]] int wait_fd() const override { return -1; }
  void hang_up() override {}

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<LineDevice> open_printer(std::string_view path, std::string& error) {
  const std::string p(path);
  // O_NONBLOCK makes a busy device fail the write instead of stalling it; O_NOCTTY keeps a tty
  // path from becoming the controlling terminal.
  int fd =
      ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot open printer " + p + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<PrinterLine>(fd);
}

}  // namespace host
