// A line for tests: the test plays the caller (or the modem) by feeding bytes, reads what the door
// sent, and sets carrier, CTS and DSR; it can make the host stop taking bytes, and answer what the
// door sends through a responder.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "platform/host/line.h"

namespace rig {

class FakeLine final : public host::LineDevice {
 public:
  // Bytes the caller sends; the door can read them at once (or after the next pump, as from a
  // real line, when arrives_when_pumped is set).
  void feed(std::string_view bytes) { (arrives_when_pumped ? arriving_ : input_) += bytes; }

  // Everything the door has sent, and what it sent since the last take_sent.
  [[nodiscard]] const std::string& sent() const { return sent_; }
  std::string take_sent();

  bool carrier_on = true;
  bool cts_on = true;
  bool dsr_on = true;
  // How many more bytes the host takes; write() takes no more than this.
  std::size_t write_room = std::numeric_limits<std::size_t>::max();
  // Modem control as the UART last set it (DTR and RTS on, as PCBoard leaves them).
  bool dtr = true;
  bool rts = true;
  int dtr_drops = 0;
  std::string sent_at_dtr_drop;  // what the door had sent when DTR last went down
  int hang_ups = 0;
  int pumps = 0;
  int fd = -1;  // what wait_fd gives
  // The line behaves as a real one: fed bytes arrive at the next pump, and the line says it
  // changes only when used (a test changes carrier, CTS and DSR only between pumps then).
  bool arrives_when_pumped = false;
  // What output_waiting answers: the door's bytes are still queued in the line.
  bool output_queued = false;
  // What output_batch answers: how many sent bytes the UART may keep before handing them over.
  std::size_t batch = 1;

  // Called by pump() with what the door sent since the last call; what it gives back arrives
  // from the caller (a modem answering a command).
  std::function<std::string(std::string_view)> respond;

  void pump() override;
  std::size_t read(std::span<std::uint8_t> out) override;
  [[nodiscard]] std::size_t available() const override { return input_.size() - input_pos_; }
  std::size_t write(std::span<const std::uint8_t> bytes) override;
  void flush(int) override {}
  bool carrier() override { return carrier_on; }
  bool cts() override { return cts_on; }
  bool dsr() override { return dsr_on; }
  void set_dtr(bool on) override;
  void set_rts(bool on) override { rts = on; }
  [[nodiscard]] int wait_fd() const override { return fd; }
  void hang_up() override;
  [[nodiscard]] bool changes_only_when_used() const override { return arrives_when_pumped; }
  [[nodiscard]] bool output_waiting() const override { return output_queued; }
  [[nodiscard]] std::size_t output_batch() const override { return batch; }

 private:
  std::string arriving_;
  std::string input_;
  std::size_t input_pos_ = 0;
  std::string sent_;
  std::size_t taken_ = 0;
  std::size_t responded_ = 0;
};

}  // namespace rig
