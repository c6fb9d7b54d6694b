// A line that works over another line (the telnet protocol, a character set): what the layer
// does not change about the line is the inner line's, so a layer asks it.
#pragma once

#include <memory>
#include <utility>

#include "platform/host/line.h"

namespace host {

class LineLayer : public LineDevice {
 public:
  bool carrier() override { return inner_->carrier(); }
  bool cts() override { return inner_->cts(); }
  bool dsr() override { return inner_->dsr(); }
  void set_rts(bool on) override { inner_->set_rts(on); }
  [[nodiscard]] bool changes_only_when_used() const override {
    return inner_->changes_only_when_used();
  }
  [[nodiscard]] std::size_t output_batch() const override { return inner_->output_batch(); }
  [[nodiscard]] bool output_backed_up() const override { return inner_->output_backed_up(); }
  [[nodiscard]] bool uses_standard_io() const override { return inner_->uses_standard_io(); }
  [[nodiscard]] bool on_controlling_terminal() const override {
    return inner_->on_controlling_terminal();
  }

 protected:
  explicit LineLayer(std::unique_ptr<LineDevice> inner) : inner_(std::move(inner)) {
    wiring = inner_->wiring;
  }

  std::unique_ptr<LineDevice> inner_;
};

}  // namespace host
