// A line on host file descriptors: a connected socket, a tty, or a pair of pipes (standard input
// and output). The one implementation behind every real TALLYSCOPE_COMn value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/line.h"

struct termios;

namespace host {

class FdLine final : public LineDevice {
 public:
  enum class Kind {
    socket,  // carrier = the connection; lowering DTR ends it
    tty,     // raw mode, DCD and CTS from the modem lines, DTR and RTS set on them
    stream,  // pipes or files: carrier until end of input or a broken pipe
  };
  static constexpr std::size_t kInputCapacity = 4096;
  // The output queue holds what the host took in the last kRateWindowMs, at least
  // kOutputFloor and at most kOutputCapacity: a caller who stops the output (Ctrl-S) or a slow
  // line has little queued beyond the kernel's buffer.
  static constexpr std::size_t kOutputCapacity = 131072;  // two eager flushes (line_fd.cpp)
  static constexpr std::size_t kOutputFloor = 4096;
  static constexpr std::int64_t kRateWindowMs = 50;
  // Queued output that counts as backed up however little the host took lately: room for a
  // scan's progress step or two.
  static constexpr std::size_t kBackedUpFloor = 256;

  // Takes the descriptors over; those marked owned are closed with the line. A tty is put in raw
  // mode (speed kept, HUPCL cleared, the modem lines ignored by the kernel so that the door sees
  // DCD itself) and put back as found when the line goes; the descriptors' status flags go back
  // as found too. Only hang_up() shuts a socket down.
  FdLine(int read_fd, int write_fd, Kind kind, bool owns_fds);
  ~FdLine() override;
  FdLine(const FdLine&) = delete;
  FdLine& operator=(const FdLine&) = delete;

  void pump() override;
  std::size_t read(std::span<std::uint8_t> out) override;
  [[nodiscard]] std::size_t available() const override { return in_.size() - in_pos_; }
  std::size_t write(std::span<const std::uint8_t> bytes) override;
  void flush(int timeout_ms) override;
  bool carrier() override;
  bool cts() override;
  bool dsr() override;
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  [[nodiscard]] int wait_fd() const override;
  void hang_up() override;
  [[nodiscard]] bool changes_only_when_used() const override { return true; }
  [[nodiscard]] bool output_waiting() const override { return !lost_ && out_pos_ < out_.size(); }
  // Also when what waits here and in the kernel is more than the host took in the last window
  // (or the small floor): a sender that can leave some out then waits, so what stands queued
  // when it ends takes the caller about a window to receive, at any speed.
  [[nodiscard]] bool output_backed_up() const override {
    if (lost_) return false;
    const std::size_t queued = out_.size() - out_pos_ + kernel_unsent_;
    return (backed_up_ && output_waiting()) || queued > std::max(kBackedUpFloor, recently_taken_);
  }
  // How much the output queue holds at most now.
  [[nodiscard]] std::size_t output_limit() const { return out_limit_; }
  [[nodiscard]] std::size_t output_batch() const override { return 256; }
  [[nodiscard]] bool uses_standard_io() const override;
  [[nodiscard]] bool on_controlling_terminal() const override { return controlling_terminal_; }

  [[nodiscard]] Kind kind() const { return kind_; }

 private:
  void take_in();
  bool send_some();  // false when the host takes nothing more now
  void refresh_modem_lines();
  void lose();
  void note_taken(std::size_t n);
  void look_at_kernel_queue();

  int read_fd_;
  int write_fd_;
  Kind kind_;
  bool owns_;
  bool lost_ = false;
  bool modem_lines_ = false;  // the tty answers TIOCMGET
  bool dcd_ = true;
  bool cts_ = true;
  bool dsr_ = true;
  bool controlling_terminal_ = false;
  std::unique_ptr<termios> saved_termios_;
  // The open file descriptions' status flags (O_NONBLOCK ...), shared with whoever handed the
  // descriptors over; -1 when they could not be read.
  int saved_read_flags_ = -1;
  int saved_write_flags_ = -1;

  std::vector<std::uint8_t> in_;
  std::size_t in_pos_ = 0;
  std::vector<std::uint8_t> out_;
  std::size_t out_pos_ = 0;
  std::size_t out_limit_ = kOutputFloor;
  bool backed_up_ = false;  // the host left queued bytes, or a write found no room
  // Bytes the kernel holds unsent (a socket or tty whose far end reads slowly): read when the
  // line is pumped, and what was handed to it since added on.
  std::size_t kernel_unsent_ = 0;
  bool kernel_counts_ = true;  // the kernel tells what it holds unsent (not for pipes)
  std::size_t recently_taken_ = 0;
  // Bytes the host took in the current window (since window_start_ms_) and the one before.
  std::int64_t window_start_ms_ = -1;
  std::size_t taken_now_ = 0;
  std::size_t taken_before_ = 0;
};

}  // namespace host
